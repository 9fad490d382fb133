#include "surface/bezier_patch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "surface/triangle_normal.h"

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

// Owned storage the rebuild overwrites whole, so it is not zeroed first.
std::unique_ptr<float[]> uninitializedFloats(std::size_t count) {
    return std::unique_ptr<float[]>(new float[count]);
}

void storePoint(float* out, Point3 p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

Point3 loadPoint(const float* in) {
    return {in[0], in[1], in[2]};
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
    return 2 * std::size_t{curveCount_ - 1} * (evaluationsPerCurve_ - 1);
}

void BezierPatch::draw() {
    glPointSize(1.0f);
    if (needsRebuild_) rebuild();

    const std::size_t count = triangleCount();
    const float* vertex = triangles_.get();
    const float* normal = normals_.get();
    glBegin(GL_TRIANGLES);
    for (std::size_t k = 0; k < count; ++k) {
        if (normalsEnabled_) glNormal3fv(normal + 3 * k);
        glVertex3fv(vertex + 9 * k);
        glVertex3fv(vertex + 9 * k + 3);
        glVertex3fv(vertex + 9 * k + 6);
    }
    glEnd();
}

void BezierPatch::rebuild() {
    const std::uint32_t n = curveCount_, m = evaluationsPerCurve_;
    std::vector<Point3> samples(std::size_t{n} * m);
    auto sample = [&](std::size_t i, std::size_t j) { return samples[i * m + j]; };

    // u and v advance by repeated float addition, so the last row and column are evaluated at
    // the accumulated sum, which may miss 1 by a rounding.
    const float du = 1.0f / static_cast<float>(n - 1);
    const float dv = 1.0f / static_cast<float>(m - 1);
    BezierCurve cross;
    float u = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross.setPoints(columnCurves_[0].pointAt(u), columnCurves_[1].pointAt(u),
                        columnCurves_[2].pointAt(u), columnCurves_[3].pointAt(u));
        float v = 0;
        for (std::size_t j = 0; j < m; ++j) {
            samples[i * m + j] = cross.pointAt(v);
            v += dv;
        }
        u += du;
    }

    report("\nComputes/Recomputes patch triangles");
    const std::size_t count = triangleCount();
    triangles_ = uninitializedFloats(9 * count);
    float* out = triangles_.get();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j + 1 < m; ++j) {
            // Both triangles of a cell share one winding in the (i, j) grid.
            const Point3 cell[6] = {sample(i, j),         sample(i + 1, j), sample(i + 1, j + 1),
                                    sample(i + 1, j + 1), sample(i, j + 1), sample(i, j)};
            for (Point3 p : cell) {
                storePoint(out, p);
                out += 3;
            }
        }
    }

    if (normalsEnabled_) {
        normals_ = uninitializedFloats(3 * count);
        const float* vertex = triangles_.get();
        for (std::size_t k = 0; k < count; ++k, vertex += 9) {
            storePoint(
                normals_.get() + 3 * k,
                triangleNormal(loadPoint(vertex), loadPoint(vertex + 3), loadPoint(vertex + 6)));
        }
    }

    report("\nNumber of triangles: %d", static_cast<int>(count));
    needsRebuild_ = false;
}

}  // namespace velmora
