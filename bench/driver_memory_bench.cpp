// What the GL driver needs, beyond the patch's arrays, to draw a mesh, filled and as lines, lit
// and unlit, next to the room the patch makes sure of before it keeps a mesh
// (drawingHeadroomBytes). Each launch of the real viewer, with a probe preloaded
// (bench/driver_memory_probe.cpp), limits the address space to what is in use when the draw of the
// new mesh begins plus some room; the least room in which the viewer still draws is found by
// bisection. Needs a display (DISPLAY, e.g. a private Xvfb). Every figure must stay below the
// headroom.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/launched_program.h"
#include "surface/driver_memory.h"
#include "surface/tessellation.h"

namespace velmora::bench {
namespace {

constexpr const char* kDrawn = "drawn within the room";
constexpr std::uint32_t kFirstSamples = 10;
constexpr long long kResolutionKib = 256;

bool drawsWithin(const std::string& keys, long long roomKib) {
    // An arena that the limit refuses is only a fallback to the main one, so arenas are held to
    // one, and the figure is what the driver cannot do without.
    LaunchedProgram viewer({VELMORA_EXECUTABLE},
                           {"LD_PRELOAD=" VELMORA_DRIVER_MEMORY_PROBE, "VELMORA_PROBE_KEYS=" + keys,
                            "VELMORA_PROBE_ROOM_KIB=" + std::to_string(roomKib),
                            "GLIBC_TUNABLES=glibc.malloc.arena_max=1"},
                           STDOUT_FILENO);
    return viewer.waitFor(kDrawn);
}

void driverMemory(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: set DISPLAY");
        return;
    }
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool lit = state.range(1) != 0, lines = state.range(2) != 0;
    std::string keys = std::string(lit ? "p" : "") + (lines ? "l" : "");
    keys += std::string(samples - kFirstSamples, 'm') + std::string(samples - kFirstSamples, 'j');
    const std::size_t triangles = triangleCountFor(samples, samples);
    const long long headroomKib =
        static_cast<long long>(drawingHeadroomBytes(triangles, lit) >> 10);
    long long enough = headroomKib, tooLittle = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!drawsWithin(keys, enough)) {
            state.SkipWithError("the viewer did not draw within the headroom");
            return;
        }
        while (enough - tooLittle > kResolutionKib) {
            const long long middle = (enough + tooLittle) / 2;
            (drawsWithin(keys, middle) ? enough : tooLittle) = middle;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["driver_kib"] = static_cast<double>(enough);
    state.counters["headroom_kib"] = static_cast<double>(headroomKib);
}

void samplesLitAndLines(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"samples", "lit", "lines"});
    for (std::int64_t samples : {50, 110, 210, 410, 1010}) {
        for (std::int64_t lit : {0, 1}) {
            for (std::int64_t lines : {0, 1})
                benchmark->Args({samples, lit, lines});
        }
    }
}

// One bisection each: the figure is a size, not a time, and it hardly varies.
BENCHMARK(driverMemory)
    ->Apply(samplesLitAndLines)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
