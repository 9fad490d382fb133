// The real viewer for 20,000 frames on Xvfb, rebuilding every few hundred frames, must end with
// about the resident memory it had after its first rebuild at the same counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_reports.h"

namespace velmora::testing {
namespace {

constexpr unsigned long kFrames = 20000;
constexpr unsigned long kFramesBetweenRebuilds = 250;
// Each excursion takes both counts from 10 up by this and back, with lighting on and off, so that
// a rebuild that lost its arrays would lose about a megabyte each time.
constexpr int kExcursion = 90;
constexpr double kAllowedGrowth = 0.10;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kRunTimeout = std::chrono::seconds(150);

std::string keys(char toggle, char curves, char evaluations) {
    return toggle + std::string(kExcursion, curves) + std::string(kExcursion, evaluations);
}

class LongRun : public ::testing::Test {
  protected:
    void SetUp() override {
        e2e::ViewerLaunch launch = withFrameProbe(kStartTimeout);
        // Frames come about 60 a second by themselves, which would take this run five minutes;
        // on a display as fast as the machine, they come as fast as the viewer draws them.
        launch.preload.push_back(VELMORA_UNPACED_FRAMES_PROBE);
        running_ = std::make_unique<e2e::RunningViewer>(launch);
        ASSERT_TRUE(running_->start());
    }

    std::unique_ptr<e2e::RunningViewer> running_;
    Clock::time_point deadline_ = Clock::now() + kRunTimeout;
};

TEST_F(LongRun, MemoryStaysFlatOver20000Frames) {
    ChildProcess& viewer = running_->process();
    ExpectedViewer expected;
    std::optional<long> baseline;
    int excursions = 0;
    for (unsigned long next = kFramesBetweenRebuilds; next < kFrames;
         next = lastFrame(viewer.output()) + kFramesBetweenRebuilds) {
        ASSERT_TRUE(
            viewer.waitForOutput([&](auto& out) { return lastFrame(out) >= next; }, deadline_))
            << "stopped at frame " << lastFrame(viewer.output()) << viewer.errors();
        ASSERT_TRUE(typeAndAwaitFrame(*running_, keys('p', 'm', 'j'), expected, deadline_));
        ASSERT_TRUE(typeAndAwaitFrame(*running_, keys('p', 'n', 'h'), expected, deadline_));
        ++excursions;
        // Each excursion ends at the counts the run started with. The first rebuild there that
        // comes after Mesa has set up its lit and its large frames once is the baseline.
        if (!baseline) baseline = residentKilobytes(viewer.pid());
    }
    ASSERT_TRUE(
        viewer.waitForOutput([&](auto& out) { return lastFrame(out) >= kFrames; }, deadline_));
    const std::optional<long> end = residentKilobytes(viewer.pid());
    ASSERT_TRUE(baseline && end);
    EXPECT_LE(*end, *baseline * (1 + kAllowedGrowth))
        << "resident " << *baseline << " kB after the first excursion, " << *end << " kB after "
        << excursions << " excursions";
    RecordProperty("baseline_kb", std::to_string(*baseline));
    RecordProperty("end_kb", std::to_string(*end));
    RecordProperty("excursions", excursions);

    ASSERT_TRUE(running_->type(std::string(1, kEscape)));
    EXPECT_TRUE(endsNormally(viewer, deadline_)) << "after Esc";
}

}  // namespace
}  // namespace velmora::testing
