// A window resized to 800 x 400 keeps the field of view and the square aspect of the projection,
// so the picture is stretched across: twice as wide as in the 400 x 400 window, as high as there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness/frame_capture.h"

namespace velmora::e2e {
namespace {

using ResizeTest = FrameCaptureTest;

TEST_F(ResizeTest, An800By400WindowStretchesThePictureAcross) {
    window().resize(800, 400);
    // Past 90 degrees of spin the whole patch is inside the window, so that its extent is
    // not cut off by the window's edge.
    const std::vector<CapturedFrame> captures = waitForCaptures(3, [](const CapturedFrame& c) {
        return c.shows(DrawStyle::Filled) && c.width == 800 && c.height == 400 &&
               spinAngleOfFrame(c.frame) > 90;
    });
    for (const CapturedFrame& capture : captures) {
        const float angle = spinAngleOfFrame(capture.frame);
        const Image stretched = picture(capture);
        expectMatchesReference(stretched, SceneView{800, 400, angle, DrawStyle::Filled},
                               "stretched-frame-" + std::to_string(capture.frame));

        const std::optional<Image> square = renderReferenceScene({400, 400, angle});
        ASSERT_TRUE(square);
        const PixelStats wide = measure(stretched);
        const PixelStats narrow = measure(*square);
        ASSERT_GT(narrow.marginToEdge, 0) << "the patch is cut off at " << angle << " degrees";
        // Each edge of the picture may land one pixel off when rasterised at the other width.
        EXPECT_LE(std::abs(wide.litWidth - 2 * narrow.litWidth), 2)
            << "at " << angle << " degrees: " << wide.litWidth << " pixels wide at 800, "
            << narrow.litWidth << " at 400";
        EXPECT_LE(std::abs(wide.litHeight - narrow.litHeight), 1)
            << "at " << angle << " degrees: " << wide.litHeight << " pixels high at 800, "
            << narrow.litHeight << " at 400";
    }
}

}  // namespace
}  // namespace velmora::e2e
