/*
 * Evaluates the patch on a grid of points, splits each cell of the grid into two triangles and
 * gives each triangle one flat normal. For each u the four column curves yield the control points
 * of a cross curve, which is then evaluated along v. The normals are computed from the finished
 * triangle floats, so they come last.
 */
#include "tests/support/reference_tessellation.h"

#include "geometry/bezier_curve.h"
#include "surface/triangle_normal.h"
#include "tests/support/column_curves.h"

namespace velmora::testing {

ReferenceTessellation referenceTessellation(const Point3 grid[16], std::uint32_t curveCount,
                                            std::uint32_t evaluationsPerCurve) {
    const ColumnCurves columns(grid);

    const std::uint32_t n = curveCount, m = evaluationsPerCurve;
    std::vector<Point3> samples(std::size_t{n} * m);
    auto sample = [&](std::size_t i, std::size_t j) { return samples[i * m + j]; };

    const float du = 1.0f / static_cast<float>(n - 1);
    const float dv = 1.0f / static_cast<float>(m - 1);
    BezierCurve cross;
    float u = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross.setPoints(columns.curves[0].pointAt(u), columns.curves[1].pointAt(u),
                        columns.curves[2].pointAt(u), columns.curves[3].pointAt(u));
        float v = 0;
        for (std::size_t j = 0; j < m; ++j) {
            samples[i * m + j] = cross.pointAt(v);
            // The parameter grows by repeated addition, so rounding adds up and the last value may
            // miss 1 slightly; j * dv could give other bits.
            v += dv;
        }
        u += du;
    }

    ReferenceTessellation result;
    // Adding 1 to i, rather than taking 1 from n, keeps a count of 0 from wrapping round. With n =
    // 3 and m = 4 there are 6 cells, 12 triangles and 108 floats.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j + 1 < m; ++j) {
            const Point3 cell[6] = {sample(i, j),         sample(i + 1, j), sample(i + 1, j + 1),
                                    sample(i + 1, j + 1), sample(i, j + 1), sample(i, j)};
            for (Point3 p : cell)
                result.triangles.insert(result.triangles.end(), {p.x, p.y, p.z});
        }
    }

    const std::vector<float>& t = result.triangles;
    for (std::size_t k = 0; k + 9 <= t.size(); k += 9) {
        const Point3 normal =
            triangleNormal({t[k], t[k + 1], t[k + 2]}, {t[k + 3], t[k + 4], t[k + 5]},
                           {t[k + 6], t[k + 7], t[k + 8]});
        for (int corner = 0; corner < 3; ++corner)
            result.normals.insert(result.normals.end(), {normal.x, normal.y, normal.z});
    }
    return result;
}

}  // namespace velmora::testing
