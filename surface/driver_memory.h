#pragma once

#include <algorithm>
#include <cstddef>

namespace velmora {

// Address space the GL driver takes, beyond the patch's own arrays, to draw a mesh of this many
// triangles with or without normals, filled or as lines (the polygon mode changes without a
// rebuild, so the larger of the two counts). Measured on Mesa's llvmpipe, a driver that keeps a
// frame's work in the program's own memory, as software drivers do: its bins grow with the
// triangles sent, lit vertices carry more, and it flushes a frame's bins before they pass about
// 80 MB. A driver that runs short while drawing crashes instead of failing, so the patch checks
// for this much first.
// How it was measured, and the figures, are in docs/PERFORMANCE.md ("Memory for the driver").
constexpr std::size_t drawingHeadroomBytes(std::size_t triangles, bool withNormals) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::size_t fixed = withNormals ? 2 * kMiB : 1 * kMiB;
    const std::size_t perTriangle = withNormals ? 720 : 520;
    constexpr std::size_t kMost = 84 * kMiB;
    return std::min(fixed + perTriangle * triangles, kMost);
}

}  // namespace velmora
