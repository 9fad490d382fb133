// A few hundred random keys typed into the real viewer on Xvfb; a probe preloaded into it reports
// what each frame sent to GL.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_reports.h"
#include "tests/support/console.h"

namespace velmora::testing {
namespace {

constexpr std::uint32_t kSeed = 7;
constexpr int kKeyCount = 400;
// Frames drawn after the last key was typed, by which the viewer has read every key.
constexpr unsigned long kSettleFrames = 30;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kRunTimeout = std::chrono::seconds(60);
// Keys a user can type that the viewer does not act on.
constexpr std::string_view kUnlistedKeys = "bcfgikoqtuvxyz0123456789 ,.-/;=";

std::string randomKeys() {
    std::mt19937 random(kSeed);
    const std::string_view classes[] = {kListedKeys, kListedKeys, kUpperCaseKeys, kUnlistedKeys};
    std::string keys;
    for (int k = 0; k < kKeyCount; ++k) {
        const std::string_view keyClass = classes[random() % std::size(classes)];
        keys.push_back(keyClass[random() % keyClass.size()]);
    }
    return keys;
}

TEST(RealProgramKeys, EveryFrameMatchesTheKeysTyped) {
    e2e::RunningViewer running(withFrameProbe(kStartTimeout));
    ASSERT_TRUE(running.start());
    ChildProcess& viewer = running.process();

    ExpectedViewer expected;
    std::vector<long> expectedCounts{expected.triangles()};
    const std::string keys = randomKeys();
    for (unsigned char key : keys) {
        if (expected.press(key)) expectedCounts.push_back(expected.triangles());
    }
    ASSERT_TRUE(running.type(keys));
    const unsigned long settled = lastFrame(viewer.output()) + kSettleFrames;
    ASSERT_TRUE(viewer.waitForOutput([&](auto& out) { return lastFrame(out) >= settled; },
                                     Clock::now() + kRunTimeout))
        << viewer.errors();
    ASSERT_TRUE(running.type(std::string(1, kEscape)));
    // Ends with status 0 and the teardown last.
    EXPECT_TRUE(endsNormally(viewer, Clock::now() + kRunTimeout)) << "after Esc";

    const std::vector<long> printed = printedTriangleCounts(viewer.output());
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), expected.triangles()) << "a key was lost or misread";
    EXPECT_TRUE(isOrderedPart(printed, expectedCounts));
    EXPECT_TRUE(framesMatchMessages(viewer.output()));
    EXPECT_EQ(frameReports(viewer.output()).back().lighting, expected.lighting);
}

}  // namespace
}  // namespace velmora::testing
