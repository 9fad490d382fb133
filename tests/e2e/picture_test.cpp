// What the window shows: a green patch that turns. Keeps screenshots of the filled, the
// wireframe and the lit patch in the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/support/console.h"

namespace velmora::e2e {
namespace {

class PictureTest : public ViewerTest {
  protected:
    // Of pictures taken over a whole turn of the spin (720 frames at 0.5° a frame), the one
    // that shows the most of the patch with some room to the window's edge.
    Image bestPictureOfATurn() {
        constexpr int kPictures = 72;
        std::vector<Image> pictures = takePictures(kPictures, 10);
        if (pictures.empty()) return {};
        const auto shown = [](const Image& picture) {
            const PixelStats stats = measure(picture);
            return stats.marginToEdge >= 10 ? stats.litCount : 0;
        };
        return *std::max_element(
            pictures.begin(), pictures.end(),
            [&](const Image& a, const Image& b) { return shown(a) < shown(b); });
    }

    void keep(const Image& picture, const std::string& fileName) {
        const std::string path = screenshotPath(fileName);
        EXPECT_TRUE(savePng(picture, path)) << "cannot write " << path;
    }
};

TEST_F(PictureTest, ShowsAGreenPatchThatTurns) {
    const std::vector<PixelStats> pictures = measure(takePictures(20, 5));
    ASSERT_FALSE(pictures.empty());
    double farthest = 0;
    for (const PixelStats& stats : pictures) {
        EXPECT_GT(stats.litCount, 1000u);
        EXPECT_TRUE(stats.allLitPureGreen);
        const double moved = std::hypot(stats.centroidX - pictures.front().centroidX,
                                        stats.centroidY - pictures.front().centroidY);
        farthest = std::max(farthest, moved);
    }
    // The pictures span 95 frames or more, which turn the patch by 47.5° or more: its picture
    // moves, it does not just flicker.
    EXPECT_GT(farthest, 10) << "the picture does not move";
}

TEST_F(PictureTest, KeepsScreenshotsOfTheFilledWireframeAndLitPatch) {
    const Image filled = bestPictureOfATurn();
    keep(filled, "filled.png");
    EXPECT_TRUE(measure(filled).allLitPureGreen);

    pressAndWaitForFrames('l');
    const Image wireframe = bestPictureOfATurn();
    keep(wireframe, "wireframe.png");
    EXPECT_LT(measure(wireframe).litCount, measure(filled).litCount);

    pressAndWaitForFrames('l');
    pressAndWaitForOutput('p', testing::rebuildMessages(162));
    ASSERT_TRUE(window().waitForNewFrames(3, kTimeout));
    const Image lit = bestPictureOfATurn();
    keep(lit, "lit.png");
    EXPECT_TRUE(measure(lit).anyRed);
}

}  // namespace
}  // namespace velmora::e2e
