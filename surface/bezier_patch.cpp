#include "surface/bezier_patch.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>
#include <utility>

#include "platform/address_space.h"
#include "platform/console.h"
#include "surface/driver_memory.h"
#include "surface/room_to_grow.h"
#include "surface/tessellation.h"

namespace velmora {

namespace {

struct SampleCounts {
    std::uint32_t curves, evaluations;

    bool operator==(SampleCounts other) const {
        return curves == other.curves && evaluations == other.evaluations;
    }
    bool operator!=(SampleCounts other) const { return !(*this == other); }
    std::size_t triangles() const { return triangleCountFor(curves, evaluations); }
    bool atFloor() const {
        return curves == BezierPatch::kMinSamples && evaluations == BezierPatch::kMinSamples;
    }
};

// The counts to try when those of `failed` did not fit: the mesh last built, if it is smaller,
// since its memory has just been released; otherwise half of each count, down to the floor.
SampleCounts smallerCounts(SampleCounts failed, SampleCounts built) {
    const bool anyBuilt = built.curves != 0;
    if (anyBuilt && built.triangles() < failed.triangles()) return built;
    return {std::max(failed.curves / 2, BezierPatch::kMinSamples),
            std::max(failed.evaluations / 2, BezierPatch::kMinSamples)};
}

// The floats the arrays of a fresh mesh for `counts` keep spare for growth.
std::size_t spareFloats(SampleCounts counts) {
    const std::size_t roomy =
        trianglesWithRoomToGrow(counts.curves, counts.evaluations, BezierPatch::kMaxSamples);
    return 9 * (roomy - counts.triangles());
}

// Writes the mesh for `counts` into `mesh`, in the arrays held where they fit, otherwise in fresh
// ones with room to grow when asked for; true if its arrays fit and the driver still has room to
// draw it. At the floor only the arrays must fit: there is nothing smaller to show, and two
// triangles ask next to nothing of a driver that has drawn the frames before.
bool tessellateIfItFits(const BezierCurve (&columnCurves)[4], SampleCounts counts, bool withNormals,
                        bool roomToGrow, Tessellation& mesh) {
    try {
        const std::size_t floats = 9 * counts.triangles();
        const std::size_t spare = roomToGrow ? spareFloats(counts) : 0;
        mesh.triangles.resize(floats, spare);
        if (withNormals) mesh.normals.resize(floats, spare);
        tessellateInto(mesh, columnCurves, counts.curves, counts.evaluations, withNormals);
        return counts.atFloor() ||
               addressSpaceAvailable(drawingHeadroomBytes(counts.triangles(), withNormals));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Whether writing the mesh for `counts` into `mesh` holds an array larger than it needs: one
// kept with room to spare, or a fresh one with room to grow.
bool holdsSpareRoom(const Tessellation& mesh, SampleCounts counts, bool withNormals,
                    bool roomToGrow) {
    const std::size_t floats = 9 * counts.triangles();
    const bool growing = roomToGrow && spareFloats(counts) > 0;
    auto spare = [&](const FloatArray& array) {
        return array.resizesInPlace(floats) ? array.capacity() > floats : growing;
    };
    return spare(mesh.triangles) || (withNormals && spare(mesh.normals));
}

// Writes into `mesh` the mesh for `counts`, or for the first smaller counts that fit in memory,
// to which `counts` is then set. The first try writes into the arrays held, in place where they
// fit, or into fresh ones with room to grow. When a try fails, its arrays are released; if they
// were larger than it needed, the same counts are tried again in fresh arrays of their size, and
// no later try keeps room to grow. Then the normals kept unused while normals are off are given
// up, before the counts come down. Throws std::bad_alloc when not even the floor fits.
void tessellateLargestThatFits(const BezierCurve (&columnCurves)[4], SampleCounts& counts,
                               SampleCounts built, bool withNormals, Tessellation& mesh) {
    bool roomToGrow = true;
    for (;;) {
        const bool spareRoom = holdsSpareRoom(mesh, counts, withNormals, roomToGrow);
        if (tessellateIfItFits(columnCurves, counts, withNormals, roomToGrow, mesh)) return;
        mesh.triangles.reset();
        if (withNormals) mesh.normals.reset();
        roomToGrow = false;
        if (spareRoom) continue;
        if (!withNormals && mesh.normals != nullptr) {
            mesh.normals.reset();
        } else if (counts.atFloor()) {
            throw std::bad_alloc();
        } else {
            counts = smallerCounts(counts, built);
        }
    }
}

// What a mesh that did not fit needed: its arrays and the driver's room to draw them.
double megabytesNeeded(SampleCounts counts, bool withNormals) {
    const std::size_t floatsPerTriangle = withNormals ? 9 + 9 : 9;
    const std::size_t arrays = counts.triangles() * floatsPerTriangle * sizeof(float);
    return static_cast<double>(arrays + drawingHeadroomBytes(counts.triangles(), withNormals)) /
           1e6;
}

}  // namespace

// The console is made first, so that it outlives the patch and still takes the teardown message
// of a patch that lives until the process exits.
BezierPatch::BezierPatch() {
    Console::standard();
}

BezierPatch::~BezierPatch() {
    report(ConsoleStream::Output, "\nDeallocating memory for patch\n");
}

void BezierPatch::setControlGrid(const Point3 grid[16]) {
    report(ConsoleStream::Output, "\nGenerates patch");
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

bool BezierPatch::draw(const std::function<bool()>& stopRequested) {
    glPointSize(1.0f);
    if (needsRebuild_) rebuild();

    // One glDrawArrays from the cached arrays costs Mesa much less a vertex than a call for each
    // vertex and normal. Each vertex carries its triangle's normal, so the lit picture is the
    // same as with one normal sent before each triangle. Triangles drawn in consecutive slices
    // make the same picture as in one call.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh_.triangles.get());
    if (normalsEnabled_) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, mesh_.normals.get());
    }
    const std::size_t triangles = triangleCount();
    bool sentWhole = true;
    for (std::size_t first = 0; first < triangles; first += kTrianglesPerDrawSlice) {
        if (first > 0 && stopRequested && stopRequested()) {
            sentWhole = false;
            break;
        }
        const std::size_t count = std::min(kTrianglesPerDrawSlice, triangles - first);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(3 * first), static_cast<GLsizei>(3 * count));
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return sentWhole;
}

void BezierPatch::rebuild() {
    report(ConsoleStream::Output, "\nComputes/Recomputes patch triangles");
    // The new mesh is written over the old, in arrays that fit or fresh ones. With normals off
    // the old normals stay, unused, for a later rebuild with normals on, unless the new mesh
    // does not fit beside them.
    const SampleCounts asked{curveCount_, evaluationsPerCurve_};
    SampleCounts shown = asked;
    tessellateLargestThatFits(columnCurves_, shown, {builtCurveCount_, builtEvaluationsPerCurve_},
                              normalsEnabled_, mesh_);
    const bool fellBack = shown != asked;
    // Said once for each change of what is shown: a key held at the limit, which falls back on
    // the same mesh again and again, would otherwise repeat it for every press.
    const bool sameMeshAsLastFallBack =
        lastRebuildFellBack_ && normalsEnabled_ == builtWithNormals_ &&
        shown == SampleCounts{builtCurveCount_, builtEvaluationsPerCurve_};
    if (fellBack && !sameMeshAsLastFallBack) {
        report(ConsoleStream::Errors,
               "\nNot enough memory for %u x %u samples%s (about %.1f MB);"
               " showing %u x %u instead",
               asked.curves, asked.evaluations, normalsEnabled_ ? " with normals" : "",
               megabytesNeeded(asked, normalsEnabled_), shown.curves, shown.evaluations);
    }
    lastRebuildFellBack_ = fellBack;
    builtWithNormals_ = normalsEnabled_;
    // The counts describe the mesh drawn, so that the next step starts from it.
    curveCount_ = builtCurveCount_ = shown.curves;
    evaluationsPerCurve_ = builtEvaluationsPerCurve_ = shown.evaluations;
    report(ConsoleStream::Output, "\nNumber of triangles: %d", static_cast<int>(triangleCount()));
    needsRebuild_ = false;
}

}  // namespace velmora
