#pragma once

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

// From this many triangles (about 256 x 256 samples) on, two threads write half the rows of cells
// each, which already saves a quarter of the time; below it the rebuild takes well under a
// millisecond and a thread's start would be a noticeable part of it. The result is the same
// either way.
inline constexpr std::size_t kTwoThreadTriangleCount = std::size_t{1} << 17;

// The threads a rebuild of this many triangles writes on, unless the system refuses the second.
constexpr unsigned rebuildThreadCount(std::size_t triangles) {
    return triangles < kTwoThreadTriangleCount ? 1 : 2;
}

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
