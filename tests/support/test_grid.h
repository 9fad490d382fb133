#pragma once

#include "geometry/point3.h"

namespace velmora::testing {

// The scene's control grid, owned by the tests because they rely on its shape: the first column
// runs z = 30 u and the first row x = 12 v, both straight.
inline constexpr Point3 kTestGrid[16] = {
    {0, 0, 0},  {4, 2, 0},     {8, -2, 0},  {12, 0, 0},   //
    {0, 0, 10}, {4, -20, 10},  {8, 10, 10}, {14, 0, 10},  //
    {0, 0, 20}, {-1, -13, 20}, {8, -2, 20}, {12, 0, 20},  //
    {0, 0, 30}, {4, 2, 30},    {8, -2, 30}, {12, 0, 30},  //
};

}  // namespace velmora::testing
