// The real viewer with every new thread refused from its first frame on, driven to patches large
// enough for the rebuild to want a second thread: it must rebuild them all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/processors.h"
#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_reports.h"
#include "tests/support/console.h"

namespace velmora::testing {
namespace {

// From 10 x 10, this many steps of each count give 2 * 257 * 257 = 132,098 triangles, past
// the 2^17 from which a rebuild writes some of its rows on a second thread.
constexpr int kSteps = 248;
constexpr unsigned long kSettleFrames = 10;
constexpr auto kTimeout = std::chrono::seconds(90);

TEST(ViewerWithThreadsRefused, RebuildsLargePatchesOnItsOwnThread) {
    // The viewer runs on the processors this test may use.
    if (availableProcessors() < 2) GTEST_SKIP() << "one processor: no thread to refuse";
    const auto deadline = Clock::now() + kTimeout;
    e2e::ViewerLaunch launch = withFrameProbe(kTimeout);
    launch.preload.push_back(VELMORA_THREAD_REFUSAL_PROBE);
    e2e::RunningViewer running(launch);
    ASSERT_TRUE(running.start());
    ChildProcess& viewer = running.process();

    ExpectedViewer expected;
    std::vector<long> expectedCounts{expected.triangles()};
    std::string keys = "p";
    expected.press('p');
    expectedCounts.push_back(expected.triangles());
    for (int i = 0; i < kSteps; ++i) {
        for (char key : {'m', 'j'}) {
            expected.press(static_cast<unsigned char>(key));
            expectedCounts.push_back(expected.triangles());
            keys.push_back(key);
        }
    }
    ASSERT_GE(expected.triangles(), 1L << 17);
    ASSERT_TRUE(running.type(keys));
    const auto shown = [&](const std::string& out) {
        const std::vector<FrameReport> frames = frameReports(out);
        return !frames.empty() && frames.back().vertices == 3 * std::size_t(expected.triangles());
    };
    ASSERT_TRUE(viewer.waitForOutput(shown, deadline)) << "the largest patch was not drawn\n"
                                                       << viewer.errors();
    const unsigned long settled = lastFrame(viewer.output()) + kSettleFrames;
    ASSERT_TRUE(
        viewer.waitForOutput([&](auto& out) { return lastFrame(out) >= settled; }, deadline));
    ASSERT_TRUE(running.type(std::string(1, kEscape)));
    EXPECT_TRUE(endsNormally(viewer, deadline));

    const std::vector<long> printed = printedTriangleCounts(viewer.output());
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), expected.triangles());
    EXPECT_TRUE(isOrderedPart(printed, expectedCounts));
    EXPECT_TRUE(framesMatchMessages(viewer.output()));
    // Nothing but the probe's report, which counts a refused thread for every large rebuild.
    unsigned long refused = 0;
    ASSERT_EQ(std::sscanf(viewer.errors().c_str(), "\nthreads refused: %lu\n", &refused), 1)
        << viewer.errors();
    EXPECT_EQ(viewer.errors(), "\nthreads refused: " + std::to_string(refused) + "\n");
    const auto large = std::count_if(printed.begin(), printed.end(),
                                     [](long triangles) { return triangles >= 1L << 17; });
    EXPECT_GE(large, 1);
    EXPECT_GE(refused, static_cast<unsigned long>(large));
}

}  // namespace
}  // namespace velmora::testing
