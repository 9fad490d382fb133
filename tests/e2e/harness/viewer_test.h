#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/image.h"
#include "tests/e2e/harness/running_viewer.h"

namespace velmora::e2e {

// Where the screenshots go: a folder in the build tree, created on demand.
std::string screenshotPath(const std::string& fileName);

// Starts a viewer on the test display and waits until its window is up and shows its first
// frames. Fails the test, without starting anything, when VELMORA_TEST_DISPLAY is unset.
// A helper that cannot do its part (the viewer stopped drawing, say) fails the test fatally,
// and after that the helpers do nothing, so a broken viewer ends the test after one timeout.
class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // How the viewer is started besides the defaults: probes to preload, say.
    virtual ViewerLaunch launch() const { return {}; }

    RunningViewer& running() { return *running_; }
    ChildProcess& viewer() { return running_->process(); }
    // Kills the viewer, if it was started, and waits for its end.
    void endViewer() {
        if (running_) running_->stop();
    }
    ViewerWindow& window() { return running_->window(); }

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
    std::unique_ptr<RunningViewer> running_;
};

}  // namespace velmora::e2e
