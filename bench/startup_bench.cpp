// From launching the real viewer to its first "Number of triangles" line: window, context,
// banner, scene, and the first frame's rebuild; beside it, from launching a minimal freeglut
// program with the same window to its first display callback. Needs a display (DISPLAY, e.g. a
// private Xvfb).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "bench/launched_program.h"

namespace velmora::bench {
namespace {

void timeLaunches(benchmark::State& state, const char* program, const char* firstFrameMessage) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: set DISPLAY");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LaunchedProgram launched({program}, {}, STDOUT_FILENO);
        if (!launched.waitFor(firstFrameMessage)) {
            state.SkipWithError("the program ended before its first frame");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void startUp(benchmark::State& state) {
    timeLaunches(state, VELMORA_EXECUTABLE, "Number of triangles");
}

void minimalStartUp(benchmark::State& state) {
    timeLaunches(state, VELMORA_MINIMAL_WINDOW, "First frame");
}

constexpr int kLaunches = 10;
BENCHMARK(startUp)->UseManualTime()->Iterations(kLaunches)->Unit(benchmark::kMillisecond);
BENCHMARK(minimalStartUp)->UseManualTime()->Iterations(kLaunches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
