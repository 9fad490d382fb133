#pragma once

#include <vector>

#include "surface/bezier_patch.h"

namespace velmora::bench {

// The patch's built mesh as one triangle strip a row of cells, for the strip program beside the
// viewer's triangle list: the same triangles in the same order, each row 2 M vertices, S(i + 1, j)
// then S(i, j) for j = 0 .. M - 1, so that each cell is cut along the same diagonal. Three
// floats a vertex, rows one after the other; no normals, since a vertex a strip shares with
// its neighbours cannot carry each triangle's own.
std::vector<float> rowStrips(const BezierPatch& patch);

// Draws them from the vertex array, one glDrawArrays(GL_TRIANGLE_STRIP, ...) a row.
void drawRowStrips(const std::vector<float>& strips, std::uint32_t evaluationsPerCurve);

}  // namespace velmora::bench
