#pragma once

#include "geometry/bezier_curve.h"
#include "geometry/point3.h"

namespace velmora::testing {

// The four column curves of a control grid (element 4 * row + column), which the rebuild
// evaluates the patch from.
struct ColumnCurves {
    explicit ColumnCurves(const Point3 grid[16]) {
        for (int c = 0; c < 4; ++c)
            curves[c].setPoints(grid[c], grid[c + 4], grid[c + 8], grid[c + 12]);
    }

    BezierCurve curves[4];
};

}  // namespace velmora::testing
