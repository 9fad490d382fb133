// The frame loop's pace: a frame one period after the one before, never a burst to catch up.
#include "viewer/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

struct PacedRun {
    const char* name;
    // When each frame ends, from the first; and the delay the pacer must give after each.
    std::vector<Clock::duration> frameEnds;
    std::vector<Clock::duration> delays;
};

class FramePacing : public ::testing::TestWithParam<PacedRun> {};

TEST_P(FramePacing, GivesTheDelayToTheNextDueFrame) {
    const PacedRun& run = GetParam();
    FramePacer pacer(16ms);
    const Clock::time_point start{};
    ASSERT_EQ(run.frameEnds.size(), run.delays.size());
    for (std::size_t i = 0; i < run.frameEnds.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(pacer.delayAfterFrame(start + run.frameEnds[i]), run.delays[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FramePacing,
    ::testing::Values(
        // Each frame ends soon after its timer: the schedule keeps the period, not the
        // period plus the frame's own time.
        PacedRun{"OnTime", {0ms, 17ms, 33ms, 50ms}, {16ms, 15ms, 15ms, 14ms}},
        // Swaps that wait for the display: each frame ends when the one after it is due.
        PacedRun{"SwapsWaitForTheDisplay", {0ms, 32ms, 48ms, 64ms}, {16ms, 0ms, 0ms, 0ms}},
        // A slow rebuild: the schedule starts afresh from its end, with no burst after it.
        PacedRun{"LateFrame", {0ms, 16ms, 100ms, 101ms}, {16ms, 16ms, 0ms, 15ms}},
        // Frames drawn early: each is still held to one period after the last due one.
        PacedRun{"Early", {0ms, 1ms, 2ms}, {16ms, 31ms, 46ms}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
