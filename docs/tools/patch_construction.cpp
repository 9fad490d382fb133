// Prints how the scene's patch is made, for docs/tools/patch_construction.py to draw: the
// control grid, the four column curves, a few cross curves with the points that define one of
// them, and the triangles of the first frame. Every point comes from the program's own curves
// and tessellation.
//
// Lines, in world units:
//   control <row> <column> x y z
//   column <c> x y z              a point of column curve c
//   cross <u> x y z               a point of the cross curve at u
//   defining <u> x y z            the four column curves at u: the control points of its cross
//   curve triangle x0 y0 z0 x1 y1 z1 x2 y2 z2
#include <cstdio>

#include "geometry/bezier_curve.h"
#include "surface/tessellation.h"
#include "viewer/scene.h"

namespace {

using velmora::BezierCurve;
using velmora::Point3;

constexpr int kPointsPerCurve = 64;
constexpr float kCrossCurveUs[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kDefiningU = 0.5f;
// The counts of the first frame.
constexpr unsigned kCurveCount = 10;
constexpr unsigned kEvaluationsPerCurve = 10;

void printPoint(const char* kind, double label, Point3 p) {
    std::printf("%s %g %.9g %.9g %.9g\n", kind, label, p.x, p.y, p.z);
}

void printCurve(const char* kind, double label, const BezierCurve& curve) {
    for (int k = 0; k < kPointsPerCurve; ++k) {
        printPoint(kind, label, curve.pointAt(static_cast<float>(k) / (kPointsPerCurve - 1)));
    }
}

BezierCurve crossCurveAt(const BezierCurve (&columns)[4], float u) {
    BezierCurve cross;
    cross.setPoints(columns[0].pointAt(u), columns[1].pointAt(u), columns[2].pointAt(u),
                    columns[3].pointAt(u));
    return cross;
}

}  // namespace

int main() {
    const Point3* grid = velmora::defaultGrid;
    BezierCurve columns[4];
    for (int c = 0; c < 4; ++c) {
        columns[c].setPoints(grid[c], grid[c + 4], grid[c + 8], grid[c + 12]);
    }

    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const Point3 p = grid[4 * r + c];
            std::printf("control %d %d %.9g %.9g %.9g\n", r, c, p.x, p.y, p.z);
        }
    }
    for (int c = 0; c < 4; ++c) {
        printCurve("column", c, columns[c]);
    }
    for (float u : kCrossCurveUs) {
        printCurve("cross", u, crossCurveAt(columns, u));
    }
    for (const BezierCurve& column : columns) {
        printPoint("defining", kDefiningU, column.pointAt(kDefiningU));
    }

    const velmora::Tessellation mesh =
        velmora::tessellate(columns, kCurveCount, kEvaluationsPerCurve, false);
    const std::size_t triangles = velmora::triangleCountFor(kCurveCount, kEvaluationsPerCurve);
    for (std::size_t t = 0; t < triangles; ++t) {
        std::printf("triangle");
        for (int k = 0; k < 9; ++k) {
            std::printf(" %.9g", mesh.triangles[9 * t + k]);
        }
        std::printf("\n");
    }
    return 0;
}
