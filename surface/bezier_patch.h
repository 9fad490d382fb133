#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "geometry/bezier_curve.h"
#include "surface/tessellation.h"

namespace velmora {

// The two sampling counts go by one pair of names. In the code: the curves, curveCount (N), the
// cross curves, one at each of N values of u down the column curves; and the evaluations,
// evaluationsPerCurve (M), the points evaluated on each cross curve, at M values of v along it.
// For users (the README, the manual page): cross curves and evaluations per curve, as the
// banner's "number of curves" and "number of evaluations" mean them, N and M for short. Both
// count samples: the patch is sampled at N x M points, as the console's out-of-memory line says,
// and kMinSamples and kMaxSamples bound each count.

// Which sampling count changeResolution steps. Plain enum, so it converts to the int it takes.
enum ResolutionAxis : int {
    Curves = 1,       // curveCount
    Evaluations = 2,  // evaluationsPerCurve
};

// A bicubic Bezier patch from a 4 x 4 control grid (element 4 * row + column), tessellated lazily
// into 2 (N - 1)(M - 1) triangles: settings only mark it stale, and the next draw rebuilds.
class BezierPatch {
  public:
    static constexpr std::uint32_t kMinSamples = kFewestSamples;
    // Keeps every count, triangle figure and array size far inside 32 bits.
    static constexpr std::uint32_t kMaxSamples = 2048;

    BezierPatch();
    ~BezierPatch();
    BezierPatch(const BezierPatch&) = delete;
    BezierPatch& operator=(const BezierPatch&) = delete;

    // Does not mark the patch stale.
    void setControlGrid(const Point3 grid[16]);
    // Steps curveCount (axis 1) or evaluationsPerCurve (axis 2), clamped to
    // [kMinSamples, kMaxSamples]; marks the patch stale even when the clamp kept the value.
    // Any other axis changes nothing.
    void changeResolution(int axis, int delta);
    void toggleNormals();
    // Rebuilds if stale, then sends the triangles: in one glDrawArrays up to
    // kTrianglesPerDrawSlice of them, and beyond that in slices of that many, in order, asking
    // `stopRequested` between two slices whether the frame is still wanted. At its first yes the
    // rest is not sent and draw returns false, the mesh staying built; it returns true once every
    // triangle is sent. When the arrays for the counts asked for do not fit in memory, or leave
    // the GL driver too little to draw them (drawingHeadroomBytes), it builds a smaller mesh that
    // does, takes on its counts and says so on stderr, with what the mesh asked for needed, the
    // driver's room included; the normals stay as set. A rebuild that falls back on the very
    // mesh the last one fell back on says nothing. Only when not even the smallest mesh fits does
    // it throw std::bad_alloc, leaving the patch stale.
    bool draw(const std::function<bool()>& stopRequested = nullptr);
    // A sixteenth of the mesh at 1024 x 1024, so that a frame no longer wanted stops soon; a
    // mesh as small as a slice is drawn in one call, asking nothing.
    static constexpr std::size_t kTrianglesPerDrawSlice = std::size_t{1} << 17;

    std::uint32_t curveCount() const { return curveCount_; }
    std::uint32_t evaluationsPerCurve() const { return evaluationsPerCurve_; }
    bool needsRebuild() const { return needsRebuild_; }
    bool normalsEnabled() const { return normalsEnabled_; }
    // 2 (N - 1)(M - 1) for the current counts.
    std::size_t triangleCount() const;
    // Nine floats a triangle, or null before the first rebuild.
    const float* triangles() const { return mesh_.triangles.get(); }
    // Three floats a vertex, each triangle's normal once for each of its vertices, so
    // index-aligned with triangles() while normals are on. A rebuild with normals off keeps those
    // of the last rebuild with normals on, which then belong to other counts, unless the new mesh
    // needs their memory; null before the first rebuild with normals on and after they were
    // given up.
    const float* normals() const { return mesh_.normals.get(); }

  private:
    void rebuild();

    BezierCurve rowCurves_[4];
    BezierCurve columnCurves_[4];
    std::uint32_t curveCount_ = 10;
    std::uint32_t evaluationsPerCurve_ = 10;
    Point3 controlGrid_[16] = {};
    bool needsRebuild_ = true;
    bool normalsEnabled_ = false;
    // The counts of the mesh last built, 0 before the first rebuild.
    std::uint32_t builtCurveCount_ = 0;
    std::uint32_t builtEvaluationsPerCurve_ = 0;
    bool builtWithNormals_ = false;
    // Whether the mesh last built is smaller than the one asked for, which stderr has been told.
    bool lastRebuildFellBack_ = false;
    // Rewritten in place by a rebuild that fits in its arrays (FloatArray::resize).
    Tessellation mesh_;
};

}  // namespace velmora
