#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"

namespace velmora::testing {

// The viewer with the frame probe preloaded, given `timeout` for its window, its first frames
// and its end.
e2e::ViewerLaunch withFrameProbe(std::chrono::milliseconds timeout);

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

// Whether `printed` runs through `expected` in order, skipping any: the viewer rebuilds once for
// all the keys that came between two frames.
bool isOrderedPart(const std::vector<long>& printed, const std::vector<long>& expected);
// Every frame sent as many triangles as the program last printed, a normal for each exactly when
// lighting was on, and nothing that is not finite.
::testing::AssertionResult framesMatchMessages(std::string_view output);

// Presses the keys, applies them to `expected`, and waits until the viewer draws a frame with
// the triangles they lead to, with normals exactly when lighting is on.
::testing::AssertionResult typeAndAwaitFrame(e2e::RunningViewer& viewer, std::string_view keys,
                                             ExpectedViewer& expected, Clock::time_point deadline);

// Resident memory of a process in kilobytes (VmRSS), or nullopt once it is gone.
std::optional<long> residentKilobytes(pid_t pid);
// Address space of a process in kilobytes (VmSize), or nullopt once it is gone.
std::optional<long> addressSpaceKilobytes(pid_t pid);
// Processor time a process has used so far, all its threads, in user and system mode together;
// nullopt once it is gone.
std::optional<double> cpuSeconds(pid_t pid);

}  // namespace velmora::testing
