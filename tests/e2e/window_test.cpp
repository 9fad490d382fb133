// The window as the display sees it, and closing it the way a window manager does.
#include <gtest/gtest.h>

#include "tests/e2e/harness/viewer_test.h"

namespace velmora::e2e {
namespace {

using WindowTest = ViewerTest;

TEST_F(WindowTest, HasItsTitleSizeAndPosition) {
    EXPECT_EQ(window().title(), "Velmora - By Tarnwick");
    const WindowGeometry geometry = window().geometry();
    EXPECT_EQ(geometry.width, 400);
    EXPECT_EQ(geometry.height, 400);
    if (testing::kViewerUnderWine) {
        // Windows places a window by its frame, and the window the display sees is the client
        // area inside it: right of the left border and below the title bar.
        constexpr int kFrameAtMost = 40;
        EXPECT_GT(geometry.x, 100);
        EXPECT_LE(geometry.x, 100 + kFrameAtMost);
        EXPECT_GT(geometry.y, 100);
        EXPECT_LE(geometry.y, 100 + kFrameAtMost);
    } else {
        EXPECT_EQ(geometry.x, 100);
        EXPECT_EQ(geometry.y, 100);
    }
}

TEST_F(WindowTest, ClosingItEndsTheProgramNormallyWithTheTeardownLast) {
    window().closeLikeWindowManager();
    expectNormalExitWithTeardownLast("WM_DELETE_WINDOW");
}

}  // namespace
}  // namespace velmora::e2e
