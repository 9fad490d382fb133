// The window as the display sees it, and closing it the way a window manager does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/harness/viewer_test.h"

namespace velmora::e2e {
namespace {

using WindowTest = ViewerTest;

// The value of `key` in the desktop entry file, or nothing.
std::string desktopEntryValue(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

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

// A desktop groups the windows by their class and matches them to the menu entry whose
// StartupWMClass is that class.
TEST_F(WindowTest, HasTheClassOfItsMenuEntry) {
    const WindowClass windowClass = window().windowClass();
    if (testing::kViewerUnderWine) {
        // Wine names the windows of a Windows program after its executable, as it runs no menu
        // entry of ours.
        EXPECT_EQ(windowClass.instance, "velmora.exe");
        EXPECT_EQ(windowClass.className, "velmora.exe");
        return;
    }
    EXPECT_EQ(windowClass.instance, "velmora");
    EXPECT_EQ(windowClass.className, "Velmora");
    EXPECT_EQ(desktopEntryValue(VELMORA_MENU_ENTRY, "StartupWMClass"), windowClass.className)
        << VELMORA_MENU_ENTRY;
}

TEST_F(WindowTest, ClosingItEndsTheProgramNormallyWithTheTeardownLast) {
    window().closeLikeWindowManager();
    expectNormalExitWithTeardownLast("WM_DELETE_WINDOW");
}

}  // namespace
}  // namespace velmora::e2e
