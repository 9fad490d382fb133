// The patch's rebuild must give, bit for bit, what the plain step-by-step algorithm gives,
// whatever order or vector width it computes in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "surface/bezier_patch.h"
#include "surface/tessellation.h"
#include "tests/support/column_curves.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/instruction_set_name.h"
#include "tests/support/reference_tessellation.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

using testing::referenceTessellation;
using testing::ReferenceTessellation;

// A patch whose whole first row of control points is one point: the first row of cells
// collapses to zero-area triangles, whose normals are the zero vector.
constexpr Point3 kCollapsedEdgeGrid[16] = {
    {5, 5, 5},   {5, 5, 5},   {5, 5, 5},   {5, 5, 5},    //
    {0, 1, 10},  {4, -3, 10}, {8, 6, 11},  {12, 0, 10},  //
    {0, 0, 20},  {3, -9, 21}, {9, -2, 20}, {12, 4, 20},  //
    {-1, 2, 30}, {4, 2, 31},  {8, -2, 30}, {13, 0, 30},  //
};

// Coordinates of very different magnitudes and fractions that no float holds exactly, so that
// every rounding of the evaluation and of the normals shows in the last bits.
constexpr Point3 kUnevenGrid[16] = {
    {0.1f, 1e-3f, 7.3f},    {3.7f, 2.9e3f, -0.3f}, {8.1f, -1.7f, 0.01f},  {1e4f, 0.3f, 0.7f},
    {-0.7f, 0.11f, 10.9f},  {4.3f, -20.2f, 1e-4f}, {8.9f, 1e3f, 10.3f},   {14.1f, 0.9f, 9.9f},
    {0.3f, -0.01f, 20.7f},  {-1.3f, -13.1f, 2e4f}, {8.7f, -2.3f, 20.1f},  {12.9f, 0.7f, 19.3f},
    {0.01f, 0.001f, 30.3f}, {4.1f, 2.7f, 30.9f},   {-8e2f, -2.1f, 30.1f}, {12.3f, 3e-2f, 29.7f},
};

struct Grid {
    const char* name;
    const Point3* points;
};
constexpr Grid kGrids[] = {
    {"default", defaultGrid}, {"collapsed edge", kCollapsedEdgeGrid}, {"uneven", kUnevenGrid}};

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string describe(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (bits %08x)", value, bitsOf(value));
    return text;
}

// Compares bit patterns, so that -0 differs from 0 and a NaN equals only the same NaN.
::testing::AssertionResult sameBits(const float* actual, const std::vector<float>& expected) {
    if (actual == nullptr) return ::testing::AssertionFailure() << "no array";
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (bitsOf(actual[k]) != bitsOf(expected[k])) {
            return ::testing::AssertionFailure()
                   << "float " << k << " of " << expected.size() << " is " << describe(actual[k])
                   << ", expected " << describe(expected[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

void setCounts(BezierPatch& patch, std::uint32_t curveCount, std::uint32_t evaluationsPerCurve) {
    patch.changeResolution(Curves, static_cast<int>(curveCount - patch.curveCount()));
    patch.changeResolution(Evaluations,
                           static_cast<int>(evaluationsPerCurve - patch.evaluationsPerCurve()));
}

void drawAndForgetCalls(BezierPatch& patch) {
    patch.draw();
    testing::recordedGlCalls().clear();
}

// One patch per grid, driven through its public operations as the viewer drives it.
class FastRebuildTest : public ::testing::Test {
  protected:
    void expectMatchesReference(const Grid& grid, std::uint32_t curveCount,
                                std::uint32_t evaluationsPerCurve) {
        SCOPED_TRACE(std::string(grid.name) + " grid, N = " + std::to_string(curveCount) +
                     ", M = " + std::to_string(evaluationsPerCurve));
        const ReferenceTessellation expected =
            referenceTessellation(grid.points, curveCount, evaluationsPerCurve);

        BezierPatch patch;
        patch.setControlGrid(grid.points);
        setCounts(patch, curveCount, evaluationsPerCurve);
        drawAndForgetCalls(patch);
        ASSERT_EQ(patch.triangleCount() * 9, expected.triangles.size());
        EXPECT_TRUE(sameBits(patch.triangles(), expected.triangles)) << "normals off";

        patch.toggleNormals();
        drawAndForgetCalls(patch);
        EXPECT_TRUE(sameBits(patch.triangles(), expected.triangles)) << "normals on";
        EXPECT_TRUE(sameBits(patch.normals(), expected.normals));
    }
};

TEST_F(FastRebuildTest, MatchesReferenceForEverySmallPairOfCounts) {
    constexpr std::uint32_t kLargestSmallCount = 24;
    for (const Grid& grid : kGrids) {
        for (std::uint32_t n = BezierPatch::kMinSamples; n <= kLargestSmallCount; ++n) {
            for (std::uint32_t m = BezierPatch::kMinSamples; m <= kLargestSmallCount; ++m) {
                expectMatchesReference(grid, n, m);
                if (HasFailure()) return;
            }
        }
    }
}

// The smallest counts that a large rebuild writes on two threads: an odd number of rows of cells,
// so that the halves differ, and an even one.
constexpr std::pair<std::uint32_t, std::uint32_t> kTwoThreadCounts[] = {{258, 257}, {257, 513}};
static_assert(triangleCountFor(kTwoThreadCounts[0].first, kTwoThreadCounts[0].second) >=
              kTwoThreadTriangleCount);
static_assert(triangleCountFor(kTwoThreadCounts[1].first, kTwoThreadCounts[1].second) >=
              kTwoThreadTriangleCount);

// Counts that a rebuild writes on the most threads, where the processors allow: ranges of 64 and
// 65 rows of cells.
constexpr std::pair<std::uint32_t, std::uint32_t> kMostThreadCounts{515, 517};
static_assert(rebuildThreadCount(triangleCountFor(kMostThreadCounts.first,
                                                  kMostThreadCounts.second),
                                 kMostRebuildThreads) == kMostRebuildThreads);

// Counts where the accumulated u or v ends off 1 (11, 13, 20), odd and power-of-two lengths
// around the vector widths, both extremes of the allowed range, and the rebuild on two threads and
// on the most.
TEST_F(FastRebuildTest, MatchesReferenceForLargeAndUnevenCounts) {
    const std::pair<std::uint32_t, std::uint32_t> kCounts[] = {
        {11, 13},
        {13, 11},
        {20, 20},
        {11, 20},
        {33, 31},
        {63, 65},
        {129, 127},
        {100, 100},
        {255, 257},
        {1024, 9},
        {9, 1024},
        {2, BezierPatch::kMaxSamples},
        {BezierPatch::kMaxSamples, 2},
        {BezierPatch::kMaxSamples, 3},
        {kTwoThreadCounts[0].first, kTwoThreadCounts[0].second},
        {kTwoThreadCounts[1].first, kTwoThreadCounts[1].second},
        kMostThreadCounts,
    };
    for (const Grid& grid : kGrids) {
        for (auto [n, m] : kCounts)
            expectMatchesReference(grid, n, m);
    }
}

// Each instruction set the rebuild can use, called directly: the patch itself only ever runs the
// fastest one this processor has, so the others would go untested here without this.
class EveryInstructionSet : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(EveryInstructionSet, MatchesReference) {
    if (!isAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the instruction set";
    const std::pair<std::uint32_t, std::uint32_t> kCounts[] = {
        {2, 2},   {3, 5},   {11, 13},   {13, 11},
        {20, 20}, {63, 65}, {255, 257}, {kTwoThreadCounts[0].first, kTwoThreadCounts[0].second}};
    for (const Grid& grid : kGrids) {
        const testing::ColumnCurves columns(grid.points);
        for (auto [n, m] : kCounts) {
            SCOPED_TRACE(std::string(grid.name) + " grid, N = " + std::to_string(n) +
                         ", M = " + std::to_string(m));
            const ReferenceTessellation expected = referenceTessellation(grid.points, n, m);
            const Tessellation actual = tessellate(columns.curves, n, m, true, GetParam());
            EXPECT_TRUE(sameBits(actual.triangles.get(), expected.triangles));
            EXPECT_TRUE(sameBits(actual.normals.get(), expected.normals));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, EveryInstructionSet,
                         ::testing::Values(InstructionSet::Baseline, InstructionSet::Avx2,
                                           InstructionSet::Avx512),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace velmora
