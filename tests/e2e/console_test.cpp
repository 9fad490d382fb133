// The console, byte for byte, from the start up to the first frame.
#include "tests/support/console.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/harness/viewer_test.h"

namespace velmora::e2e {
namespace {

// The README of the source tree, which a program run in its build folder names: the Windows
// program under Wine by the drive that Wine maps to the root.
std::string sourceReadme() {
    std::string path = std::filesystem::canonical(VELMORA_SOURCE_README).string();
    if (testing::kViewerUnderWine) {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

// Written out here rather than taken from the program, so that a change there shows up.
const std::string kStartUpOutput =
    "\n\n\n-------------\nVelmora - By Tarnwick\n-------------"
    "\n'a' and 'd':\t x axis movement"
    "\n'w' and 's':\t y axis movement"
    "\n'e' and 'r':\t z axis movement"
    "\n'l':\t\t switches between wireframe and solid rendering"
    "\n'p':\t\t Enables/Disables the calculation of normals and the lighting"
    "\n'n' and 'm':\t Changes the number of curves used to create the triangles"
    "\n'h' and 'j':\t Changes the number of evaluations used to make each curve"
    "\n-------------\nMore info at " + sourceReadme() + "\n-------------\n\n\n" +
    std::string(testing::kPatchGeneratedMessage) + testing::rebuildMessages(162);

using ConsoleTest = ViewerTest;

TEST_F(ConsoleTest, PrintsTheBannerAndTheFirstBuildExactly) {
    // SetUp has waited for the first frame's triangle count.
    EXPECT_EQ(viewer().output(), kStartUpOutput);
    EXPECT_EQ(testing::viewersOwnErrors(viewer().errors()), "");
}

TEST_F(ConsoleTest, FramesWithNoChangePrintNothingMore) {
    ASSERT_TRUE(window().waitForNewFrames(20, kTimeout));
    EXPECT_EQ(viewer().output(), kStartUpOutput);
}

// Each message begins with a line feed, so a reader of whole lines (grep --line-buffered, a
// shell's read) sees a message only once the next one starts. The filter the manual page gives
// takes what each write brings and moves its leading line end to its end: a line feed, or the
// Windows program's CR LF. The viewer runs with the filter on its standard output, and is
// itself the process the test starts and ends.
const std::string kLineReaderFilter =
    R"(perl -e '$| = 1; while (sysread STDIN, $_, 65536) { s/^\r?\n//; s/\r?\n?\z/\n/; print }')";

class LineReaderTest : public ViewerTest {
  protected:
    ViewerLaunch launch() const override {
        ViewerLaunch launch;
        launch.runner = {"bash", "-c", "exec \"$0\" \"$@\" > >(exec " + kLineReaderFilter + ")"};
        return launch;
    }

    bool endsWithLine(const std::string& line) {
        return viewer().waitForOutput(
            [&](const std::string& out) {
                return out.size() >= line.size() + 1 &&
                       out.compare(out.size() - line.size() - 1, std::string::npos, line + "\n") ==
                           0;
            },
            Clock::now() + kTimeout);
    }
};

TEST_F(LineReaderTest, SeesEachMessageAsAWholeLineAsSoonAsItIsPrinted) {
    // Before anything else is printed, the first count is already a whole line.
    EXPECT_TRUE(endsWithLine("Number of triangles: 162")) << viewer().output();
    ASSERT_TRUE(window().pressKey('m'));
    EXPECT_TRUE(endsWithLine("Number of triangles: 180")) << viewer().output();
    ASSERT_TRUE(window().pressKey('j'));
    EXPECT_TRUE(endsWithLine("Number of triangles: 200")) << viewer().output();
    ASSERT_TRUE(window().pressKey(XK_Escape));
    EXPECT_TRUE(running().endsNormally(false));
    EXPECT_TRUE(endsWithLine("Number of triangles: 200\nDeallocating memory for patch"))
        << viewer().output();
}

}  // namespace
}  // namespace velmora::e2e
