#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point3.h"

namespace velmora::testing {

// The patch's triangles and normals as the tessellation algorithm defines them, step by step
// and without regard to speed: the yardstick for the patch's own, faster rebuild.
struct ReferenceTessellation {
    std::vector<float> triangles;  // nine floats a triangle
    std::vector<float> normals;    // a triangle's normal once for each of its vertices
};

// N = curveCount cross curves with M = evaluationsPerCurve evaluations each, of the patch with
// the control grid given (element 4 * row + column).
ReferenceTessellation referenceTessellation(const Point3 grid[16], std::uint32_t curveCount,
                                            std::uint32_t evaluationsPerCurve);

}  // namespace velmora::testing
