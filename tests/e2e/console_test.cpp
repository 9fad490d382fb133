// The console, byte for byte, from the start up to the first frame.
#include "tests/support/console.h"

#include <gtest/gtest.h>

#include "tests/e2e/harness/viewer_test.h"

namespace velmora::e2e {
namespace {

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
    "\n-------------\nMore info at https://velmora.example/\n-------------\n\n\n" +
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

}  // namespace
}  // namespace velmora::e2e
