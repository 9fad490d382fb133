/*
 * Checks triangleNormal on hand-made triangles, then the normals that a BezierPatch computes,
 * keeps and sends to GL. The patch tests load the scene's grid, toggle normals and draw; the draw
 * rebuilds the arrays, which are then compared with normals recomputed in double and with the
 * recorded GL calls. Toggling only marks the patch stale, so the arrays must not be read for the
 * new setting before the next draw. The GL recorder is shared by the whole program and is cleared
 * before each captured draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "surface/bezier_patch.h"
#include "surface/triangle_normal.h"
#include "tests/support/console.h"
#include "tests/support/gl_recorder.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

using testing::GlCall;
using testing::printedBy;
using testing::rebuildMessages;
using testing::recordedGlCalls;
using testing::SentVertex;
using testing::Submission;
using testing::submissionsIn;

// These tests rely on the shape of the scene's grid: the first column runs z = 30 u and the first
// row x = 12 v, both straight.
constexpr const Point3 (&kGrid)[16] = defaultGrid;

double dot(Point3 a, Point3 b) {
    // Widening each factor first keeps the products of two floats exact, so the tolerances below
    // measure the patch's rounding and not the test's.
    return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}
double length(Point3 a) {
    return std::sqrt(dot(a, a));
}

struct NormalCase {
    const char* name;
    Point3 v0, v1, v2, normal;
};

std::ostream& operator<<(std::ostream& out, const NormalCase& c) {
    return out << c.name;
}

class TriangleNormal : public ::testing::TestWithParam<NormalCase> {};

TEST_P(TriangleNormal, IsTheUnitNormalOfTheWinding) {
    const NormalCase c = GetParam();
    const Point3 n = triangleNormal(c.v0, c.v1, c.v2);
    EXPECT_FLOAT_EQ(n.x, c.normal.x);
    EXPECT_FLOAT_EQ(n.y, c.normal.y);
    EXPECT_FLOAT_EQ(n.z, c.normal.z);
}

// The tilted case has edges (1, 0, 0) and (0, 1, 1), whose cross product (0, -1, 1) has length
// sqrt(2), which leaves components of sqrt(0.5) in size.
const float kRootHalf = std::sqrt(0.5f);

// The extreme sizes guard the normalization. In the huge case the cross product is 1e36, which a
// float holds, but its square of 1e72 is far beyond float's range of about 3.4e38. In the tiny
// case the edges are only eight float steps long.
INSTANTIATE_TEST_SUITE_P(
    Triangles, TriangleNormal,
    ::testing::Values(
        NormalCase{"CounterClockwiseInXY", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        NormalCase{"ClockwiseInXY", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        NormalCase{"InYZ", {0, 0, 0}, {0, 3, 0}, {0, 0, 5}, {1, 0, 0}},
        NormalCase{"Tilted", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, -kRootHalf, kRootHalf}},
        NormalCase{"Tiny", {1, 1, 1}, {1 + 1e-6f, 1, 1}, {1, 1 + 1e-6f, 1}, {0, 0, 1}},
        NormalCase{"Huge", {0, 0, 0}, {0, 0, 1e18f}, {1e18f, 0, 0}, {0, 1, 0}},
        // No area, no orientation: a finite zero rather than the NaNs of 0 / 0.
        NormalCase{"CoincidentCorners", {2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {0, 0, 0}},
        NormalCase{"CollinearCorners", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return info.param.name; });

class PatchNormals : public ::testing::Test {
  protected:
    void SetUp() override {
        // The grid has to be in place before the first draw; its announcement is captured here to
        // keep it out of the tests' own output.
        printedBy([&] { patch.setControlGrid(kGrid); });
        recordedGlCalls().clear();
    }

    std::string drawAndCapture() {
        recordedGlCalls().clear();
        return printedBy([&] { patch.draw(); });
    }

    Point3 vertex(std::size_t triangle, int corner) const {
        // A triangle takes nine floats, three for each corner, so corner 1 of triangle 2 starts at
        // float 21.
        const float* v = patch.triangles() + 9 * triangle + 3 * corner;
        return {v[0], v[1], v[2]};
    }

    // As held for the triangle's first vertex; the test of what is sent checks the other two.
    Point3 normal(std::size_t triangle) const {
        const float* n = patch.normals() + 9 * triangle;
        return {n[0], n[1], n[2]};
    }

    // The normal of the triangle's corners as they are now, in double.
    Point3 expectedNormal(std::size_t triangle) const {
        // The order of the corners sets the sign: (b - a) x (c - a), the same winding rule as the
        // hand-made triangles use.
        const Point3 a = vertex(triangle, 0), b = vertex(triangle, 1), c = vertex(triangle, 2);
        const double e1[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
        const double e2[3] = {double{c.x} - a.x, double{c.y} - a.y, double{c.z} - a.z};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area would divide 0 by 0 here, and the NaN would fail the comparison,
        // so this suits only meshes whose triangles all have area.
        return {float(n[0] / len), float(n[1] / len), float(n[2] / len)};
    }

    void expectNormalsMatchTriangles() const {
        for (std::size_t k = 0; k < patch.triangleCount(); ++k) {
            const Point3 n = normal(k), e = expectedNormal(k);
            ASSERT_NEAR(n.x, e.x, 1e-5) << "triangle " << k;
            ASSERT_NEAR(n.y, e.y, 1e-5) << "triangle " << k;
            ASSERT_NEAR(n.z, e.z, 1e-5) << "triangle " << k;
        }
    }

    BezierPatch patch;
};

// The default 10 x 10 samples make 9 x 9 cells of two triangles each, 162 in all.
const std::string kRebuild162 = rebuildMessages(162);

TEST_F(PatchNormals, ToggleFlipsTheSettingAndAlwaysMarksStale) {
    // A new patch is stale already, so it is drawn once first; otherwise the checks after the
    // toggle would pass without the toggle doing anything.
    drawAndCapture();
    patch.toggleNormals();
    EXPECT_TRUE(patch.normalsEnabled());
    EXPECT_TRUE(patch.needsRebuild());
    EXPECT_EQ(drawAndCapture(), kRebuild162);

    patch.toggleNormals();
    EXPECT_FALSE(patch.normalsEnabled());
    EXPECT_TRUE(patch.needsRebuild());
    EXPECT_EQ(drawAndCapture(), kRebuild162);
}

TEST_F(PatchNormals, AreUnitNormalsOfTheirTriangles) {
    patch.toggleNormals();
    drawAndCapture();
    ASSERT_NE(patch.normals(), nullptr);
    for (std::size_t k = 0; k < patch.triangleCount(); ++k) {
        EXPECT_NEAR(length(normal(k)), 1.0, 1e-6) << "triangle " << k;
    }
    expectNormalsMatchTriangles();
}

TEST_F(PatchNormals, AllPointToOneSideOfTheSurface) {
    patch.toggleNormals();
    drawAndCapture();
    // The side of (S(i+1, j) - S(i, j)) x (S(i+1, j+1) - S(i, j)), the first triangle of a cell.
    constexpr int kEvaluations = 10;
    // Cells are numbered along the rows, nine to a row, and cell c owns triangles 2c and 2c + 1.
    for (std::size_t cell = 0; 2 * cell < patch.triangleCount(); ++cell) {
        const std::size_t k = 2 * cell;
        EXPECT_GT(dot(normal(k), normal(k + 1)), 0) << "cell " << cell;
        // The last cell of a row has no neighbour to its right: for cell 8, (8 + 1) % 9 is 0, and
        // triangle k + 2 would belong to the start of the next row.
        if ((cell + 1) % (kEvaluations - 1) != 0) {
            EXPECT_GT(dot(normal(k), normal(k + 2)), 0) << "cells " << cell << ", " << cell + 1;
        }
        // The cell below lies nine cells, or 18 triangles, further on. For cell 72, the first of
        // the last row, that gives 144 + 18 = 162, which is past the end.
        if (k + 2 * (kEvaluations - 1) < patch.triangleCount()) {
            EXPECT_GT(dot(normal(k), normal(k + 2 * (kEvaluations - 1))), 0)
                << "cell " << cell << " and the one below";
        }
    }
}

// Flat shading: every vertex of a triangle is lit with that triangle's own normal.
TEST_F(PatchNormals, GoWithEachVertexOfTheirTriangleWhenOn) {
    patch.toggleNormals();
    drawAndCapture();
    const std::vector<Submission> sent = submissionsIn(recordedGlCalls());
    const std::size_t triangles = patch.triangleCount();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].vertices.size(), 3 * triangles);
    for (std::size_t k = 0; k < triangles; ++k) {
        for (int corner = 0; corner < 3; ++corner) {
            const SentVertex& v = sent[0].vertices[3 * k + corner];
            SCOPED_TRACE("triangle " + std::to_string(k) + ", corner " + std::to_string(corner));
            EXPECT_EQ(v.position, vertex(k, corner));
            ASSERT_TRUE(v.normal);
            EXPECT_EQ(*v.normal, normal(k));
        }
    }
}

TEST_F(PatchNormals, AreNotSentWhenOff) {
    drawAndCapture();
    for (const GlCall& call : recordedGlCalls())
        EXPECT_NE(call.kind, GlCall::Kind::Normal);
}

TEST_F(PatchNormals, StayUntouchedWhileOffAndAreReplacedWhenBackOn) {
    patch.toggleNormals();
    drawAndCapture();
    // The address is kept along with a copy of the values, so that both a reallocation and an
    // overwrite would show.
    const float* kept = patch.normals();
    const std::vector<float> before(kept, kept + 9 * patch.triangleCount());

    patch.toggleNormals();
    patch.changeResolution(Curves, +1);
    // Eleven curves of ten samples make 10 x 9 cells, so 180 triangles are rebuilt while the
    // normals still describe the old 162.
    EXPECT_EQ(drawAndCapture(), rebuildMessages(180));
    EXPECT_EQ(patch.normals(), kept);
    EXPECT_EQ(std::vector<float>(kept, kept + before.size()), before);

    patch.toggleNormals();
    drawAndCapture();
    // The kept pointer is not read from here on, since the larger mesh needs more room for its
    // normals than the old array was filled with.
    EXPECT_EQ(patch.triangleCount(), 180u);
    expectNormalsMatchTriangles();
}

}  // namespace
}  // namespace velmora
