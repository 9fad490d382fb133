// Keys, a close and the pointer while a large lit mesh is drawn, a frame of a tenth of a second
// or more: a key or a close ends the frame in progress unshown, the pointer does not.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/support/console.h"

namespace velmora::e2e {
namespace {

using testing::rebuildMessages;

constexpr int kSamplesAtStart = 10;
constexpr int kSamples = 1024;

int trianglesAt(int curves, int evaluations) {
    return 2 * (curves - 1) * (evaluations - 1);
}

class LargeFrameTest : public ViewerTest {
  protected:
    void SetUp() override {
        ViewerTest::SetUp();
        if (HasFatalFailure()) return;
        // Lit first, so that only the last rebuild prints the count of the mesh asked for.
        const std::string steps(kSamples - kSamplesAtStart, 'm');
        ASSERT_TRUE(running().type("p" + steps + std::string(steps.size(), 'j')));
        const std::string count = rebuildMessages(trianglesAt(kSamples, kSamples));
        ASSERT_TRUE(viewer().waitForOutput(
            [&](const std::string& output) { return output.find(count) != std::string::npos; },
            Clock::now() + 4 * kTimeout))
            << running().state();
        ASSERT_TRUE(running().waitForFrames(1));
    }

    // Presses `m`, or `n` if the last key was `m`, and waits for its count: its mesh is built and
    // the frame that draws it has begun.
    void stepAndWaitForTheLine() {
        const bool more = curves_ == kSamples;
        curves_ += more ? 1 : -1;
        const std::string line = rebuildMessages(trianglesAt(curves_, kSamples));
        ASSERT_EQ(pressAndWaitForOutput(more ? 'm' : 'n', line), line);
    }

  private:
    int curves_ = kSamples;
};

// The old order: the key waited for the frame being drawn, which was shown before the key's line.
TEST_F(LargeFrameTest, AKeyDuringAFrameGetsItsLineBeforeThatFrameIsShown) {
    constexpr int kKeys = 6;
    stepAndWaitForTheLine();
    for (int key = 0; key < kKeys && !HasFatalFailure(); ++key) {
        SCOPED_TRACE("key " + std::to_string(key));
        window().drawnSinceAsked();
        stepAndWaitForTheLine();
        EXPECT_FALSE(window().drawnSinceAsked()) << "a frame was shown between the two lines";
    }
    // The last key's picture comes one frame later.
    EXPECT_TRUE(running().waitForFrames(1));
}

// Pointer motion comes every few milliseconds, far more often than a frame; if it ended frames,
// none would be shown.
TEST_F(LargeFrameTest, ThePointerMovingOverTheWindowDoesNotStopTheFrames) {
    EXPECT_TRUE(window().waitForNewFramesWhileThePointerMoves(3, kTimeout)) << running().state();
}

struct Ending {
    const char* name;
    void (*cause)(ViewerWindow&);
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

void pressEsc(ViewerWindow& window) {
    window.pressKey(XK_Escape);
}

void closeLikeWindowManager(ViewerWindow& window) {
    window.closeLikeWindowManager();
}

class LargeFrameEnding : public LargeFrameTest, public ::testing::WithParamInterface<Ending> {};

// The frame in progress is not finished, nor shown, before the end.
TEST_P(LargeFrameEnding, EndsTheProgramWithoutShowingTheFrameInProgress) {
    stepAndWaitForTheLine();
    window().drawnSinceAsked();
    GetParam().cause(window());
    expectNormalExitWithTeardownLast(GetParam().name);
    EXPECT_FALSE(window().drawnSinceAsked()) << "a frame was shown after " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Ways, LargeFrameEnding,
                         ::testing::Values(Ending{"Esc", pressEsc},
                                           Ending{"WM_DELETE_WINDOW", closeLikeWindowManager}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return info.index == 0 ? std::string("Esc")
                                                    : std::string("WindowManagerClose");
                         });

}  // namespace
}  // namespace velmora::e2e
