// The viewer's frames, read back before each swap, against an independent rendering of the scene
// it promises: filled, as lines and lit, at spin angles known from the frame numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness/frame_capture.h"
#include "tests/support/console.h"

namespace velmora::e2e {
namespace {

struct StyleCase {
    const char* name;
    DrawStyle style;
    std::vector<KeySym> keys;  // what brings the style about in a viewer just started
};

// For the test's name in reports.
void PrintTo(const StyleCase& style, std::ostream* out) {
    *out << style.name;
}

// Lit pictures show the most set-up (the light, its colours, the depth test), so they get more
// angles: 8 captures span 157.5 degrees, enough to see the patch in front of itself.
std::size_t capturesFor(DrawStyle style) {
    return style == DrawStyle::Lit ? 8 : 4;
}

class ReferencePictureTest : public FrameCaptureTest,
                             public ::testing::WithParamInterface<StyleCase> {};

TEST_P(ReferencePictureTest, FramesMatchTheReferenceAtTheirSpinAngles) {
    const StyleCase& param = GetParam();
    for (KeySym key : param.keys) {
        ASSERT_TRUE(window().pressKey(key)) << "no key for keysym " << key;
    }
    const std::vector<CapturedFrame> captures =
        waitForCaptures(capturesFor(param.style), [&](const CapturedFrame& capture) {
            return capture.shows(param.style) && capture.width == 400 && capture.height == 400;
        });
    // With no key pressed, the captures begin at the very first frame, drawn at 0 degrees.
    if (param.keys.empty() && !captures.empty()) {
        EXPECT_EQ(captures.front().frame, 1u);
    }
    for (const CapturedFrame& capture : captures) {
        const SceneView view{400, 400, spinAngleOfFrame(capture.frame), param.style};
        expectMatchesReference(picture(capture), view,
                               std::string(param.name) + "-frame-" + std::to_string(capture.frame));
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, ReferencePictureTest,
                         ::testing::Values(StyleCase{"filled", DrawStyle::Filled, {}},
                                           StyleCase{"wireframe", DrawStyle::Wireframe, {'l'}},
                                           StyleCase{"lit", DrawStyle::Lit, {'p'}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At 260 x 260 samples (134,162 triangles) the patch is drawn in two slices, and the keys that
// bring it there end frames early, unshown. The frames shown are still the scene to the pixel,
// at the angles of their numbers among the frames shown.
class LargeMeshReferencePictureTest : public FrameCaptureTest,
                                      public ::testing::WithParamInterface<StyleCase> {};

TEST_P(LargeMeshReferencePictureTest, FramesMatchTheReferenceAtTheirSpinAngles) {
    constexpr std::uint32_t kSamples = 260;
    constexpr std::size_t kCaptures = 2;
    // 45 frames apart, of a mesh 800 times the size at start: under the sanitizers, on a loaded
    // machine, that takes longer than the frames at start.
    constexpr auto kCapturesTimeout = 4 * kTimeout;
    constexpr std::uint32_t kSamplesAtStart = 10;
    const StyleCase& param = GetParam();
    for (KeySym key : param.keys) {
        ASSERT_TRUE(window().pressKey(key)) << "no key for keysym " << key;
    }
    const std::string steps(kSamples - kSamplesAtStart, 'm');
    ASSERT_TRUE(running().type(steps + std::string(steps.size(), 'j')));
    const std::string count = testing::rebuildMessages(2 * (kSamples - 1) * (kSamples - 1));
    std::size_t countAt = std::string::npos;
    ASSERT_TRUE(viewer().waitForOutput(
        [&](const std::string& output) {
            countAt = output.find(count);
            return countAt != std::string::npos;
        },
        Clock::now() + kTimeout))
        << running().state();
    // A frame's capture is written after the count its rebuild printed.
    unsigned long lastBefore = 0;
    for (const CapturedFrame& capture : capturedFrames(viewer().output().substr(0, countAt)))
        lastBefore = capture.frame;
    const std::vector<CapturedFrame> captures = waitForCaptures(
        kCaptures,
        [&](const CapturedFrame& capture) {
            return capture.frame > lastBefore && capture.shows(param.style);
        },
        kCapturesTimeout);
    for (const CapturedFrame& capture : captures) {
        const SceneView view{400, 400, spinAngleOfFrame(capture.frame), param.style, kSamples};
        expectMatchesReference(
            picture(capture), view,
            std::string(param.name) + "-260-frame-" + std::to_string(capture.frame));
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, LargeMeshReferencePictureTest,
                         ::testing::Values(StyleCase{"filled", DrawStyle::Filled, {}},
                                           StyleCase{"lit", DrawStyle::Lit, {'p'}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::e2e
