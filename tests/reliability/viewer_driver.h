#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/viewer_launch.h"

namespace velmora::testing {

// The viewer's window, found by its title once it is mapped; empty if none came by the deadline.
std::string findViewerWindow(const std::string& display, Clock::time_point deadline);
// Types the keys into the window through xdotool, the way a user would.
void typeKeys(const std::string& display, const std::string& window,
              const std::vector<std::string>& keyNames);
// Asks the window to close, as a window manager does when the user closes it.
void closeWindow(const std::string& display, const std::string& window);

// xdotool's name for a key the viewer reads as this character.
std::string keyName(unsigned char key);

// The console's lines: the program's messages, each begun by a line feed, and the probe's.
std::vector<std::string_view> lines(std::string_view output);

// The figure of a "Number of triangles" message; nullopt for any other line.
std::optional<long> printedTriangleCount(std::string_view line);
// The figures of all of them, in order.
std::vector<long> printedTriangleCounts(std::string_view output);

// One line of the frame probe preloaded into the viewer.
struct FrameReport {
    unsigned long frame = 0;
    std::size_t vertices = 0;
    std::size_t normals = 0;
    bool lighting = false;
    std::size_t nonFinite = 0;
};
// The report of a probe line; nullopt for any other line, and an exception for a probe line
// that does not read as one.
std::optional<FrameReport> frameReport(std::string_view line);
std::vector<FrameReport> frameReports(std::string_view output);
// The number of the last frame reported so far, 0 before the first.
unsigned long lastFrame(std::string_view output);

// Waits until the viewer, started with the frame probe, has drawn its first frame and its window
// is mapped, and sets `window` to it; fails with what the viewer said if either does not come by
// the deadline.
::testing::AssertionResult waitForFirstFrame(ChildProcess& viewer, const std::string& display,
                                             Clock::time_point deadline, std::string& window);

// Whether `printed` runs through `expected` in order, skipping any: the viewer rebuilds once for
// all the keys that came between two frames.
bool isOrderedPart(const std::vector<long>& printed, const std::vector<long>& expected);
// Every frame sent as many triangles as the program last printed, a normal for each exactly when
// lighting was on, and nothing that is not finite.
::testing::AssertionResult framesMatchMessages(std::string_view output);

// Waits for the viewer to end, and tells whether it exited with status 0 and, when its output
// was read to the end, with the patch's teardown message as its last.
::testing::AssertionResult endsNormally(ChildProcess& viewer, Clock::time_point deadline,
                                        bool withTeardownLast = true);

// Resident memory of a process in kilobytes (VmRSS), or nullopt once it is gone.
std::optional<long> residentKilobytes(pid_t pid);
// Processor time a process has used so far, all its threads, in user and system mode together;
// nullopt once it is gone.
std::optional<double> cpuSeconds(pid_t pid);

}  // namespace velmora::testing
