// Cached frames in a real window on a display (DISPLAY, e.g. a private Xvfb), as a user sees
// them: the real viewer, brought to each size by its own keyboard callback, and beside it the
// array program, the same triangles in the same kind of window from one glDrawArrays, the limit
// a frame of them has in OpenGL 1.1. Both run with the frame timer preloaded, which times each
// frame from its glClear to the return of its buffer swap (after a glFinish); an iteration is
// one such frame, so the time between frames, and any pacing of them, is not counted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/launched_program.h"
#include "bench/sizes.h"
#include "surface/bezier_patch.h"

namespace velmora::bench {
namespace {

constexpr int kTimesDescriptor = 3;  // where the frame timer writes
constexpr int kDefaultSamples = 10;  // the viewer's counts at start
constexpr std::int64_t kWindowSampleCounts[] = {256, 1024, 2048};

// The keys that take the viewer from its start to samples x samples, lit or not.
std::string keysFor(int samples, bool lit) {
    std::string keys(samples - kDefaultSamples, 'm');
    keys.append(samples - kDefaultSamples, 'j');
    if (lit) keys += 'p';
    return keys;
}

void timeFrames(benchmark::State& state, const std::vector<std::string>& argv,
                const std::string& keys) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: set DISPLAY");
        return;
    }
    // The loader splits LD_PRELOAD at spaces, which the path of a checkout may hold, so the
    // probe is named there by its file name alone and found through LD_LIBRARY_PATH.
    const std::filesystem::path probe = VELMORA_FRAME_TIMER_PROBE;
    const char* inherited = std::getenv("LD_LIBRARY_PATH");
    std::string folders = probe.parent_path().string();
    if (inherited != nullptr && *inherited != '\0') folders += std::string(":") + inherited;
    LaunchedProgram program(argv,
                            {"LD_PRELOAD=" + probe.filename().string(),
                             "LD_LIBRARY_PATH=" + folders, "VELMORA_PROBE_KEYS=" + keys},
                            kTimesDescriptor);
    for (auto _ : state) {
        const std::optional<std::string> line = program.nextLine();
        if (!line) {
            state.SkipWithError("the program ended before its frames were timed");
            return;
        }
        state.SetIterationTime(std::strtod(line->c_str(), nullptr));
    }
    countPerIteration(state, static_cast<std::uint32_t>(state.range(0)));
}

void windowCachedFrame(benchmark::State& state) {
    const auto samples = static_cast<int>(state.range(0));
    timeFrames(state, {VELMORA_EXECUTABLE}, keysFor(samples, state.range(1) != 0));
}

void windowDrawArraysFrame(benchmark::State& state) {
    timeFrames(
        state,
        {VELMORA_ARRAY_WINDOW, std::to_string(state.range(0)), std::to_string(state.range(1))}, "");
}

// Frames of a second or so at the largest size: a few per repetition.
void windowSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"samples", "lit"})->UseManualTime()->Unit(benchmark::kMillisecond);
    for (std::int64_t samples : kWindowSampleCounts) {
        for (std::int64_t lit : {0, 1})
            benchmark->Args({samples, lit});
    }
    benchmark->Iterations(6);
}

// The same unlit picture as one triangle strip a row, which OpenGL 1.1 also offers: fewer
// vertices, but not the patch's own triangle list.
void windowRowStripFrame(benchmark::State& state) {
    timeFrames(state, {VELMORA_ARRAY_WINDOW, std::to_string(state.range(0)), "0", "strips"}, "");
}

void unlitWindowSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"samples", "lit"})->UseManualTime()->Unit(benchmark::kMillisecond);
    for (std::int64_t samples : kWindowSampleCounts)
        benchmark->Args({samples, 0});
    benchmark->Iterations(6);
}

BENCHMARK(windowCachedFrame)->Apply(windowSizes);
BENCHMARK(windowDrawArraysFrame)->Apply(windowSizes);
BENCHMARK(windowRowStripFrame)->Apply(unlitWindowSizes);

}  // namespace
}  // namespace velmora::bench
