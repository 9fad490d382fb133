// A few hundred random keys typed through xdotool into the real viewer on Xvfb; a probe preloaded
// into it reports what each frame sent to GL.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_driver.h"
#include "tests/support/child_process.h"

namespace velmora::testing {
namespace {

constexpr std::uint32_t kSeed = 7;
constexpr int kKeyCount = 400;
// Frames drawn after the last key was typed, by which the viewer has read every key.
constexpr unsigned long kSettleFrames = 30;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kRunTimeout = std::chrono::seconds(60);
// Keys xdotool can type that the viewer does not act on.
constexpr std::string_view kUnlistedKeys = "bcfgikoqtuvxyz0123456789 ,.-/;=";

std::vector<unsigned char> randomKeys() {
    std::mt19937 random(kSeed);
    const std::string_view classes[] = {kListedKeys, kListedKeys, kUpperCaseKeys, kUnlistedKeys};
    std::vector<unsigned char> keys;
    for (int k = 0; k < kKeyCount; ++k) {
        const std::string_view keyClass = classes[random() % std::size(classes)];
        keys.push_back(static_cast<unsigned char>(keyClass[random() % keyClass.size()]));
    }
    return keys;
}

TEST(RealProgramKeys, EveryFrameMatchesTheKeysTyped) {
    const std::optional<std::string> testDisplay = testDisplayName();
    ASSERT_TRUE(testDisplay) << kNoTestDisplayMessage;
    const std::string& display = *testDisplay;
    EnvironmentChanges environment = viewerEnvironment(display);
    environment["LD_PRELOAD"] = VELMORA_FRAME_PROBE_PRELOAD;
    ChildProcess viewer({VELMORA_VIEWER_PATH}, environment);

    const auto deadline = Clock::now() + kStartTimeout;
    std::string window;
    ASSERT_TRUE(waitForFirstFrame(viewer, display, deadline, window));

    ExpectedViewer expected;
    std::vector<long> expectedCounts{expected.triangles()};
    std::vector<std::string> names;
    for (unsigned char key : randomKeys()) {
        if (expected.press(key)) expectedCounts.push_back(expected.triangles());
        names.push_back(keyName(key));
    }
    typeKeys(display, window, names);
    const unsigned long settled = lastFrame(viewer.output()) + kSettleFrames;
    ASSERT_TRUE(viewer.waitForOutput([&](auto& out) { return lastFrame(out) >= settled; },
                                     Clock::now() + kRunTimeout))
        << viewer.errors();
    typeKeys(display, window, {keyName(kEscape)});
    const auto ended = viewer.waitForExit(Clock::now() + kRunTimeout);
    ASSERT_TRUE(ended.has_value()) << "the viewer did not end on Esc";

    EXPECT_TRUE(ended->exited && ended->code == 0) << describe(*ended) << "\n" << viewer.errors();
    const std::vector<long> printed = printedTriangleCounts(viewer.output());
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), expected.triangles()) << "a key was lost or misread";
    EXPECT_TRUE(isOrderedPart(printed, expectedCounts));
    EXPECT_TRUE(framesMatchMessages(viewer.output()));
    EXPECT_EQ(frameReports(viewer.output()).back().lighting, expected.lighting);
    const std::string_view teardown = "\nDeallocating memory for patch\n";
    EXPECT_EQ(std::string_view(viewer.output()).substr(viewer.output().size() - teardown.size()),
              teardown);
}

}  // namespace
}  // namespace velmora::testing
