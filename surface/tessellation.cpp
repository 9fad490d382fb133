#include "surface/tessellation.h"

#include <vector>

#include "surface/float_array.h"
#include "surface/triangle_normal.h"

namespace velmora {

namespace {

void storePoint(float* out, Point3 p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

Point3 loadPoint(const float* in) {
    return {in[0], in[1], in[2]};
}

}  // namespace

Tessellation tessellate(const BezierCurve (&columnCurves)[4], std::uint32_t curveCount,
                        std::uint32_t evaluationsPerCurve, bool withNormals) {
    const std::uint32_t n = curveCount, m = evaluationsPerCurve;
    std::vector<Point3> samples(std::size_t{n} * m);
    auto sample = [&](std::size_t i, std::size_t j) { return samples[i * m + j]; };

    // u and v advance by repeated float addition, so the last row and column are evaluated at
    // the accumulated sum, which may miss 1 by a rounding.
    const float du = 1.0f / static_cast<float>(n - 1);
    const float dv = 1.0f / static_cast<float>(m - 1);
    BezierCurve cross;
    float u = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross.setPoints(columnCurves[0].pointAt(u), columnCurves[1].pointAt(u),
                        columnCurves[2].pointAt(u), columnCurves[3].pointAt(u));
        float v = 0;
        for (std::size_t j = 0; j < m; ++j) {
            samples[i * m + j] = cross.pointAt(v);
            v += dv;
        }
        u += du;
    }

    const std::size_t count = triangleCountFor(n, m);
    Tessellation result;
    result.triangles = uninitializedFloats(9 * count);
    float* out = result.triangles.get();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j + 1 < m; ++j) {
            // Both triangles of a cell share one winding in the (i, j) grid.
            const Point3 cell[6] = {sample(i, j),         sample(i + 1, j), sample(i + 1, j + 1),
                                    sample(i + 1, j + 1), sample(i, j + 1), sample(i, j)};
            for (Point3 p : cell) {
                storePoint(out, p);
                out += 3;
            }
        }
    }

    if (withNormals) {
        result.normals = uninitializedFloats(3 * count);
        const float* vertex = result.triangles.get();
        for (std::size_t k = 0; k < count; ++k, vertex += 9) {
            storePoint(
                result.normals.get() + 3 * k,
                triangleNormal(loadPoint(vertex), loadPoint(vertex + 3), loadPoint(vertex + 6)));
        }
    }
    return result;
}

}  // namespace velmora
