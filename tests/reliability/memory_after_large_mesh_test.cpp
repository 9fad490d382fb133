// The real viewer taken to a large mesh and back to its first counts must come back to about the
// resident memory it had at those counts before: what the large mesh and its frames took, in the
// patch's arrays and in the driver's blocks on the heap, is handed back to the system.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_reports.h"

namespace velmora::testing {
namespace {

// From 10 x 10 to 300 x 300 samples, where llvmpipe's bins of a frame take about 30 MB of
// blocks on the heap, freed after the frame. Larger frames take more than one of its scenes, and
// the blocks of a scene it has not used since may stay allocated inside the driver (up to 75 MB
// was seen at 1024 x 1024), which no allocator setting can hand back.
constexpr int kSteps = 290;
// The heap kept free at its top for the next frame held all of the large frames' blocks: the
// viewer came back 34 MB above where it was unlit, 49 MB lit.
constexpr long kAllowedGrowthKilobytes = 8 << 10;
constexpr int kSettleFrames = 5;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kRunTimeout = std::chrono::seconds(120);

std::string repeated(std::string_view keys, int times) {
    std::string typed;
    for (int i = 0; i < times; ++i)
        typed += keys;
    return typed;
}

class MemoryAfterALargeMesh : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        running_ = std::make_unique<e2e::RunningViewer>(withFrameProbe(kStartTimeout));
        ASSERT_TRUE(running_->start());
    }

    std::unique_ptr<e2e::RunningViewer> running_;
    Clock::time_point deadline_ = Clock::now() + kRunTimeout;
};

TEST_P(MemoryAfterALargeMesh, IsHandedBackOnceTheCountsComeDown) {
    const bool lit = GetParam();
    ChildProcess& viewer = running_->process();
    ExpectedViewer expected;
    if (lit) {
        ASSERT_TRUE(typeAndAwaitFrame(*running_, "p", expected, deadline_));
    }
    ASSERT_TRUE(running_->bringFrames(kSettleFrames));
    const std::optional<long> before = residentKilobytes(viewer.pid());

    ASSERT_TRUE(typeAndAwaitFrame(*running_, repeated("mj", kSteps), expected, deadline_));
    ASSERT_TRUE(running_->bringFrames(kSettleFrames));
    const std::optional<long> large = residentKilobytes(viewer.pid());
    ASSERT_TRUE(typeAndAwaitFrame(*running_, repeated("nh", kSteps), expected, deadline_));
    ASSERT_TRUE(running_->bringFrames(kSettleFrames));
    const std::optional<long> after = residentKilobytes(viewer.pid());

    ASSERT_TRUE(before && large && after);
    EXPECT_LE(*after, *before + kAllowedGrowthKilobytes)
        << "resident " << *before << " kB at 10 x 10, " << *large << " kB at "
        << expected.curves + kSteps << " x " << expected.evaluations + kSteps << ", " << *after
        << " kB back at 10 x 10";
    RecordProperty("before_kb", std::to_string(*before));
    RecordProperty("large_kb", std::to_string(*large));
    RecordProperty("after_kb", std::to_string(*after));

    ASSERT_TRUE(running_->type(std::string(1, kEscape)));
    EXPECT_TRUE(endsNormally(viewer, deadline_));
}

INSTANTIATE_TEST_SUITE_P(Lighting, MemoryAfterALargeMesh, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Lit" : "Unlit");
                         });

}  // namespace
}  // namespace velmora::testing
