#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness/test_display.h"
#include "tests/support/viewer_launch.h"

namespace velmora::e2e {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::Clock;
using testing::ExitStatus;
using testing::kWindowTitle;

// Generous, so that on a loaded machine the waits take longer but the tests still pass.
inline constexpr std::chrono::milliseconds kTimeout = 15s;

// How to start the viewer.
struct ViewerLaunch {
    // What the viewer runs under, with its arguments (valgrind, a shell), before its path.
    std::vector<std::string> runner;
    // The viewer's own arguments.
    std::vector<std::string> arguments;
    // Probe modules, by their paths, to load into the viewer.
    std::vector<std::string> preload;
    // What its environment has besides the display, the renderer's threads and the preloading.
    testing::EnvironmentChanges environment;
    // For the window and its first frames, and for the end.
    std::chrono::milliseconds timeout = kTimeout;
};

// The real viewer on the test display, driven the way a user and a window manager would: its
// window found by its title, keys through XTest, frames counted by the DAMAGE extension, and its
// console read through pipes.
class RunningViewer {
  public:
    explicit RunningViewer(ViewerLaunch launch = {});

    // Starts the viewer and waits until its window is up and shows its first frames; fails with
    // what the viewer said, without starting anything when VELMORA_TEST_DISPLAY is unset.
    ::testing::AssertionResult start();

    ChildProcess& process() { return *process_; }
    ViewerWindow& window() { return *window_; }
    TestDisplay& display() { return *display_; }
    // Kills the viewer, if it was started, and waits for its end.
    void stop() { process_.reset(); }

    // Waits until the viewer has drawn `count` more frames.
    ::testing::AssertionResult waitForFrames(int count);
    // The same, sooner: frames come about 60 a second by themselves, and a key that only redraws
    // brings one at once, so each is asked for with one.
    ::testing::AssertionResult bringFrames(int count);
    // Presses the keys in turn, each a character the viewer reads, Esc among them.
    ::testing::AssertionResult type(std::string_view keys);
    // Waits for the viewer's end, which must be normal (see testing::endsNormally).
    ::testing::AssertionResult endsNormally(bool withTeardownLast = true);

    // For failure messages: whether the viewer still runs, and what it wrote to stderr.
    std::string state();

  private:
    ViewerLaunch launch_;
    std::unique_ptr<TestDisplay> display_;
    std::unique_ptr<ChildProcess> process_;
    std::unique_ptr<ViewerWindow> window_;
};

}  // namespace velmora::e2e
