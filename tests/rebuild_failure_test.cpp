// A rebuild whose arrays do not fit in memory, or whose second thread the system refuses: the
// patch must still draw a whole mesh that fits, say so, and keep every figure it reports true.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "surface/bezier_patch.h"
#include "surface/driver_memory.h"
#include "surface/tessellation.h"
#include "tests/support/address_space.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/column_curves.h"
#include "tests/support/console.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/thread_refusal.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

using testing::addressSpaceInUse;
using testing::AllocationLimit;
using testing::recordedGlCalls;
using testing::SentVertex;
using testing::triangleListIn;

struct Counts {
    std::uint32_t curves, evaluations;
};

std::ostream& operator<<(std::ostream& out, Counts counts) {
    return out << counts.curves << " x " << counts.evaluations;
}

constexpr long trianglesOf(Counts counts) {
    return 2L * (counts.curves - 1) * (counts.evaluations - 1);
}

std::string rebuildMessages(Counts counts) {
    return testing::rebuildMessages(trianglesOf(counts));
}

// What an action wrote to standard output and to standard error.
struct Console {
    std::string out, err;
};

template <typename Action>
Console consoleOf(Action&& action) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    action();
    testing::waitForTheConsole();
    Console console;
    console.err = ::testing::internal::GetCapturedStderr();
    console.out = ::testing::internal::GetCapturedStdout();
    return console;
}

// The same read from the descriptors themselves, for a death test's child, whose standard error
// the test already captures.
template <typename Action>
Console consoleOfDescriptors(Action&& action) {
    std::fflush(nullptr);
    std::FILE* files[2] = {std::tmpfile(), std::tmpfile()};
    const int saved[2] = {dup(STDOUT_FILENO), dup(STDERR_FILENO)};
    dup2(fileno(files[0]), STDOUT_FILENO);
    dup2(fileno(files[1]), STDERR_FILENO);
    action();
    testing::waitForTheConsole();
    std::fflush(nullptr);
    std::string text[2];
    for (int k = 0; k < 2; ++k) {
        dup2(saved[k], k == 0 ? STDOUT_FILENO : STDERR_FILENO);
        close(saved[k]);
        std::rewind(files[k]);
        for (int c; (c = std::fgetc(files[k])) != EOF;)
            text[k] += static_cast<char>(c);
        std::fclose(files[k]);
    }
    return {text[0], text[1]};
}

void setCounts(BezierPatch& patch, Counts counts) {
    patch.changeResolution(Curves, static_cast<int>(counts.curves - patch.curveCount()));
    patch.changeResolution(Evaluations,
                           static_cast<int>(counts.evaluations - patch.evaluationsPerCurve()));
}

bool sameFloats(const float* actual, const float* expected, std::size_t count) {
    return actual != nullptr && expected != nullptr &&
           std::memcmp(actual, expected, count * sizeof(float)) == 0;
}

// The same patch built at the same counts with memory to spare, to compare with.
struct ReferencePatch {
    BezierPatch patch;

    ReferencePatch(Counts counts, bool withNormals) {
        consoleOf([&] {
            patch.setControlGrid(defaultGrid);
            setCounts(patch, counts);
            if (withNormals) patch.toggleNormals();
            patch.draw();
        });
        recordedGlCalls().clear();
    }
};

// The patch holds a whole mesh for its counts, equal to the bit to one built with memory to
// spare, and a draw sends all of it: each vertex with its triangle's normal exactly when normals
// are on.
::testing::AssertionResult holdsAndSendsWholeMesh(BezierPatch& patch) {
    const Counts counts{patch.curveCount(), patch.evaluationsPerCurve()};
    const bool withNormals = patch.normalsEnabled();
    const ReferencePatch reference(counts, withNormals);
    const std::size_t triangles = reference.patch.triangleCount();
    if (patch.needsRebuild() || patch.triangleCount() != triangles) {
        return ::testing::AssertionFailure() << "not built at " << counts;
    }
    if (!sameFloats(patch.triangles(), reference.patch.triangles(), 9 * triangles)) {
        return ::testing::AssertionFailure() << "the triangles differ from a normal build";
    }
    if (withNormals && !sameFloats(patch.normals(), reference.patch.normals(), 9 * triangles)) {
        return ::testing::AssertionFailure() << "the normals differ from a normal build";
    }

    recordedGlCalls().clear();
    patch.draw();
    const std::optional<std::vector<SentVertex>> sent = triangleListIn(recordedGlCalls());
    if (!sent || sent->size() != 3 * triangles) {
        return ::testing::AssertionFailure()
               << "not one triangle list of " << triangles << " triangles";
    }
    for (std::size_t i = 0; i < sent->size(); ++i) {
        const SentVertex& vertex = (*sent)[i];
        if (!sameFloats(&vertex.position.x, patch.triangles() + 3 * i, 3)) {
            return ::testing::AssertionFailure() << "vertex " << i << " not sent as held";
        }
        if (vertex.normal.has_value() != withNormals ||
            (withNormals && !sameFloats(&vertex.normal->x, patch.normals() + 3 * i, 3))) {
            return ::testing::AssertionFailure() << "normal of vertex " << i << " not sent as held";
        }
    }
    return ::testing::AssertionSuccess();
}

// The recorder allocates as it records; made room for beforehand, it allocates nothing under a
// limit, so that every allocation the limit refuses is the patch's own: at most a normal and a
// vertex for each of three vertices a triangle, and the calls around them.
void reserveGlCallsFor(Counts counts) {
    recordedGlCalls().clear();
    recordedGlCalls().reserve(3 + 6 * static_cast<std::size_t>(trianglesOf(counts)));
}

// A rebuild asked for under an allocation limit that the arrays of the asked counts exceed.
struct FailedRebuild {
    const char* name;
    std::optional<Counts> built;  // the mesh built before, with memory to spare
    bool builtWithNormals;
    Counts asked;
    bool askedWithNormals;
    std::size_t limitBytes;  // no allocation larger than this succeeds
    Counts shown;            // what the patch falls back on
    const char* message;     // on stderr
};

void PrintTo(const FailedRebuild& rebuild, std::ostream* out) {
    *out << rebuild.name;
}

class RebuildOutOfMemory : public ::testing::TestWithParam<FailedRebuild> {
  protected:
    void SetUp() override {
        consoleOf([&] { patch.setControlGrid(defaultGrid); });
        const FailedRebuild& rebuild = GetParam();
        if (rebuild.built) {
            setCounts(patch, *rebuild.built);
            if (rebuild.builtWithNormals) patch.toggleNormals();
            consoleOf([&] { patch.draw(); });
        }
        setCounts(patch, rebuild.asked);
        if (patch.normalsEnabled() != rebuild.askedWithNormals) patch.toggleNormals();
        reserveGlCallsFor(rebuild.asked);
    }

    BezierPatch patch;
};

TEST_P(RebuildOutOfMemory, ShowsAWholeSmallerMeshAndSaysSo) {
    const FailedRebuild& rebuild = GetParam();
    std::size_t refusals = 0;
    const Console console = consoleOf([&] {
        const AllocationLimit limit(rebuild.limitBytes);
        patch.draw();
        refusals = limit.refusals();
    });
    EXPECT_GT(refusals, 0u) << "the limit did not bite";

    EXPECT_EQ(console.out, rebuildMessages(rebuild.shown)) << "the count must name the mesh drawn";
    EXPECT_EQ(console.err, rebuild.message);
    EXPECT_EQ(patch.curveCount(), rebuild.shown.curves);
    EXPECT_EQ(patch.evaluationsPerCurve(), rebuild.shown.evaluations);
    EXPECT_EQ(patch.normalsEnabled(), rebuild.askedWithNormals) << "the setting is the user's";
    const std::optional<std::vector<SentVertex>> sent = triangleListIn(recordedGlCalls());
    ASSERT_TRUE(sent) << "not one triangle list";
    EXPECT_EQ(sent->size(), 3u * trianglesOf(rebuild.shown));
    EXPECT_TRUE(holdsAndSendsWholeMesh(patch));

    // With memory back, the next step goes on from the counts shown, as if they had been asked.
    patch.changeResolution(Curves, +1);
    const Console next = consoleOf([&] { patch.draw(); });
    const Counts stepped{rebuild.shown.curves + 1, rebuild.shown.evaluations};
    EXPECT_EQ(next.out, rebuildMessages(stepped));
    EXPECT_EQ(next.err, "");
    EXPECT_TRUE(holdsAndSendsWholeMesh(patch));
}

// Bytes of the triangle array for these counts: 36 a triangle; normals take as many again.
constexpr std::size_t arrayBytes(Counts counts) {
    return 36 * 2 * std::size_t{counts.curves - 1} * (counts.evaluations - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildOutOfMemory,
    ::testing::Values(
        // The usual way: one step too far. The last mesh's memory has just been released.
        FailedRebuild{"StepTooFarFallsBackOnTheLastMesh",
                      Counts{40, 40},
                      true,
                      {60, 60},
                      true,
                      arrayBytes({40, 40}),
                      {40, 40},
                      "\nNot enough memory for 60 x 60 samples with normals (about 7.6 MB); "
                      "showing 40 x 40 instead"},
        // The last mesh had no normals, so at its counts the arrays with normals need more
        // again: the counts come down to half, and the normals stay on with the lighting.
        FailedRebuild{"NormalsOnAtTheSameCountsHalveThem",
                      Counts{64, 64},
                      false,
                      {64, 64},
                      true,
                      arrayBytes({63, 63}),
                      {32, 32},
                      "\nNot enough memory for 64 x 64 samples with normals (about 8.4 MB); "
                      "showing 32 x 32 instead"},
        // With no mesh before, the counts are halved until one fits.
        FailedRebuild{"FirstRebuildHalvesUntilAMeshFits",
                      std::nullopt,
                      false,
                      {400, 100},
                      false,
                      arrayBytes({25, 6}),
                      {25, 6},
                      "\nNot enough memory for 400 x 100 samples (about 45.0 MB); "
                      "showing 25 x 6 instead"},
        // A mesh that had been built larger than the one that failed is of no help.
        FailedRebuild{"ALargerLastMeshIsPassedOver",
                      Counts{50, 50},
                      false,
                      {20, 50},
                      true,
                      arrayBytes({10, 25}),
                      {10, 25},
                      "\nNot enough memory for 20 x 50 samples with normals (about 3.6 MB); "
                      "showing 10 x 25 instead"}),
    [](const ::testing::TestParamInfo<FailedRebuild>& info) { return info.param.name; });

// A mesh whose arrays fit, but not with the room to grow that fresh arrays keep: it is built at
// the counts asked for, in arrays of its own size, and nothing is said.
struct FitsWithoutRoomToGrow {
    const char* name;
    std::optional<Counts> built;  // with memory to spare, lit
    Counts asked;
    bool withNormals;
};

void PrintTo(const FitsWithoutRoomToGrow& rebuild, std::ostream* out) {
    *out << rebuild.name;
}

class RebuildWithoutRoomToGrow : public ::testing::TestWithParam<FitsWithoutRoomToGrow> {};

TEST_P(RebuildWithoutRoomToGrow, BuildsTheMeshAskedForInArraysOfItsSize) {
    const FitsWithoutRoomToGrow& rebuild = GetParam();
    BezierPatch patch;
    consoleOf([&] { patch.setControlGrid(defaultGrid); });
    if (rebuild.built) {
        setCounts(patch, *rebuild.built);
        patch.toggleNormals();
        consoleOf([&] { patch.draw(); });
        if (!rebuild.withNormals) patch.toggleNormals();
    } else if (rebuild.withNormals) {
        patch.toggleNormals();
    }
    setCounts(patch, rebuild.asked);
    reserveGlCallsFor(rebuild.asked);
    std::size_t refusals = 0;
    const Console console = consoleOf([&] {
        const AllocationLimit limit(arrayBytes(rebuild.asked));
        patch.draw();
        refusals = limit.refusals();
    });
    EXPECT_GT(refusals, 0u) << "the room to grow was not refused";
    EXPECT_EQ(console.out, rebuildMessages(rebuild.asked));
    EXPECT_EQ(console.err, "");
    EXPECT_TRUE(holdsAndSendsWholeMesh(patch));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildWithoutRoomToGrow,
    ::testing::Values(FitsWithoutRoomToGrow{"FirstRebuild", std::nullopt, {60, 60}, false},
                      FitsWithoutRoomToGrow{
                          "FirstRebuildWithNormals", std::nullopt, {60, 60}, true},
                      FitsWithoutRoomToGrow{"OneStepPastTheRoom", Counts{40, 40}, {57, 57}, true},
                      FitsWithoutRoomToGrow{"TwoThreads", Counts{300, 300}, {400, 400}, true},
                      FitsWithoutRoomToGrow{"NormalsOff", Counts{40, 40}, {80, 80}, false}),
    [](const ::testing::TestParamInfo<FitsWithoutRoomToGrow>& info) { return info.param.name; });

TEST(RebuildOutOfMemoryEverywhere, ThrowsAndLeavesThePatchStaleUntilMemoryIsBack) {
    BezierPatch patch;
    consoleOf([&] { patch.setControlGrid(defaultGrid); });
    reserveGlCallsFor({10, 10});
    bool threw = false;
    const Console console = consoleOf([&] {
        const AllocationLimit nothing(0);
        try {
            patch.draw();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw) << "not even 2 x 2 samples fit, so there is nothing to show";
    EXPECT_EQ(console.out, testing::kRebuildStartMessage);
    EXPECT_EQ(console.err, "");
    EXPECT_TRUE(patch.needsRebuild());
    EXPECT_EQ(patch.triangles(), nullptr);
    EXPECT_EQ(patch.curveCount(), 10u);
    EXPECT_EQ(patch.evaluationsPerCurve(), 10u);

    recordedGlCalls().clear();
    EXPECT_EQ(consoleOf([&] { patch.draw(); }).out, rebuildMessages({10, 10}));
    recordedGlCalls().clear();
    EXPECT_TRUE(holdsAndSendsWholeMesh(patch));
}

// One rebuild of a run of them, each asked for under its own allocation limit (none for memory
// to spare).
struct RebuildStep {
    Counts asked;
    bool withNormals;
    std::optional<std::size_t> limitBytes;
    Counts shown;
    const char* message;  // on stderr
};

// A key held at the limit falls back on the same mesh at every press: the line is said once for
// each change of what is shown, not once a press.
TEST(RebuildOutOfMemoryAgain, SaysItOnceForEachChangeOfWhatIsShown) {
    const std::size_t lit40 = arrayBytes({40, 40});
    const RebuildStep steps[] = {
        {{40, 40}, true, std::nullopt, {40, 40}, ""},
        {{60, 60},
         true,
         lit40,
         {40, 40},
         "\nNot enough memory for 60 x 60 samples with normals (about 7.6 MB); "
         "showing 40 x 40 instead"},
        {{60, 60}, true, lit40, {40, 40}, ""},
        {{41, 40}, true, lit40, {40, 40}, ""},
        // Unlit, the same counts are another mesh.
        {{60, 60},
         false,
         lit40,
         {40, 40},
         "\nNot enough memory for 60 x 60 samples (about 4.9 MB); showing 40 x 40 instead"},
        {{60, 60}, true, std::nullopt, {60, 60}, ""},
        // After a mesh that fitted, falling back is news again.
        {{80, 80},
         true,
         arrayBytes({60, 60}),
         {60, 60},
         "\nNot enough memory for 80 x 80 samples with normals (about 12.0 MB); "
         "showing 60 x 60 instead"},
        {{80, 80}, true, arrayBytes({60, 60}), {60, 60}, ""},
    };
    BezierPatch patch;
    consoleOf([&] { patch.setControlGrid(defaultGrid); });
    int number = 0;
    for (const RebuildStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(number++));
        setCounts(patch, step.asked);
        if (patch.normalsEnabled() != step.withNormals) patch.toggleNormals();
        reserveGlCallsFor(step.asked);
        const Console console = consoleOf([&] {
            std::optional<AllocationLimit> limit;
            if (step.limitBytes) limit.emplace(*step.limitBytes);
            patch.draw();
        });
        EXPECT_EQ(console.out, rebuildMessages(step.shown));
        EXPECT_EQ(console.err, step.message);
        EXPECT_TRUE(holdsAndSendsWholeMesh(patch));
    }
}

// A rebuild under a real limit on the address space, set so many bytes above or below what the
// asked mesh needs once the rebuild has released the old triangles (and the old normals when it
// computes new ones): its arrays and the GL driver's room to draw them. Only a limit sees the
// memory the unused normals of an earlier mesh hold, and the driver's room, which is not
// allocated but merely reserved for a moment.
struct LimitedRebuild {
    const char* name;
    Counts built;  // with normals, then switched off unless asked with normals
    Counts asked;
    bool askedWithNormals;
    long long roomBeyondNeeds;
    Counts shown;
    const char* message;  // on stderr
    bool keepsOldNormals;
};

void PrintTo(const LimitedRebuild& rebuild, std::ostream* out) {
    *out << rebuild.name;
}

// The arrays of a mesh and the driver's room to draw it.
constexpr long long needsOf(Counts counts, bool withNormals) {
    const auto triangles = static_cast<std::size_t>(trianglesOf(counts));
    return static_cast<long long>((withNormals ? 72 : 36) * triangles +
                                  drawingHeadroomBytes(triangles, withNormals));
}

constexpr long long kMB = 1000 * 1000;
constexpr Counts kLitMesh{600, 600};
constexpr long long kLitMeshNormalBytes = 36 * trianglesOf(kLitMesh);

class RebuildUnderAddressSpaceLimit : public ::testing::TestWithParam<LimitedRebuild> {
  protected:
    void SetUp() override {
        if (VELMORA_ADDRESS_SPACE_SHARED) {
            GTEST_SKIP() << "the sanitizers' shadow memory or an emulator's own reservations "
                            "leave no limit on the address space that measures the program alone";
        }
    }
};

// Builds, sets the limit and rebuilds; returns what the rebuild did that the case does not say,
// so nothing when all is well.
std::string rebuildUnderLimit(const LimitedRebuild& rebuild) {
    // Every array mapped on its own, so that releasing one gives back its address space at once,
    // whatever the tests before left glibc's moving threshold at.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    BezierPatch patch;
    consoleOf([&] {
        patch.setControlGrid(defaultGrid);
        setCounts(patch, rebuild.built);
        patch.toggleNormals();
        patch.draw();
    });
    setCounts(patch, rebuild.asked);
    if (!rebuild.askedWithNormals) patch.toggleNormals();
    reserveGlCallsFor(rebuild.asked);

    const long long released = 36 * trianglesOf(rebuild.built) +
                               (rebuild.askedWithNormals ? 36 * trianglesOf(rebuild.built) : 0);
    const long long needs = needsOf(rebuild.asked, rebuild.askedWithNormals);
    rlimit unlimited{};
    getrlimit(RLIMIT_AS, &unlimited);
    const rlimit limit{rlim_t(addressSpaceInUse() - released + needs + rebuild.roomBeyondNeeds),
                       unlimited.rlim_max};
    const Console console = consoleOfDescriptors([&] {
        if (setrlimit(RLIMIT_AS, &limit) == 0) patch.draw();
        setrlimit(RLIMIT_AS, &unlimited);
    });

    std::string wrong;
    if (console.out != rebuildMessages(rebuild.shown)) wrong += "printed: " + console.out + "\n";
    if (console.err != rebuild.message) wrong += "complained: " + console.err + "\n";
    if ((patch.normals() != nullptr) != (rebuild.askedWithNormals || rebuild.keepsOldNormals)) {
        wrong += patch.normals() ? "kept the old normals\n" : "gave up the normals\n";
    }
    const ::testing::AssertionResult whole = holdsAndSendsWholeMesh(patch);
    if (!whole) wrong += std::string(whole.message()) + "\n";
    return wrong;
}

// In a child process that runs this test alone from the start, so that its heap holds nothing
// of the tests before and the limit, and whatever it breaks, end with it.
[[noreturn]] void rebuildUnderLimitAndExit(const LimitedRebuild& rebuild) {
    const std::string wrong = rebuildUnderLimit(rebuild);
    std::fputs(wrong.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(wrong.empty() ? 0 : 1);
}

TEST_P(RebuildUnderAddressSpaceLimit, KeepsOnlyAMeshWithRoomLeftToDrawIt) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(rebuildUnderLimitAndExit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildUnderAddressSpaceLimit,
    ::testing::Values(
        LimitedRebuild{"RoomToSpareKeepsTheMeshAskedFor",
                       kLitMesh,
                       {200, 200},
                       false,
                       8 * kMB,
                       {200, 200},
                       "",
                       true},
        // Room for the arrays, not for the driver to draw them: the last mesh is smaller.
        LimitedRebuild{"NoRoomForTheDriverFallsBack",
                       {10, 10},
                       {250, 250},
                       false,
                       -30 * kMB,
                       {10, 10},
                       "\nNot enough memory for 250 x 250 samples (about 70.0 MB); "
                       "showing 10 x 10 instead",
                       false},
        LimitedRebuild{"NoRoomForTheDriverWithNormalsFallsBack",
                       {10, 10},
                       {250, 250},
                       true,
                       -30 * kMB,
                       {10, 10},
                       "\nNot enough memory for 250 x 250 samples with normals (about 97.0 MB); "
                       "showing 10 x 10 instead",
                       true},
        // Not even the driver's room for the last mesh is left, but the floor's arrays fit.
        LimitedRebuild{"AtTheFloorOnlyTheArraysMustFit",
                       {10, 10},
                       {250, 250},
                       false,
                       (512 << 10) - needsOf({250, 250}, false),
                       {2, 2},
                       "\nNot enough memory for 250 x 250 samples (about 70.0 MB); "
                       "showing 2 x 2 instead",
                       false},
        // The normals of the lit mesh, unused with normals off, hold the room that is missing.
        LimitedRebuild{"UnusedNormalsGiveWayToTheMeshAskedFor",
                       kLitMesh,
                       {200, 200},
                       false,
                       -kLitMeshNormalBytes / 2,
                       {200, 200},
                       "",
                       false},
        // Room for the arrays and the driver, not for the arrays' room to grow.
        LimitedRebuild{"RoomToGrowGivesWayToTheMeshAskedFor",
                       {10, 10},
                       {250, 250},
                       false,
                       256 << 10,
                       {250, 250},
                       "",
                       true},
        LimitedRebuild{"RoomToGrowWithNormalsGivesWayToTheMeshAskedFor",
                       {10, 10},
                       {250, 250},
                       true,
                       512 << 10,
                       {250, 250},
                       "",
                       true},
        // Written in place, the lit mesh's arrays hold more than the smaller mesh needs and
        // leave the driver too little room; fresh arrays of its size leave enough.
        LimitedRebuild{"ArraysWithRoomToSpareGiveWayToFreshOnes",
                       kLitMesh,
                       {450, 450},
                       true,
                       8 * kMB,
                       {450, 450},
                       "",
                       true},
        // Even without them the mesh does not fit; the last one was larger, so the counts halve.
        LimitedRebuild{"UnusedNormalsGoBeforeTheCountsHalve",
                       kLitMesh,
                       {200, 200},
                       false,
                       -kLitMeshNormalBytes - 8 * kMB,
                       {100, 100},
                       "\nNot enough memory for 200 x 200 samples (about 45.1 MB); "
                       "showing 100 x 100 instead",
                       false}),
    [](const ::testing::TestParamInfo<LimitedRebuild>& info) { return info.param.name; });

// Large enough for the rebuild to use a second thread.
constexpr Counts kTwoThreadCounts{300, 300};
static_assert(trianglesOf(kTwoThreadCounts) >= long{kTwoThreadTriangleCount});

class RefusedThread : public ::testing::Test {
  protected:
    void TearDown() override { testing::refuseNewThreads(false); }
};

TEST_F(RefusedThread, TessellationGivesTheSameBitsOnOneThread) {
    const testing::ColumnCurves columns(defaultGrid);
    const std::size_t triangles = trianglesOf(kTwoThreadCounts);
    if (rebuildThreadCount(triangles) < 2) GTEST_SKIP() << "one processor: no thread to refuse";
    for (InstructionSet instructions : {InstructionSet::Baseline, fastestInstructionSet()}) {
        const Tessellation twoThreads =
            tessellate(columns.curves, kTwoThreadCounts.curves, kTwoThreadCounts.evaluations, true,
                       instructions);
        const std::size_t refusedBefore = testing::refusedThreadCount();
        testing::refuseNewThreads(true);
        const Tessellation oneThread = tessellate(columns.curves, kTwoThreadCounts.curves,
                                                  kTwoThreadCounts.evaluations, true, instructions);
        testing::refuseNewThreads(false);
        EXPECT_GT(testing::refusedThreadCount(), refusedBefore) << "no thread was asked for";
        EXPECT_TRUE(
            sameFloats(oneThread.triangles.get(), twoThreads.triangles.get(), 9 * triangles));
        EXPECT_TRUE(sameFloats(oneThread.normals.get(), twoThreads.normals.get(), 3 * triangles));
    }
}

TEST_F(RefusedThread, PatchPrintsAndHoldsWhatItWouldWithTheThread) {
    if (rebuildThreadCount(trianglesOf(kTwoThreadCounts)) < 2) {
        GTEST_SKIP() << "one processor: no thread to refuse";
    }
    BezierPatch patch;
    consoleOf([&] { patch.setControlGrid(defaultGrid); });
    setCounts(patch, kTwoThreadCounts);
    patch.toggleNormals();
    const std::size_t refusedBefore = testing::refusedThreadCount();
    testing::refuseNewThreads(true);
    const Console console = consoleOf([&] { patch.draw(); });
    testing::refuseNewThreads(false);
    EXPECT_GT(testing::refusedThreadCount(), refusedBefore) << "no thread was asked for";
    EXPECT_EQ(console.out, rebuildMessages(kTwoThreadCounts));
    EXPECT_EQ(console.err, "");
    EXPECT_TRUE(holdsAndSendsWholeMesh(patch));
}

}  // namespace
}  // namespace velmora
