#pragma once

#include "geometry/point3.h"

namespace velmora {

// Row-major: element (r, c) is at 4 * r + c.
struct Matrix4 {
    float m[16];

    constexpr float operator()(int row, int column) const { return m[4 * row + column]; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 1;

    static Vector4 fromPoint(Point3 p) { return {p.x, p.y, p.z, 1}; }

    // m * v with v as a column. Each component is summed in double and rounded once.
    Vector4 transform(const Matrix4& m) const {
        auto row = [&](int k) {
            return static_cast<float>(double{m(k, 0)} * x + double{m(k, 1)} * y +
                                      double{m(k, 2)} * z + double{m(k, 3)} * w);
        };
        return {row(0), row(1), row(2), row(3)};
    }
};

}  // namespace velmora
