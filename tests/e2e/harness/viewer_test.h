#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/image.h"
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

// Where the screenshots go: a folder in the build tree, created on demand.
std::string screenshotPath(const std::string& fileName);

// Starts a viewer on the test display and waits until its window is up and shows its first
// frames. Fails the test, without starting anything, when VELMORA_TEST_DISPLAY is unset.
// A helper that cannot do its part (the viewer stopped drawing, say) fails the test fatally,
// and after that the helpers do nothing, so a broken viewer ends the test after one timeout.
class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // What the viewer's environment has besides the display and the renderer's threads.
    virtual testing::EnvironmentChanges extraEnvironment() const { return {}; }

    ChildProcess& viewer() { return *viewer_; }
    // Kills the viewer, if it was started, and waits for its end.
    void endViewer() { viewer_.reset(); }
    ViewerWindow& window() { return *window_; }

    // Presses the key and waits until the viewer has drawn the result.
    void pressAndWaitForFrames(KeySym key);
    // Presses the key and waits until the viewer has printed `text` in answer; returns what
    // it printed.
    std::string pressAndWaitForOutput(KeySym key, const std::string& text);
    // Waits for the viewer to end after `cause`, and checks that it ended with exit code 0 and
    // with the patch's teardown message, once, as its last output.
    void expectNormalExitWithTeardownLast(const std::string& cause);

    // The window's picture now; fails the test if it cannot be read.
    Image grab();
    // `count` pictures, each at least `framesApart` frames after the one before.
    std::vector<Image> takePictures(int count, int framesApart);

  private:
    // Waits for `count` new frames. They come about 60 a second by themselves; a key that only
    // redraws brings one at once, so each is asked for with one.
    bool waitForFramesBroughtByKeys(int count);

    // For failure messages: whether the viewer still runs, and what it wrote to stderr.
    std::string viewerState();

    std::unique_ptr<TestDisplay> display_;
    std::unique_ptr<ChildProcess> viewer_;
    std::unique_ptr<ViewerWindow> window_;
};

}  // namespace velmora::e2e
