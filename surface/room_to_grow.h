#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "surface/tessellation.h"

namespace velmora {

// Cross curves and evaluations a mesh's fresh arrays keep room for beyond its own, so that a run
// of `m` or `j` keys rebuilds in place, in pages already faulted in, but for every seventeenth
// (FloatArray::resize keeps no more than a quarter more, which small meshes reach first).
inline constexpr std::uint32_t kSpareSamples = 16;

// The triangles of the mesh with kSpareSamples more of each count, neither beyond `mostSamples`:
// arrays sized for it hold no more than the largest mesh's, and at the largest no spare at all.
constexpr std::size_t trianglesWithRoomToGrow(std::uint32_t curveCount,
                                              std::uint32_t evaluationsPerCurve,
                                              std::uint32_t mostSamples) {
    auto grown = [mostSamples](std::uint32_t count) {
        return std::max(count, std::min(count + kSpareSamples, mostSamples));
    };
    return triangleCountFor(grown(curveCount), grown(evaluationsPerCurve));
}

}  // namespace velmora
