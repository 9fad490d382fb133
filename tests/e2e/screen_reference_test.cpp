// The window's pictures as the screen shows them, against an independent rendering of the scene.
// Nothing in the viewer tells which frame a picture shows (the Windows build under Wine runs
// without the capture probe), so each picture must equal, pixel for pixel, the reference at one
// of the spin angles a frame is drawn at.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/e2e/harness/reference_scene.h"
#include "tests/e2e/harness/viewer_test.h"

namespace velmora::e2e {
namespace {

// Frames are drawn at 0, 0.5, 1.0, ..., 360 degrees.
constexpr int kSpinSteps = 721;
constexpr float kSpinStep = 0.5f;

std::uint64_t digest(const Image& image) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const Rgb& pixel : image.pixels) {
        for (std::uint8_t channel : {pixel.r, pixel.g, pixel.b}) {
            hash = (hash ^ channel) * 1099511628211ull;
        }
    }
    return hash;
}

SceneView viewAt(int step, DrawStyle style) {
    return {400, 400, kSpinStep * static_cast<float>(step), style};
}

// The digest of the reference at every spin angle, each mapped to its angle's step; nothing if a
// reference cannot be rendered.
std::optional<std::unordered_map<std::uint64_t, int>> referenceDigests(DrawStyle style) {
    std::unordered_map<std::uint64_t, int> digests;
    for (int step = 0; step < kSpinSteps; ++step) {
        const std::optional<Image> reference = renderReferenceScene(viewAt(step, style));
        if (!reference) return std::nullopt;
        digests.emplace(digest(*reference), step);
    }
    return digests;
}

// The step whose reference is nearest to the picture, for the report of a mismatch.
int nearestStep(const Image& picture, DrawStyle style) {
    int nearest = 0;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (int step = 0; step < kSpinSteps; ++step) {
        const std::optional<Image> reference = renderReferenceScene(viewAt(step, style));
        if (!reference || reference->pixels.size() != picture.pixels.size()) continue;
        const std::size_t differing = compare(picture, *reference).differingPixels;
        if (differing < fewest) {
            fewest = differing;
            nearest = step;
        }
    }
    return nearest;
}

struct StyleCase {
    const char* name;
    DrawStyle style;
    KeySym key;  // what brings the style about in a viewer just started; 0 for none
};

void PrintTo(const StyleCase& style, std::ostream* out) {
    *out << style.name;
}

class ScreenReferenceTest : public ViewerTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(ScreenReferenceTest, EachPictureIsTheReferenceAtASpinAngle) {
    const StyleCase& param = GetParam();
    const auto digests = referenceDigests(param.style);
    ASSERT_TRUE(digests) << "no offscreen context for the reference";
    if (param.key == 'p') {
        pressAndWaitForOutput(param.key, "\nNumber of triangles: 162");
    } else if (param.key != 0) {
        pressAndWaitForFrames(param.key);
    }
    ASSERT_TRUE(window().waitForNewFrames(3, kTimeout));

    // Far enough apart to show the patch at a few quite different angles.
    for (const Image& picture : takePictures(4, 40)) {
        if (digests->count(digest(picture)) > 0) continue;
        const std::string name = std::string("screen-") + param.name;
        ADD_FAILURE() << "the picture is the reference at no spin angle; the nearest follows";
        expectMatchesReference(picture, viewAt(nearestStep(picture, param.style), param.style),
                               name);
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, ScreenReferenceTest,
                         ::testing::Values(StyleCase{"filled", DrawStyle::Filled, 0},
                                           StyleCase{"wireframe", DrawStyle::Wireframe, 'l'},
                                           StyleCase{"lit", DrawStyle::Lit, 'p'}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::e2e
