// One frame of the spinning patch in a real Mesa context, four ways: the patch's draw right
// after a key press (rebuild and send) and with nothing changed (send the cached triangles);
// OpenGL's own Bezier surface evaluator on the same grid; and the same cached arrays handed
// straight to one glDrawArrays, as the patch's draw does, without the patch around it: the least
// a frame of them can cost.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/offscreen_viewer.h"
#include "bench/row_strips.h"
#include "bench/sizes.h"
#include "surface/bezier_patch.h"
#include "viewer/scene.h"

namespace velmora::bench {
namespace {

// Starts from the viewer's default of 10 x 10.
void setSamples(BezierPatch& patch, std::uint32_t samples) {
    const int step = static_cast<int>(samples) - static_cast<int>(patch.curveCount());
    patch.changeResolution(Curves, step);
    patch.changeResolution(Evaluations, step);
}

// A built patch at the given counts, with normals exactly when lit.
struct BuiltPatch {
    BezierPatch patch;

    BuiltPatch(std::uint32_t samples, bool lit) {
        patch.setControlGrid(defaultGrid);
        setSamples(patch, samples);
        if (lit) patch.toggleNormals();
        OffscreenViewer::instance().frame([&] { patch.draw(); });
    }
};

OffscreenViewer& viewerFor(const benchmark::State& state) {
    OffscreenViewer& viewer = OffscreenViewer::instance();
    viewer.setLighting(state.range(1) != 0);
    return viewer;
}

void rebuildingFrame(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    OffscreenViewer& viewer = viewerFor(state);
    BuiltPatch built(samples, state.range(1) != 0);
    for (auto _ : state) {
        // A step of 0 marks the patch stale without changing it, as a clamped key press does.
        built.patch.changeResolution(Curves, 0);
        viewer.frame([&] { built.patch.draw(); });
    }
    countPerIteration(state, samples);
}

void cachedFrame(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    OffscreenViewer& viewer = viewerFor(state);
    BuiltPatch built(samples, state.range(1) != 0);
    for (auto _ : state)
        viewer.frame([&] { built.patch.draw(); });
    countPerIteration(state, samples);
}

void evaluatorFrame(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool lit = state.range(1) != 0;
    OffscreenViewer& viewer = viewerFor(state);

    // u runs down the rows of the control grid (stride of one row), v along them, as in the patch.
    constexpr int kOrder = 4, kPointStride = 3, kRowStride = kOrder * kPointStride;
    static_assert(sizeof(Point3) == kPointStride * sizeof(float),
                  "GL reads the grid as three floats a point, with no padding between points");
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, kRowStride, kOrder, 0, 1, kPointStride, kOrder,
            &defaultGrid[0].x);
    glEnable(GL_MAP2_VERTEX_3);
    if (lit) glEnable(GL_AUTO_NORMAL);
    const auto intervals = static_cast<GLint>(samples - 1);
    glMapGrid2f(intervals, 0, 1, intervals, 0, 1);

    for (auto _ : state) {
        viewer.frame([&] { glEvalMesh2(GL_FILL, 0, intervals, 0, intervals); });
    }
    glDisable(GL_AUTO_NORMAL);
    glDisable(GL_MAP2_VERTEX_3);
    countPerIteration(state, samples);
}

void drawArraysFrame(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool lit = state.range(1) != 0;
    OffscreenViewer& viewer = viewerFor(state);
    BuiltPatch built(samples, lit);
    const std::size_t triangles = built.patch.triangleCount();

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, built.patch.triangles());
    if (lit) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, built.patch.normals());
    }

    const auto vertices = static_cast<GLsizei>(3 * triangles);
    for (auto _ : state)
        viewer.frame([&] { glDrawArrays(GL_TRIANGLES, 0, vertices); });
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    countPerIteration(state, samples);
}

// The unlit picture as one triangle strip a row, checked first against the triangle list to the
// byte at angles all round the turn.
void rowStripFrame(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    if (state.range(1) != 0) {
        state.SkipWithError("strips carry no normal of each triangle: unlit only");
        return;
    }
    OffscreenViewer& viewer = viewerFor(state);
    BuiltPatch built(samples, false);
    const std::vector<float> strips = rowStrips(built.patch);
    constexpr int kAnglesChecked = 24;
    for (int k = 0; k < kAnglesChecked; ++k) {
        const float angle = 360.0f * static_cast<float>(k) / kAnglesChecked;
        viewer.setSpinAngle(angle);
        viewer.frame([&] { built.patch.draw(); });
        const std::vector<unsigned char> list = viewer.pixels();
        viewer.setSpinAngle(angle);
        viewer.frame([&] { drawRowStrips(strips, samples); });
        if (viewer.pixels() != list) {
            state.SkipWithError("the strips' picture differs from the triangle list's");
            return;
        }
    }
    for (auto _ : state)
        viewer.frame([&] { drawRowStrips(strips, samples); });
    countPerIteration(state, samples);
}

// Every frame benchmark: each sample count, unlit and lit, by the wall clock, as a user sees it.
void framesAtEverySize(benchmark::internal::Benchmark* benchmark) {
    sampleCountsAndNormals(benchmark);
    benchmark->ArgNames({"samples", "lit"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(rebuildingFrame)->Apply(framesAtEverySize);
BENCHMARK(cachedFrame)->Apply(framesAtEverySize);
BENCHMARK(evaluatorFrame)->Apply(framesAtEverySize);
BENCHMARK(drawArraysFrame)->Apply(framesAtEverySize);
BENCHMARK(rowStripFrame)->Apply([](benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"samples", "lit"})->Unit(benchmark::kMillisecond)->UseRealTime();
    for (std::int64_t count : kSampleCounts)
        benchmark->Args({count, 0});
});

}  // namespace
}  // namespace velmora::bench
