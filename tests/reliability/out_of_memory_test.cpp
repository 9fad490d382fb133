// The real viewer under a limit on its address space, set after its first frame or before it
// starts, driven to ever denser patches with normals until a rebuild does not fit: it must go on
// with a smaller mesh, say why on stderr, and behave as before once the counts come down. The
// driver must never be the one to run short while drawing, and normals kept unused must give way
// before the counts come down.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "surface/driver_memory.h"
#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"
#include "tests/reliability/viewer_reports.h"
#include "tests/support/console.h"

namespace velmora::testing {
namespace {

// Room for growth beyond the address space the viewer holds after its first frame. With 40 MiB
// a rebuild with normals failed at 510 x 510 samples, whose arrays need 37 MB. The renderer must
// not run short first: with the patch in view, or with the counts raised a few at a time, it did,
// and then went on drawing but answered that lighting was off while it was on. Out of view it keeps
// next to nothing of a frame, and steps of 50 leave it room after the last rebuild that fits.
constexpr rlim_t kHeadroomBytes = rlim_t{40} << 20;
// The patch moved down this far is out of the window.
constexpr int kStepsOutOfView = 60;
// Each batch raises both counts by this many before the messages are read.
constexpr int kStepsPerBatch = 50;
// Well past the failure; a viewer that reaches it without one was not limited.
constexpr int kMostCountReached = 1200;
constexpr unsigned long kSettleFrames = 10;
// Once a rebuild has failed, the limit is found again in steps of both counts, short of the
// smallest mesh that has failed, then of one count at a time, and a key is held there. On a
// loaded machine a step of both counts that meets the limit itself often found no room even for
// the mesh shown, and halved the counts, climb after climb. So did a single press after one
// that fell back, where the driver's memory had grown by more than the one step between the
// mesh shown and the one refused: under ten busy processes beside it, five climbs went by that
// way in 4 runs of 24 and 6 of 26; ten climbs, in none of 27.
constexpr int kSmallStep = 5;
constexpr int kMostSmallBatches = 100;
constexpr int kMostSinglePresses = 60;
constexpr int kMostClimbs = 10;
constexpr int kPressesAtTheLimit = 10;
constexpr auto kTimeout = std::chrono::seconds(120);

std::string repeated(std::string_view keys, int times) {
    std::string typed;
    for (int i = 0; i < times; ++i)
        typed += keys;
    return typed;
}

// One failed rebuild as the viewer reports it on stderr.
struct Complaint {
    long askedCurves, askedEvaluations;
    double megabytes;
    long shownCurves, shownEvaluations;
};

// What the viewer wrote to stderr: its complaints, and any other line.
struct ErrorLines {
    std::vector<Complaint> complaints;
    std::vector<std::string> others;
};

ErrorLines readErrors(const std::string& errors) {
    ErrorLines read;
    for (std::string_view line : lines(errors)) {
        if (line.empty()) continue;
        const std::string text(line);
        Complaint c{};
        int end = 0;
        const int fields = std::sscanf(text.c_str(),
                                       "Not enough memory for %ld x %ld samples with normals "
                                       "(about %lf MB); showing %ld x %ld instead%n",
                                       &c.askedCurves, &c.askedEvaluations, &c.megabytes,
                                       &c.shownCurves, &c.shownEvaluations, &end);
        if (fields == 5 && std::size_t(end) == text.size()) {
            read.complaints.push_back(c);
        } else {
            read.others.push_back(text);
        }
    }
    return read;
}

bool sameComplaint(const Complaint& a, const Complaint& b) {
    return a.askedCurves == b.askedCurves && a.askedEvaluations == b.askedEvaluations &&
           a.shownCurves == b.shownCurves && a.shownEvaluations == b.shownEvaluations;
}

// Every line on stderr is a complaint whose mesh shown instead is smaller and is the one the next
// count printed names, with what the mesh asked for needed; none repeats the one before it, as
// only a change of what is shown is news. Returns the complaints.
std::vector<Complaint> expectEveryFailureTold(ChildProcess& viewer) {
    const ErrorLines errors = readErrors(viewer.errors());
    EXPECT_TRUE(errors.others.empty()) << "other messages on stderr:\n" << viewer.errors();
    const std::vector<long> printed = printedTriangleCounts(viewer.output());
    for (std::size_t i = 0; i < errors.complaints.size(); ++i) {
        const Complaint& c = errors.complaints[i];
        EXPECT_LT(c.shownCurves * c.shownEvaluations, c.askedCurves * c.askedEvaluations);
        const long shown = 2 * (c.shownCurves - 1) * (c.shownEvaluations - 1);
        EXPECT_NE(std::find(printed.begin(), printed.end(), shown), printed.end()) << shown;
        // 36 bytes a triangle for its vertices, as many for a normal with each vertex, and the
        // driver's room to draw them.
        const auto asked = std::size_t(2 * (c.askedCurves - 1) * (c.askedEvaluations - 1));
        const double needed = double(72 * asked + drawingHeadroomBytes(asked, true)) / 1e6;
        EXPECT_NEAR(c.megabytes, needed, 0.051);
        if (i > 0) {
            EXPECT_FALSE(sameComplaint(c, errors.complaints[i - 1]))
                << "said again: " << c.askedCurves << " x " << c.askedEvaluations;
        }
    }
    return errors.complaints;
}

class OutOfMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (VELMORA_VIEWER_SANITIZED) {
            GTEST_SKIP()
                << "the sanitizers reserve terabytes of address space for their shadow memory, "
                   "so no limit on the address space leaves the viewer room to run";
        }
        running_ = std::make_unique<e2e::RunningViewer>(launch());
        ASSERT_TRUE(running_->start());
    }

    virtual e2e::ViewerLaunch launch() const { return withFrameProbe(kTimeout); }

    // Types the keys and waits until the viewer has drawn a few frames after reading them all.
    void typeAndSettle(const std::string& keys) {
        ChildProcess& viewer = running_->process();
        ASSERT_TRUE(running_->type(keys));
        const unsigned long settled = lastFrame(viewer.output()) + kSettleFrames;
        ASSERT_TRUE(
            viewer.waitForOutput([&](auto& out) { return lastFrame(out) >= settled; }, deadline_))
            << "the viewer stopped drawing\n"
            << viewer.errors();
    }

    std::unique_ptr<e2e::RunningViewer> running_;
    Clock::time_point deadline_ = Clock::now() + kTimeout;
};

TEST_F(OutOfMemory, ARebuildThatDoesNotFitShowsASmallerMeshAndTheViewerGoesOn) {
    ChildProcess& viewer = running_->process();

    const std::optional<long> held = addressSpaceKilobytes(viewer.pid());
    ASSERT_TRUE(held);
    const rlim_t limitBytes = rlim_t(*held) * 1024 + kHeadroomBytes;
    const rlimit limit{limitBytes, limitBytes};
    ASSERT_EQ(prlimit(viewer.pid(), RLIMIT_AS, &limit, nullptr), 0);
    RecordProperty("address_space_limit_mib", std::to_string(limitBytes >> 20));

    ASSERT_NO_FATAL_FAILURE(typeAndSettle(repeated("w", kStepsOutOfView) + "p"));
    int reached = 10;
    while (readErrors(viewer.errors()).complaints.empty() && reached < kMostCountReached) {
        ASSERT_NO_FATAL_FAILURE(typeAndSettle(repeated("mj", kStepsPerBatch)));
        reached += kStepsPerBatch;
    }
    ASSERT_FALSE(readErrors(viewer.errors()).complaints.empty())
        << "no rebuild failed up to " << reached << " x " << reached;
    // Up to the limit again, a few steps at a time and then one, and a key held there. Where the
    // room left varies from frame to frame with the driver's own memory, a press may still fit
    // between two that fall back, or even the mesh shown may no longer fit, which halves the
    // counts and takes another climb. A press that falls back right after one that did shows
    // the same mesh again and must be silent.
    const auto lastCount = [&] { return printedTriangleCounts(viewer.output()).back(); };
    // The triangles of the smallest mesh that has not fitted so far.
    const auto smallestFailed = [&] {
        long smallest = 0;
        for (const Complaint& c : readErrors(viewer.errors()).complaints) {
            const long asked = 2 * (c.askedCurves - 1) * (c.askedEvaluations - 1);
            if (smallest == 0 || asked < smallest) smallest = asked;
        }
        return smallest;
    };
    // The triangles after one more step of both counts, from a mesh of about equal counts.
    const auto afterASmallStep = [](long triangles) {
        const double cells = std::sqrt(double(triangles) / 2);
        return 2 * (cells + kSmallStep) * (cells + kSmallStep);
    };
    const std::size_t toldBefore = readErrors(viewer.errors()).complaints.size();
    int fallBacks = 0;
    int repeatedFallBacks = 0;
    for (int climb = 0; climb < kMostClimbs && repeatedFallBacks < kPressesAtTheLimit; ++climb) {
        for (int batch = 0; batch < kMostSmallBatches; ++batch) {
            const long before = lastCount();
            if (afterASmallStep(before) >= double(smallestFailed())) break;
            ASSERT_NO_FATAL_FAILURE(typeAndSettle(repeated("mj", kSmallStep)));
            if (lastCount() <= before) break;
        }
        bool lastFellBack = false;
        for (int press = 0; press < kMostSinglePresses && repeatedFallBacks < kPressesAtTheLimit;
             ++press) {
            const long before = lastCount();
            ASSERT_NO_FATAL_FAILURE(typeAndSettle("m"));
            if (lastCount() < before) break;
            const bool fellBack = lastCount() == before;
            fallBacks += fellBack;
            repeatedFallBacks += fellBack && lastFellBack;
            lastFellBack = fellBack;
        }
    }
    const auto countsPrinted = [&] {
        std::string counts;
        for (long count : printedTriangleCounts(viewer.output()))
            counts += " " + std::to_string(count);
        return counts;
    };
    ASSERT_EQ(repeatedFallBacks, kPressesAtTheLimit)
        << "never held at the limit; the triangle counts printed:" << countsPrinted() << "\n"
        << viewer.errors();
    // The repeated fall-backs are silent; the others are news, and so are, in each climb, the
    // batch that meets the limit and a halving.
    const std::size_t told = readErrors(viewer.errors()).complaints.size() - toldBefore;
    EXPECT_LE(told + repeatedFallBacks, std::size_t(fallBacks) + 2 * kMostClimbs)
        << viewer.errors();
    const std::size_t upTo = viewer.output().size();

    // Down to the floor, whatever the counts are now, then up to the start again.
    ASSERT_NO_FATAL_FAILURE(typeAndSettle(repeated(
        "nh", kMostClimbs * (kMostSmallBatches * kSmallStep + kMostSinglePresses) + reached)));
    ASSERT_NO_FATAL_FAILURE(typeAndSettle(repeated("mj", 8)));
    const std::vector<long> afterwards = printedTriangleCounts(viewer.output().substr(upTo));
    ExpectedViewer up;
    up.curves = up.evaluations = ExpectedViewer::kFloor;
    std::vector<long> ascent{up.triangles()};
    for (int i = 0; i < 8; ++i) {
        for (unsigned char key : {'m', 'j'}) {
            up.press(key);
            ascent.push_back(up.triangles());
        }
    }
    const auto floor = std::find(afterwards.begin(), afterwards.end(), ascent.front());
    ASSERT_NE(floor, afterwards.end()) << "never came down to the floor";
    EXPECT_TRUE(isOrderedPart({floor, afterwards.end()}, ascent));
    EXPECT_EQ(afterwards.back(), ascent.back());
    EXPECT_TRUE(framesMatchMessages(viewer.output()));
    EXPECT_TRUE(frameReports(viewer.output()).back().lighting);

    // Memory may run short again on the way down, as others take it; every failure is told.
    const std::vector<Complaint> failed = expectEveryFailureTold(viewer);
    RecordProperty("first_failure", std::to_string(failed.front().askedCurves) + " x " +
                                        std::to_string(failed.front().askedEvaluations));

    ASSERT_TRUE(running_->type(std::string(1, kEscape)));
    EXPECT_TRUE(endsNormally(viewer, deadline_));
}

// Lit at these counts, then unlit: the lit mesh's normals (141 MB) stay, unused.
constexpr int kHeldNormalsSamples = 1400;
// Beyond the address space held then: with the old triangles released, a mesh of about the same
// counts and the driver's room for it (84 MiB) fit only if the unused normals go too.
constexpr rlim_t kRoomWithoutTheNormals = rlim_t{60} << 20;

TEST_F(OutOfMemory, UnusedNormalsGiveWayBeforeTheCountsComeDown) {
    ChildProcess& viewer = running_->process();
    const int steps = kHeldNormalsSamples - 10;
    ASSERT_NO_FATAL_FAILURE(typeAndSettle("p" + repeated("mj", steps)));
    ASSERT_NO_FATAL_FAILURE(typeAndSettle("p"));
    const std::optional<long> held = addressSpaceKilobytes(viewer.pid());
    ASSERT_TRUE(held);
    const rlim_t limitBytes = rlim_t(*held) * 1024 + kRoomWithoutTheNormals;
    const rlimit limit{limitBytes, limitBytes};
    ASSERT_EQ(prlimit(viewer.pid(), RLIMIT_AS, &limit, nullptr), 0);

    const std::size_t upTo = viewer.output().size();
    ASSERT_NO_FATAL_FAILURE(typeAndSettle("n"));
    EXPECT_EQ(viewer.errors(), "") << "the counts came down while unused normals held memory";
    const long expected = 2L * (kHeldNormalsSamples - 2) * (kHeldNormalsSamples - 1);
    EXPECT_EQ(printedTriangleCounts(viewer.output().substr(upTo)), std::vector<long>{expected});
    EXPECT_TRUE(framesMatchMessages(viewer.output()));
    EXPECT_FALSE(frameReports(viewer.output()).back().lighting);

    ASSERT_TRUE(running_->type(std::string(1, kEscape)));
    EXPECT_TRUE(endsNormally(viewer, deadline_));
}

// A limit on the address space set before the viewer starts, and the threads llvmpipe draws with.
struct StartLimit {
    rlim_t mebibytes;
    int rendererThreads;
};

void PrintTo(const StartLimit& limit, std::ostream* out) {
    *out << limit.mebibytes << " MiB, " << limit.rendererThreads << " renderer thread"
         << (limit.rendererThreads == 1 ? "" : "s");
}

// As many threads as llvmpipe starts by itself on a machine with 16 cores, one a core: each
// brings two threads' stacks, about 16 MiB of address space.
constexpr int kDesktopRendererThreads = 16;

// With the limit set before the viewer starts, start-up itself takes what it can of it: llvmpipe
// sizes some of its buffers to the room there is, so from about 260 MiB, which start-up needs
// with one renderer thread, to 700 MiB little or much may be left for the patch. Each of its
// threads takes room for two threads' stacks too. With the patch in view and lit, the counts are
// raised in large steps, so that one rebuild asks for much more than the last: its arrays may
// well fit where the driver's memory to draw them does not.
class OutOfMemoryFromTheStart : public OutOfMemory,
                                public ::testing::WithParamInterface<StartLimit> {
  protected:
    e2e::ViewerLaunch launch() const override {
        e2e::ViewerLaunch launch = withFrameProbe(kTimeout);
        // Set here, since the launch's environment cannot replace the one thread it gives.
        launch.runner = {"env", "LP_NUM_THREADS=" + std::to_string(GetParam().rendererThreads),
                         "prlimit", "--as=" + std::to_string(GetParam().mebibytes << 20)};
        return launch;
    }
};

// Each batch raises both counts by this many, so that a rebuild's arrays grow by up to a hundred
// megabytes at once.
constexpr int kLargeStepsPerBatch = 250;

TEST_P(OutOfMemoryFromTheStart, NeitherTheArraysNorTheDriverRunShortUnseen) {
    ChildProcess& viewer = running_->process();
    ASSERT_NO_FATAL_FAILURE(typeAndSettle("p"));
    int reached = 10;
    while (readErrors(viewer.errors()).complaints.empty() && reached < ExpectedViewer::kCap) {
        ASSERT_NO_FATAL_FAILURE(typeAndSettle(repeated("mj", kLargeStepsPerBatch)));
        reached += kLargeStepsPerBatch;
    }
    EXPECT_FALSE(readErrors(viewer.errors()).complaints.empty())
        << "the whole mesh at the cap fitted under " << GetParam().mebibytes << " MiB";
    // A few more frames at the counts shown, and some with the polygons as lines, which the
    // driver draws without a rebuild.
    ASSERT_NO_FATAL_FAILURE(typeAndSettle("l"));
    EXPECT_TRUE(framesMatchMessages(viewer.output()));
    EXPECT_TRUE(frameReports(viewer.output()).back().lighting);
    expectEveryFailureTold(viewer);

    ASSERT_TRUE(running_->type(std::string(1, kEscape)));
    EXPECT_TRUE(endsNormally(viewer, deadline_));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, OutOfMemoryFromTheStart,
    ::testing::Values(StartLimit{270, 1}, StartLimit{350, 1}, StartLimit{400, 1},
                      StartLimit{550, 1}, StartLimit{700, 1},
                      StartLimit{600, kDesktopRendererThreads},
                      StartLimit{700, kDesktopRendererThreads}),
    [](const ::testing::TestParamInfo<StartLimit>& info) {
        const int threads = info.param.rendererThreads;
        return std::to_string(info.param.mebibytes) + "MiB" +
               (threads == 1 ? "" : "With" + std::to_string(threads) + "RendererThreads");
    });

}  // namespace
}  // namespace velmora::testing
