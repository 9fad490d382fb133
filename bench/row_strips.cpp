/*
 * Rereads a built patch's triangle list as strips, so neighbouring triangles share vertices, and
 * draws them from client memory. The mesh must exist before rowStrips copies it, and drawRowStrips
 * needs that mesh's evaluations per curve, since the vector does not record where rows end.
 */
#include "bench/row_strips.h"

#include <GL/gl.h>

#include <cstddef>

namespace velmora::bench {

std::vector<float> rowStrips(const BezierPatch& patch) {
    const std::size_t rows = patch.curveCount() - 1;
    const std::size_t cells = patch.evaluationsPerCurve() - 1;
    std::vector<float> strips;
    strips.reserve(rows * 2 * (cells + 1) * 3);
    auto append = [&](const float* vertex) { strips.insert(strips.end(), vertex, vertex + 3); };
    for (std::size_t i = 0; i < rows; ++i) {
        // Cell (i, j) holds (S(i, j), S(i + 1, j), S(i + 1, j + 1)), then
        // (S(i + 1, j + 1), S(i, j + 1), S(i, j)).
        const float* row = patch.triangles() + 2 * 9 * cells * i;
        for (std::size_t j = 0; j < cells; ++j) {
            // A cell is 18 floats; offsets 3 and 0 are its S(i + 1, j) and S(i, j).
            const float* first = row + 2 * 9 * j;
            append(first + 3);
            append(first);
        }
        // The loop stops short of the row's far edge, so the last cell supplies it.
        const float* last = row + 2 * 9 * (cells - 1);
        append(last + 6);
        append(last + 9 + 3);
    }
    return strips;
}

void drawRowStrips(const std::vector<float>& strips, std::uint32_t evaluationsPerCurve) {
    const auto perRow = static_cast<GLsizei>(2 * evaluationsPerCurve);
    // For 10 curves of 10 evaluations, 540 floats are 180 vertices: 9 rows of 20.
    const auto rows = static_cast<GLsizei>(strips.size() / 3 / perRow);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, strips.data());
    for (GLsizei row = 0; row < rows; ++row)
        glDrawArrays(GL_TRIANGLE_STRIP, row * perRow, perRow);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace velmora::bench
