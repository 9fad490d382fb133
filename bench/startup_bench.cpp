// From launching the real viewer to its first "Number of triangles" line: window, context,
// banner, scene, and the first frame's rebuild. Needs a display (DISPLAY, e.g. a private Xvfb).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "bench/launched_program.h"

namespace velmora::bench {
namespace {

constexpr const char* kFirstFrameMessage = "Number of triangles";

void startUp(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: set DISPLAY");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LaunchedProgram viewer({VELMORA_EXECUTABLE}, {}, STDOUT_FILENO);
        if (!viewer.waitFor(kFirstFrameMessage)) {
            state.SkipWithError("the viewer ended before its first frame");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

constexpr int kLaunches = 10;
BENCHMARK(startUp)->UseManualTime()->Iterations(kLaunches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
