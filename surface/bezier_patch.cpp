#include "surface/bezier_patch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "surface/tessellation.h"

namespace velmora {

namespace {

// Each message is flushed at once so that a terminal or a pipe sees it as it happens, not when
// the next line feed or the exit comes.
__attribute__((format(printf, 1, 2))) void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace

BezierPatch::~BezierPatch() {
    report("\nDeallocating memory for patch\n");
}

void BezierPatch::setControlGrid(const Point3 grid[16]) {
    report("\nGenerates patch");
    for (int r = 0; r < 4; ++r) {
        rowCurves_[r].setPoints(grid[4 * r], grid[4 * r + 1], grid[4 * r + 2], grid[4 * r + 3]);
    }
    for (int c = 0; c < 4; ++c) {
        columnCurves_[c].setPoints(grid[c], grid[c + 4], grid[c + 8], grid[c + 12]);
    }
    std::copy(grid, grid + 16, controlGrid_);
}

void BezierPatch::changeResolution(int axis, int delta) {
    std::uint32_t* count = axis == Curves        ? &curveCount_
                           : axis == Evaluations ? &evaluationsPerCurve_
                                                 : nullptr;
    if (count == nullptr) return;
    // Signed 64-bit, so that no step can wrap the unsigned count.
    const std::int64_t stepped = std::int64_t{*count} + delta;
    *count =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(stepped, kMinSamples, kMaxSamples));
    needsRebuild_ = true;
}

void BezierPatch::toggleNormals() {
    needsRebuild_ = true;
    normalsEnabled_ = !normalsEnabled_;
}

std::size_t BezierPatch::triangleCount() const {
    return triangleCountFor(curveCount_, evaluationsPerCurve_);
}

void BezierPatch::draw() {
    glPointSize(1.0f);
    if (needsRebuild_) rebuild();

    // Each call leaves GL free to change this patch for all the compiler knows, so what the
    // loop needs is read into locals once, and the choice of normals is made once a frame.
    const float* vertex = triangles_.get();
    const float* const end = vertex + 9 * triangleCount();
    glBegin(GL_TRIANGLES);
    if (normalsEnabled_) {
        for (const float* normal = normals_.get(); vertex != end; vertex += 9, normal += 3) {
            glNormal3fv(normal);
            glVertex3fv(vertex);
            glVertex3fv(vertex + 3);
            glVertex3fv(vertex + 6);
        }
    } else {
        for (; vertex != end; vertex += 9) {
            glVertex3fv(vertex);
            glVertex3fv(vertex + 3);
            glVertex3fv(vertex + 6);
        }
    }
    glEnd();
}

void BezierPatch::rebuild() {
    report("\nComputes/Recomputes patch triangles");
    // The old arrays go first, so that a rebuild never holds two meshes at once.
    triangles_.reset();
    if (normalsEnabled_) normals_.reset();
    Tessellation result =
        tessellate(columnCurves_, curveCount_, evaluationsPerCurve_, normalsEnabled_);
    triangles_ = std::move(result.triangles);
    // With normals off the old normals stay, unused, until a rebuild with normals on.
    if (normalsEnabled_) normals_ = std::move(result.normals);
    report("\nNumber of triangles: %d", static_cast<int>(triangleCount()));
    needsRebuild_ = false;
}

}  // namespace velmora
