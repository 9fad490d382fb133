#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "geometry/bezier_curve.h"
#include "surface/float_array.h"

namespace velmora {

// A patch's triangles, nine floats each, and, when asked for, their unit normals, index-aligned
// with the vertices: each triangle's normal three times, once for each of its vertices, which is
// how arrays hand OpenGL a flat normal.
struct Tessellation {
    FloatArray triangles;
    FloatArray normals;  // empty unless asked for
};

// The fewest cross curves, and evaluations on each, that make a mesh.
inline constexpr std::uint32_t kFewestSamples = 2;

// 2 (N - 1)(M - 1) for N cross curves of M evaluations.
constexpr std::size_t triangleCountFor(std::uint32_t curveCount,
                                       std::uint32_t evaluationsPerCurve) {
    return 2 * std::size_t{curveCount - 1} * (evaluationsPerCurve - 1);
}

// A rebuild writes on a thread for each kTrianglesPerRebuildThread triangles, each thread its own
// range of rows of cells, but on no more threads than the process has processors, nor than
// kMostRebuildThreads. So from 2^17 triangles (about 256 x 256 samples) on, a second thread saves
// a quarter of the time; below, the rebuild takes well under a millisecond and a thread's start
// would be a noticeable part of it. Eight threads write a lit 1024 x 1024 mesh into fresh arrays
// in about the time they take to fill the same arrays with memset, and more are no faster there.
// The result is the same on any number of threads.
inline constexpr std::size_t kTrianglesPerRebuildThread = std::size_t{1} << 16;
inline constexpr std::size_t kTwoThreadTriangleCount = 2 * kTrianglesPerRebuildThread;
inline constexpr unsigned kMostRebuildThreads = 8;

constexpr unsigned rebuildThreadCount(std::size_t triangles, unsigned processors) {
    const std::size_t bySize = std::max<std::size_t>(triangles / kTrianglesPerRebuildThread, 1);
    return static_cast<unsigned>(
        std::min<std::size_t>({bySize, std::max(processors, 1u), kMostRebuildThreads}));
}

// The threads a rebuild of this many triangles writes on here, unless the system refuses some.
unsigned rebuildThreadCount(std::size_t triangles);

// The vector instructions a rebuild may use. Every set gives the same result to the bit.
enum class InstructionSet { Baseline, Avx2, Avx512 };
bool isAvailable(InstructionSet instructions);
// The widest set this processor offers.
InstructionSet fastestInstructionSet();

// Samples the patch whose column curves are given at curveCount values of u, with u stepped by
// 1 / (N - 1) in float; at each u the four column points define a cross curve, sampled likewise
// at evaluationsPerCurve values of v. Each grid cell (i, j) gives the triangles
// (S(i, j), S(i+1, j), S(i+1, j+1)) and (S(i+1, j+1), S(i, j+1), S(i, j)), in row-major order.
// Both counts must be at least kFewestSamples, which every build checks, ending the process
// otherwise; the instruction set must be available.
Tessellation tessellate(const BezierCurve (&columnCurves)[4], std::uint32_t curveCount,
                        std::uint32_t evaluationsPerCurve, bool withNormals,
                        InstructionSet instructions = fastestInstructionSet());

// The same, written into `mesh`: its triangles, and its normals when asked for, are resized as
// FloatArray::resize does, in place when they already fit. Without normals, `mesh.normals` is
// left as it was. On std::bad_alloc the arrays hold no usable mesh, though not always nothing:
// the one whose allocation failed is empty, and the other may keep storage, of its old size or
// the new one, with values unspecified.
void tessellateInto(Tessellation& mesh, const BezierCurve (&columnCurves)[4],
                    std::uint32_t curveCount, std::uint32_t evaluationsPerCurve, bool withNormals,
                    InstructionSet instructions = fastestInstructionSet());

}  // namespace velmora
