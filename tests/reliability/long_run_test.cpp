// The real viewer for 20,000 frames on Xvfb, rebuilding every few hundred frames, must end with
// about the resident memory it had after its first rebuild at the same counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_driver.h"
#include "tests/support/child_process.h"

namespace velmora::testing {
namespace {

constexpr unsigned long kFrames = 20000;
constexpr unsigned long kFramesBetweenRebuilds = 250;
// Each excursion takes both counts from 10 up by this and back, with lighting on and off, so that
// a rebuild that lost its arrays would lose about a megabyte each time.
constexpr int kExcursion = 90;
constexpr double kAllowedGrowth = 0.10;
// Frames come about 60 a second by themselves, too slowly for this many; a key that only redraws
// brings one at once, so batches of them drive the run.
constexpr int kRedrawKeysPerBatch = 200;
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kRunTimeout = std::chrono::seconds(150);

std::vector<std::string> keys(char toggle, char curves, char evaluations) {
    std::vector<std::string> names{std::string(1, toggle)};
    names.insert(names.end(), kExcursion, std::string(1, curves));
    names.insert(names.end(), kExcursion, std::string(1, evaluations));
    return names;
}

class LongRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::optional<std::string> display = testDisplayName();
        ASSERT_TRUE(display) << kNoTestDisplayMessage;
        display_ = *display;
    }

    // Types the keys and waits for a frame that sent the triangles they lead to.
    ::testing::AssertionResult typeAndAwait(ChildProcess& viewer, const std::string& window,
                                            const std::vector<std::string>& names,
                                            ExpectedViewer& expected) {
        for (const std::string& name : names) {
            expected.press(static_cast<unsigned char>(name[0]));
        }
        const std::size_t from = viewer.output().size();
        typeKeys(display_, window, names);
        const std::size_t triangles = std::size_t(expected.triangles());
        const std::size_t normals = expected.lighting ? triangles : 0;
        auto shown = [&](const std::string& out) {
            for (const FrameReport& f : frameReports(std::string_view(out).substr(from))) {
                if (f.vertices == 3 * triangles && f.normals == normals) return true;
            }
            return false;
        };
        if (viewer.waitForOutput(shown, deadline_)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no frame with " << triangles << " triangles and " << normals << " normals\n"
               << viewer.errors();
    }

    // Types keys that only redraw until the viewer has drawn `frame`.
    ::testing::AssertionResult driveFramesTo(ChildProcess& viewer, const std::string& window,
                                             unsigned long frame) {
        const std::vector<std::string> redraws(kRedrawKeysPerBatch, "b");
        auto reached = [&](const std::string& out) { return lastFrame(out) >= frame; };
        while (!viewer.waitForOutput(reached, Clock::now() + std::chrono::milliseconds(20))) {
            if (Clock::now() >= deadline_) {
                return ::testing::AssertionFailure()
                       << "stopped at frame " << lastFrame(viewer.output()) << viewer.errors();
            }
            typeKeys(display_, window, redraws);
        }
        return ::testing::AssertionSuccess();
    }

    std::string display_;
    Clock::time_point deadline_ = Clock::now() + kRunTimeout;
};

TEST_F(LongRun, MemoryStaysFlatOver20000Frames) {
    EnvironmentChanges environment = viewerEnvironment(display_);
    environment["LD_PRELOAD"] = VELMORA_FRAME_PROBE_PRELOAD;
    ChildProcess viewer({VELMORA_VIEWER_PATH}, environment);
    std::string window;
    ASSERT_TRUE(waitForFirstFrame(viewer, display_, Clock::now() + kStartTimeout, window));

    ExpectedViewer expected;
    std::optional<long> baseline;
    int excursions = 0;
    for (unsigned long next = kFramesBetweenRebuilds; next < kFrames;
         next = lastFrame(viewer.output()) + kFramesBetweenRebuilds) {
        ASSERT_TRUE(driveFramesTo(viewer, window, next));
        ASSERT_TRUE(typeAndAwait(viewer, window, keys('p', 'm', 'j'), expected));
        ASSERT_TRUE(typeAndAwait(viewer, window, keys('p', 'n', 'h'), expected));
        ++excursions;
        // Each excursion ends at the counts the run started with. The first rebuild there that
        // comes after Mesa has set up its lit and its large frames once is the baseline.
        if (!baseline) baseline = residentKilobytes(viewer.pid());
    }
    ASSERT_TRUE(driveFramesTo(viewer, window, kFrames));
    const std::optional<long> end = residentKilobytes(viewer.pid());
    ASSERT_TRUE(baseline && end);
    EXPECT_LE(*end, *baseline * (1 + kAllowedGrowth))
        << "resident " << *baseline << " kB after the first excursion, " << *end << " kB after "
        << excursions << " excursions";
    RecordProperty("baseline_kb", std::to_string(*baseline));
    RecordProperty("end_kb", std::to_string(*end));
    RecordProperty("excursions", excursions);

    typeKeys(display_, window, {keyName(kEscape)});
    const auto ended = viewer.waitForExit(deadline_);
    ASSERT_TRUE(ended.has_value()) << "the viewer did not end on Esc";
    EXPECT_TRUE(ended->exited && ended->code == 0) << describe(*ended) << viewer.errors();
}

}  // namespace
}  // namespace velmora::testing
