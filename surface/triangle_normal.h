#pragma once

#include <cmath>

#include "geometry/point3.h"

namespace velmora {

// Unit normal of the triangle's plane, on the side from which v0, v1, v2 run counter-clockwise.
// The edges are float differences; each term of the cross product, and the length, is computed
// in double and stored as a float.
// A zero-area triangle has no orientation and covers no pixel: it gets the zero vector rather
// than the NaNs a division by its zero length would give.
inline Point3 triangleNormal(Point3 v0, Point3 v1, Point3 v2) {
    const Point3 e1{v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
    const Point3 e2{v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
    auto det = [](float a, float b, float c, float d) {
        return static_cast<float>(double{a} * b - double{c} * d);
    };
    const Point3 n{det(e1.y, e2.z, e1.z, e2.y), det(e1.z, e2.x, e1.x, e2.z),
                   det(e1.x, e2.y, e1.y, e2.x)};
    const auto length =
        static_cast<float>(std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z));
    // Chooses per component, without a branch, so that loops over many triangles vectorise.
    const bool degenerate = length == 0;
    return {degenerate ? 0 : n.x / length, degenerate ? 0 : n.y / length,
            degenerate ? 0 : n.z / length};
}

}  // namespace velmora
