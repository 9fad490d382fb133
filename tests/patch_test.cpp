/*
 * Tests a BezierPatch from its fresh state to its teardown: when it rebuilds, what it prints,
 * which triangles it computes and which GL calls it sends. Most tests set the sample counts, draw
 * once, and then read the patch's arrays and the recorded calls side by side. Changing the
 * resolution marks the patch stale, while a new control grid on a built patch does not, and the
 * work itself waits for draw. The recorder outlives a single draw, so a test that compares frames
 * must clear it between them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "surface/bezier_patch.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/console.h"
#include "tests/support/gl_recorder.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

using testing::GlCall;
using testing::kPatchGeneratedMessage;
using testing::kTeardownMessage;
using testing::printedBy;
using testing::rebuildMessages;
using testing::recordedGlCalls;
using testing::SentVertex;
using testing::Submission;
using testing::submissionsIn;

// These tests rely on the shape of the scene's grid: the first column runs z = 30 u and the first
// row x = 12 v, both straight.
constexpr const Point3 (&kGrid)[16] = defaultGrid;

// Corners are read in the order they are stored, nine floats to a triangle, so the result also
// depends on the winding and on the order of the cells.
Point3 vertexOf(const BezierPatch& patch, std::size_t triangle, int corner) {
    const float* v = patch.triangles() + 9 * triangle + 3 * corner;
    return {v[0], v[1], v[2]};
}

// The tensor-product Bernstein form of the grid, independent of the patch's two-stage evaluation.
Point3 surfaceAt(double u, double v) {
    auto basis = [](double t, int i) {
        const double s = 1 - t;
        // The four cubic weights add up to 1 for any t; at t = 0 they are 1, 0, 0, 0, which is why
        // the surface passes through the corner control points.
        const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
        return w[i];
    };
    double x = 0, y = 0, z = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The row goes with u and the column with v, so kGrid[12] is the corner at u = 1, v =
            // 0 and kGrid[3] the one at u = 0, v = 1.
            const double w = basis(u, r) * basis(v, c);
            x += w * kGrid[4 * r + c].x;
            y += w * kGrid[4 * r + c].y;
            z += w * kGrid[4 * r + c].z;
        }
    }
    return {float(x), float(y), float(z)};
}

// For values that reach the same point by different arithmetic, such as the double evaluation
// above against the patch's floats.
void expectNear(Point3 actual, Point3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// For values that must be copies of one another or come from the same float arithmetic, where a
// tolerance would hide a difference.
void expectSame(Point3 actual, Point3 expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

std::string describe(const GlCall& call) {
    std::ostringstream text;
    text << "kind " << int(call.kind) << ", mode " << call.mode << ", values (" << call.value[0]
         << ", " << call.value[1] << ", " << call.value[2] << ")";
    return text.str();
}

// The whole call: its kind, its mode and all three values.
::testing::AssertionResult sameCall(const GlCall& actual, const GlCall& expected) {
    // The values are compared exactly, since a frame sent again from the cache has no arithmetic
    // in it that could round differently.
    const bool same = actual.kind == expected.kind && actual.mode == expected.mode &&
                      actual.value[0] == expected.value[0] &&
                      actual.value[1] == expected.value[1] && actual.value[2] == expected.value[2];
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(actual) << ", expected " << describe(expected);
}

class PatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        printedBy([&] { patch.setControlGrid(kGrid); });
        recordedGlCalls().clear();
    }

    // Sets the counts from the defaults of 10 x 10.
    void setCounts(int curves, int evaluations) {
        // The patch takes steps and not counts, so this is right only once on a fresh patch:
        // setCounts(4, 3) steps by -6 and -7. A second call would start from the wrong counts.
        patch.changeResolution(Curves, curves - 10);
        patch.changeResolution(Evaluations, evaluations - 10);
    }

    std::string drawAndCapture() {
        // The recorder is left as it is, so calls from several draws pile up unless the test
        // clears it.
        return printedBy([&] { patch.draw(); });
    }

    BezierPatch patch;
};

TEST(BezierPatch, StartsStaleAtTenByTenWithNormalsOff) {
    const BezierPatch patch;
    EXPECT_TRUE(patch.needsRebuild());
    EXPECT_FALSE(patch.normalsEnabled());
    EXPECT_EQ(patch.curveCount(), 10u);
    EXPECT_EQ(patch.evaluationsPerCurve(), 10u);
    EXPECT_EQ(patch.triangles(), nullptr);
    EXPECT_EQ(patch.normals(), nullptr);
}

TEST(BezierPatch, SetControlGridAnnouncesItselfAndKeepsThePatchStale) {
    BezierPatch patch;
    EXPECT_EQ(printedBy([&] { patch.setControlGrid(kGrid); }), kPatchGeneratedMessage);
    EXPECT_TRUE(patch.needsRebuild());
}

TEST(BezierPatch, TeardownAnnouncesItselfWhetherOrNotItWasBuilt) {
    // The patch lives and dies inside the lambda, so its destructor prints while the output is
    // still being captured.
    EXPECT_EQ(printedBy([] { BezierPatch unbuilt; }), kTeardownMessage);
    const std::string printed = printedBy([] {
        BezierPatch built;
        built.setControlGrid(kGrid);
        // With normals on, both arrays exist when the patch is torn down.
        built.toggleNormals();
        built.draw();
    });
    ASSERT_GE(printed.size(), kTeardownMessage.size());
    // The grid's announcement and the rebuild's messages come first in the captured text, so only
    // its end is compared.
    EXPECT_EQ(printed.substr(printed.size() - kTeardownMessage.size()), kTeardownMessage);
}

TEST_F(PatchTest, FirstDrawRebuildsAndReportsTheDefaultCount) {
    EXPECT_EQ(drawAndCapture(), rebuildMessages(162));
    EXPECT_FALSE(patch.needsRebuild());
    EXPECT_EQ(patch.triangleCount(), 162u);
}

TEST_F(PatchTest, SecondDrawReSendsTheCacheWithoutRebuilding) {
    drawAndCapture();
    const float* cached = patch.triangles();
    const std::vector<float> before(cached, cached + 9 * patch.triangleCount());
    const std::vector<GlCall> firstFrame = recordedGlCalls();
    recordedGlCalls().clear();
    // The recorder's own growth would count as an allocation during the frame, so its room is set
    // aside beforehand.
    recordedGlCalls().reserve(firstFrame.size());

    // A rebuild always allocates its sample and triangle arrays, so a frame that allocates
    // nothing evaluated no curve either.
    std::size_t allocations = 0;
    const std::string printed = printedBy([&] {
        // The count is taken inside the capture, around the draw alone, which leaves out whatever
        // printedBy allocates for itself.
        const std::size_t before = testing::allocationCount();
        patch.draw();
        allocations = testing::allocationCount() - before;
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(allocations, 0u);

    // The same address and the same values together show that the cache was neither replaced nor
    // rewritten.
    EXPECT_EQ(patch.triangles(), cached);
    EXPECT_EQ(std::vector<float>(cached, cached + before.size()), before);
    ASSERT_EQ(recordedGlCalls().size(), firstFrame.size());
    for (std::size_t i = 0; i < firstFrame.size(); ++i) {
        EXPECT_TRUE(sameCall(recordedGlCalls()[i], firstFrame[i])) << "call " << i;
    }
}

TEST_F(PatchTest, DrawSendsEveryTriangleInOneTriangleList) {
    // Unequal counts give 3 x 2 cells and so 12 triangles, few enough to compare corner by corner.
    setCounts(4, 3);
    drawAndCapture();
    const std::vector<Submission> sent = submissionsIn(recordedGlCalls());
    const std::size_t triangles = patch.triangleCount();
    ASSERT_EQ(triangles, 12u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    ASSERT_EQ(sent[0].vertices.size(), 3 * triangles);
    for (std::size_t k = 0; k < triangles; ++k) {
        for (int corner = 0; corner < 3; ++corner) {
            const SentVertex& vertex = sent[0].vertices[3 * k + corner];
            expectSame(vertex.position, vertexOf(patch, k, corner));
            EXPECT_FALSE(vertex.normal) << "triangle " << k << ", corner " << corner;
        }
    }
}

struct CountCase {
    int curves, evaluations, triangles;
};

std::ostream& operator<<(std::ostream& out, const CountCase& c) {
    return out << c.curves << " x " << c.evaluations;
}

// The fixture's base is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TriangleCount : public PatchTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TriangleCount, IsTwiceTheCellsAndIsWhatIsPrintedAndSent) {
    const CountCase c = GetParam();
    setCounts(c.curves, c.evaluations);
    // The count is checked in three places, the printed messages, the patch's own count and the
    // vertices sent, since each could go wrong alone.
    EXPECT_EQ(drawAndCapture(), rebuildMessages(c.triangles));
    EXPECT_EQ(patch.triangleCount(), std::size_t(c.triangles));
    const std::vector<Submission> sent = submissionsIn(recordedGlCalls());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].vertices.size(), 3u * c.triangles);
}

// The count is 2 (N - 1)(M - 1): 3 x 7 gives 2 * 2 * 6 = 24 and 50 x 20 gives 2 * 49 * 19 = 1862.
// The pairs 2 x 10 and 10 x 2 must agree.
INSTANTIATE_TEST_SUITE_P(Counts, TriangleCount,
                         ::testing::Values(CountCase{10, 10, 162}, CountCase{11, 10, 180},
                                           CountCase{11, 11, 200}, CountCase{2, 2, 2},
                                           CountCase{2, 10, 18}, CountCase{10, 2, 18},
                                           CountCase{3, 7, 24}, CountCase{50, 20, 1862}));

// A mesh larger than a slice of 2^17 triangles goes in slices of that many, in order, with a
// question between two: together they send what one call would, every triangle once.
struct SliceCase {
    int curves, evaluations;
    bool normals;
    // The triangles in each slice, in the order sent; their sum is the whole mesh.
    std::vector<std::size_t> sliceTriangles;
};

std::ostream& operator<<(std::ostream& out, const SliceCase& c) {
    return out << c.curves << " x " << c.evaluations << (c.normals ? ", lit" : "");
}

class DrawSlices : public PatchTest, public ::testing::WithParamInterface<SliceCase> {
  protected:
    void SetUp() override {
        PatchTest::SetUp();
        // The counts and the lighting are set before anything is drawn, so the first draw of each
        // test builds the mesh of its case.
        setCounts(GetParam().curves, GetParam().evaluations);
        if (GetParam().normals) patch.toggleNormals();
    }

    // The vertices sent, with their normals, are the arrays' from `first` on, in order.
    void expectSentFrom(const Submission& sent, std::size_t firstTriangle) {
        for (std::size_t v = 0; v < sent.vertices.size(); ++v) {
            // A slice starts at a whole triangle, so its vertex v is vertex 3 * firstTriangle + v
            // of the arrays. In a second slice, vertex 0 is 3 * 131072 = 393216.
            const std::size_t vertex = 3 * firstTriangle + v;
            const SentVertex& got = sent.vertices[v];
            const float* position = patch.triangles() + 3 * vertex;
            // One assertion covers the three coordinates and stops at the first wrong vertex,
            // since a large mesh could otherwise report hundreds of thousands of failures.
            ASSERT_TRUE(got.position.x == position[0] && got.position.y == position[1] &&
                        got.position.z == position[2])
                << "vertex " << vertex;
            ASSERT_EQ(got.normal.has_value(), GetParam().normals) << "vertex " << vertex;
            if (!got.normal) continue;
            const float* normal = patch.normals() + 3 * vertex;
            ASSERT_TRUE(got.normal->x == normal[0] && got.normal->y == normal[1] &&
                        got.normal->z == normal[2])
                << "vertex " << vertex;
        }
    }
};

TEST_P(DrawSlices, CoverTheMeshInOrderAskingBetweenTwo) {
    const SliceCase& c = GetParam();
    int questions = 0;
    bool whole = false;
    // The comma counts the question and then answers no, so the draw runs to its end.
    printedBy([&] { whole = patch.draw([&] { return ++questions, false; }); });
    EXPECT_TRUE(whole);
    // Questions come only between slices: three slices ask two, and a mesh of one slice asks none.
    EXPECT_EQ(questions, int(c.sliceTriangles.size()) - 1);
    const std::vector<Submission> sent = submissionsIn(recordedGlCalls());
    ASSERT_EQ(sent.size(), c.sliceTriangles.size());
    std::size_t first = 0;
    for (std::size_t k = 0; k < sent.size(); ++k) {
        SCOPED_TRACE("slice " + std::to_string(k));
        EXPECT_EQ(sent[k].mode, static_cast<GLenum>(GL_TRIANGLES));
        ASSERT_EQ(sent[k].vertices.size(), 3 * c.sliceTriangles[k]);
        expectSentFrom(sent[k], first);
        first += c.sliceTriangles[k];
    }
    // The slices checked above were contiguous, so reaching the full count shows that no triangle
    // is left over.
    EXPECT_EQ(first, patch.triangleCount());

    // Without a question to ask, the same calls.
    const std::vector<GlCall> asking = recordedGlCalls();
    recordedGlCalls().clear();
    EXPECT_TRUE(patch.draw());
    ASSERT_EQ(recordedGlCalls().size(), asking.size());
    for (std::size_t i = 0; i < asking.size(); ++i) {
        ASSERT_TRUE(sameCall(recordedGlCalls()[i], asking[i])) << "call " << i;
    }
}

// At the first yes the rest of the frame is not sent; the mesh stays built, and the next draw
// sends it all again without a rebuild.
TEST_P(DrawSlices, StopAtTheFirstYes) {
    const SliceCase& c = GetParam();
    // The mesh is built before the loop, so that the draws below, which must print nothing, have
    // no rebuild to report.
    drawAndCapture();
    // A mesh of one slice asks nothing and skips this loop; for it only the full draw at the end
    // is checked.
    for (std::size_t yesAt = 1; yesAt < c.sliceTriangles.size(); ++yesAt) {
        SCOPED_TRACE("yes at question " + std::to_string(yesAt));
        recordedGlCalls().clear();
        std::size_t questions = 0;
        bool whole = true;
        // The answer is yes at exactly one question. On the 400 x 400 mesh with yesAt = 2, two
        // slices of 131072 triangles go out and the last 56258 do not.
        EXPECT_EQ(printedBy([&] { whole = patch.draw([&] { return ++questions == yesAt; }); }), "");
        EXPECT_FALSE(whole);
        EXPECT_EQ(questions, yesAt);
        const std::vector<Submission> sent = submissionsIn(recordedGlCalls());
        ASSERT_EQ(sent.size(), yesAt);
        std::size_t first = 0;
        for (std::size_t k = 0; k < sent.size(); ++k) {
            ASSERT_EQ(sent[k].vertices.size(), 3 * c.sliceTriangles[k]);
            expectSentFrom(sent[k], first);
            first += c.sliceTriangles[k];
        }
        EXPECT_FALSE(patch.needsRebuild());
    }
    recordedGlCalls().clear();
    EXPECT_EQ(printedBy([&] { EXPECT_TRUE(patch.draw([] { return false; })); }), "");
    EXPECT_EQ(submissionsIn(recordedGlCalls()).size(), c.sliceTriangles.size());
}

// The sizes lie around the slice limit: 257 x 257 gives 2 * 256 * 256 = 131072, exactly one slice,
// and must not be followed by an empty one. One more curve adds 2 * 256 = 512 triangles, which
// become a second slice, and 257 x 513 fills two slices exactly.
INSTANTIATE_TEST_SUITE_P(Meshes, DrawSlices,
                         ::testing::Values(SliceCase{2, 2, false, {2}},
                                           SliceCase{10, 10, true, {162}},
                                           SliceCase{2048, 2, false, {4094}},
                                           SliceCase{257, 257, false, {131072}},
                                           SliceCase{258, 257, true, {131072, 512}},
                                           SliceCase{257, 513, false, {131072, 131072}},
                                           SliceCase{400, 400, true, {131072, 131072, 56258}}));

TEST_F(PatchTest, TwoByTwoSamplesAreTheCornerControlPoints) {
    setCounts(2, 2);
    drawAndCapture();
    ASSERT_EQ(patch.triangleCount(), 2u);
    // Indices 0, 12, 15 and 3 are the grid's corners in the order (u, v) = (0, 0), (1, 0), (1, 1),
    // (0, 1), so the two triangles share the diagonal from 0 to 15.
    const Point3 expected[2][3] = {{kGrid[0], kGrid[12], kGrid[15]},
                                   {kGrid[15], kGrid[3], kGrid[0]}};
    for (int k = 0; k < 2; ++k) {
        for (int corner = 0; corner < 3; ++corner) {
            expectNear(vertexOf(patch, k, corner), expected[k][corner], 1e-5f);
        }
    }
}

// Cell (i, j) holds triangles (S(i,j), S(i+1,j), S(i+1,j+1)) and (S(i+1,j+1), S(i,j+1), S(i,j)),
// where S is the surface sampled at u = i / (N - 1) down the columns and v = j / (M - 1) along
// the rows.
TEST_F(PatchTest, TrianglesRunCellByCellOverTheSurface) {
    // The two counts differ so that a mesh with rows and columns swapped, or with the wrong row
    // length, cannot pass.
    constexpr int kCurves = 5, kEvaluations = 4;
    setCounts(kCurves, kEvaluations);
    drawAndCapture();
    auto sample = [](int i, int j) {
        return surfaceAt(double(i) / (kCurves - 1), double(j) / (kEvaluations - 1));
    };
    std::size_t k = 0;
    for (int i = 0; i + 1 < kCurves; ++i) {
        // The triangle index runs on across rows, two for each cell, which checks the order of the
        // cells along with their corners.
        for (int j = 0; j + 1 < kEvaluations; ++j, k += 2) {
            SCOPED_TRACE("cell " + std::to_string(i) + ", " + std::to_string(j));
            expectNear(vertexOf(patch, k, 0), sample(i, j), 1e-4f);
            expectNear(vertexOf(patch, k, 1), sample(i + 1, j), 1e-4f);
            expectNear(vertexOf(patch, k, 2), sample(i + 1, j + 1), 1e-4f);
            // The second triangle reuses the very same samples.
            expectSame(vertexOf(patch, k + 1, 0), vertexOf(patch, k, 2));
            expectNear(vertexOf(patch, k + 1, 1), sample(i, j + 1), 1e-4f);
            expectSame(vertexOf(patch, k + 1, 2), vertexOf(patch, k, 0));
        }
    }
}

// u and v advance by adding a float step, so the last row or column lies at the accumulated sum.
struct AccumulationCase {
    int count;
    // Held as a double, but each value used is exactly representable as a float, so the conversion
    // in the tests loses nothing.
    double lastParameter;
};

std::ostream& operator<<(std::ostream& out, const AccumulationCase& c) {
    return out << "count " << c.count;
}

class ParameterAccumulation : public PatchTest,
                              public ::testing::WithParamInterface<AccumulationCase> {};

TEST_P(ParameterAccumulation, LastRowLiesAtTheAccumulatedU) {
    const AccumulationCase c = GetParam();
    // With two evaluations a curve, a row has a single cell, so the last row starts at triangle 2
    // * (count - 2), which is 18 for a count of 11.
    setCounts(c.count, 2);
    drawAndCapture();
    BezierCurve firstColumn;  // z(u) = 30 u
    firstColumn.setPoints(kGrid[0], kGrid[4], kGrid[8], kGrid[12]);
    // The expected point goes through the same curve evaluation as the patch's samples, which is
    // what allows an exact comparison.
    const Point3 expected = firstColumn.pointAt(float(c.lastParameter));
    // S(N - 1, 0) is the second corner of the first triangle of the last row of cells.
    expectSame(vertexOf(patch, 2 * (c.count - 2), 1), expected);
    // Shows that the case can tell the two apart: if a parameter one float step off 1 gave the
    // same z as 1 itself, the exact match above would prove nothing.
    if (c.lastParameter != 1) {
        EXPECT_NE(expected.z, firstColumn.pointAt(1).z);
    }
}

TEST_P(ParameterAccumulation, LastColumnLiesAtTheAccumulatedV) {
    const AccumulationCase c = GetParam();
    // With two curves there is one row of cells, so the last cell's second triangle is 2 * (count
    // - 2) + 1, which is 23 for a count of 13.
    setCounts(2, c.count);
    drawAndCapture();
    BezierCurve firstRow;  // x(v) = 12 v, and the cross curve at u = 0 is the first row
    firstRow.setPoints(kGrid[0], kGrid[1], kGrid[2], kGrid[3]);
    const Point3 expected = firstRow.pointAt(float(c.lastParameter));
    // S(0, M - 1) is the second corner of the second triangle of the last cell of the first row.
    expectSame(vertexOf(patch, 2 * (c.count - 2) + 1, 1), expected);
    if (c.lastParameter != 1) {
        EXPECT_NE(expected.x, firstRow.pointAt(1).x);
    }
}

// Nine float steps of 1/9 add up to exactly 1, but ten steps of 1/10 end one float above it, and
// counts of 13 and 20 end below it. Replacing the running sum by i / (N - 1) would fail these
// cases.
INSTANTIATE_TEST_SUITE_P(Counts, ParameterAccumulation,
                         ::testing::Values(AccumulationCase{2, 1.0}, AccumulationCase{10, 1.0},
                                           AccumulationCase{11, 1 + std::ldexp(1.0, -23)},
                                           AccumulationCase{13, 1 - std::ldexp(1.0, -23)},
                                           AccumulationCase{20, 1 - 3 * std::ldexp(1.0, -24)}));

struct StepCase {
    const char* name;
    int axis, delta;
    std::uint32_t curves, evaluations;
    // False only for an axis that names neither count; a step that leaves the count as it was
    // still marks the patch stale.
    bool marksStale;
};

std::ostream& operator<<(std::ostream& out, const StepCase& c) {
    return out << "axis " << c.axis << ", step " << c.delta;
}

class ResolutionStep : public PatchTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ResolutionStep, ClampsToTheRangeAndMarksStale) {
    const StepCase c = GetParam();
    // A fresh patch is stale from the start, so without this draw the cases that expect no mark
    // would fail and the others would prove nothing.
    drawAndCapture();
    patch.changeResolution(c.axis, c.delta);
    EXPECT_EQ(patch.curveCount(), c.curves);
    EXPECT_EQ(patch.evaluationsPerCurve(), c.evaluations);
    EXPECT_EQ(patch.needsRebuild(), c.marksStale);
}

// The steps start from 10. A step of -11 would reach -1, which must be held at 2 and not wrap
// round as an unsigned count, and 10 + INT_MAX does not fit in an int, so the sum must not be
// formed in one. A step of 2038 lands exactly on the cap of 2048.
INSTANTIATE_TEST_SUITE_P(
    Steps, ResolutionStep,
    ::testing::Values(StepCase{"OneMoreCurve", Curves, 1, 11, 10, true},
                      StepCase{"OneFewerEvaluation", Evaluations, -1, 10, 9, true},
                      StepCase{"ZeroStepStillRebuilds", Curves, 0, 10, 10, true},
                      StepCase{"ToTheFloor", Curves, -8, 2, 10, true},
                      StepCase{"BelowTheFloor", Evaluations, -9, 10, 2, true},
                      StepCase{"BelowZero", Curves, -11, 2, 10, true},
                      StepCase{"MostNegativeStep", Evaluations, INT_MIN, 10, 2, true},
                      StepCase{"ToTheCap", Curves, 2038, 2048, 10, true},
                      StepCase{"BeyondTheCap", Evaluations, INT_MAX, 10, 2048, true},
                      StepCase{"AxisZero", 0, 1, 10, 10, false},
                      StepCase{"AxisThree", 3, 1, 10, 10, false},
                      StepCase{"NegativeAxis", -1, -1, 10, 10, false}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(PatchTest, AStepHeldAtTheFloorStillRebuildsAtTheSameCount) {
    setCounts(2, 10);
    EXPECT_EQ(drawAndCapture(), rebuildMessages(18));
    patch.changeResolution(Curves, -1);
    EXPECT_EQ(patch.curveCount(), 2u);
    // The count is held at 2, so the mesh is the same 2 * 1 * 9 = 18 triangles, but the messages
    // are printed again.
    EXPECT_EQ(drawAndCapture(), rebuildMessages(18));
}

TEST_F(PatchTest, AStepOnAnUnknownAxisLeavesTheNextFrameSilent) {
    drawAndCapture();
    patch.changeResolution(3, 1);
    EXPECT_EQ(drawAndCapture(), "");
}

TEST_F(PatchTest, CappedCountStillFillsTheWholeArray) {
    // The step of 4990 is held at the cap of 2048 curves, which leaves 2047 cells of two
    // triangles.
    setCounts(5000, 2);
    EXPECT_EQ(drawAndCapture(), rebuildMessages(2 * 2047));
    // The far corner is the last control point, so the whole array was written.
    expectNear(vertexOf(patch, patch.triangleCount() - 2, 2), kGrid[15], 1e-2f);
}

TEST_F(PatchTest, NewControlGridWaitsForTheNextRebuild) {
    drawAndCapture();
    const Point3 oldCorner = vertexOf(patch, 0, 0);
    Point3 moved[16];
    // Only x is shifted, and by far more than any tolerance here, so the old and the new grid
    // cannot be confused.
    for (int i = 0; i < 16; ++i)
        moved[i] = {kGrid[i].x + 100, kGrid[i].y, kGrid[i].z};

    printedBy([&] { patch.setControlGrid(moved); });
    // The patch is already built, so the new points are stored without marking it stale, and the
    // next frame still shows the old surface.
    EXPECT_FALSE(patch.needsRebuild());
    EXPECT_EQ(drawAndCapture(), "");
    expectSame(vertexOf(patch, 0, 0), oldCorner);

    // A step of zero changes no count but marks the patch stale, which is what brings the new grid
    // into the mesh.
    patch.changeResolution(Curves, 0);
    drawAndCapture();
    expectNear(vertexOf(patch, 0, 0), moved[0], 1e-5f);
}

}  // namespace
}  // namespace velmora
