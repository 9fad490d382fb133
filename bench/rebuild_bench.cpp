// The rebuild after a key press, next to the least any rebuild must do: fill arrays of the same
// size, fresh from the same allocator, page faults included. A mesh that grows (`m`, `j`) is
// written into fresh arrays; one that keeps its size or shrinks a little (`n`, `h`, `p`, a step
// at the cap) is written where the old one lies, with no page to fault in, beside the floor of
// writing the same arrays again.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstring>
#include <thread>

#include "bench/sizes.h"
#include "surface/float_array.h"
#include "surface/tessellation.h"
#include "tests/support/column_curves.h"
#include "viewer/scene.h"

namespace velmora::bench {
namespace {

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Shows that the rebuild and the floor meet the same page faults, so that their ratio is the
// cost of the evaluation alone.
class PageFaultCounter {
  public:
    PageFaultCounter() : start_(minorPageFaults()) {}
    void report(benchmark::State& state) const {
        state.counters["page_faults"] = benchmark::Counter(
            static_cast<double>(minorPageFaults() - start_), benchmark::Counter::kAvgIterations);
    }

  private:
    long start_;
};

// The arrays ask for huge pages; with them refused for the whole process, the same code meets
// the page faults of ordinary 4 KiB pages, so that both figures come from one run.
void allowHugePages(const benchmark::State& state) {
    const unsigned long refuse = state.range(2) == 0 ? 1 : 0;
    prctl(PR_SET_THP_DISABLE, refuse, 0, 0, 0);
}

void sampleCountsNormalsAndPages(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"samples", "normals", "huge_pages"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (std::int64_t count : kSampleCounts) {
        for (std::int64_t normals : {0, 1}) {
            for (std::int64_t hugePages : {0, 1})
                benchmark->Args({count, normals, hugePages});
        }
    }
}

void rebuild(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool withNormals = state.range(1) != 0;
    const testing::ColumnCurves columns(defaultGrid);
    allowHugePages(state);
    // Fresh arrays each time, as for a mesh that grows: the old ones are freed before the new
    // are allocated.
    Tessellation current;
    const PageFaultCounter faults;
    for (auto _ : state) {
        current = {};
        current = tessellate(columns.curves, samples, samples, withNormals);
        benchmark::DoNotOptimize(current.triangles.get());
        benchmark::ClobberMemory();
    }
    faults.report(state);
    countPerIteration(state, samples);
}

void rebuildInPlace(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool withNormals = state.range(1) != 0;
    const testing::ColumnCurves columns(defaultGrid);
    allowHugePages(state);
    Tessellation current = tessellate(columns.curves, samples, samples, withNormals);
    const PageFaultCounter faults;
    for (auto _ : state) {
        tessellateInto(current, columns.curves, samples, samples, withNormals);
        benchmark::DoNotOptimize(current.triangles.get());
        benchmark::ClobberMemory();
    }
    faults.report(state);
    countPerIteration(state, samples);
}

// Any byte value will do: every byte costs the same.
constexpr int kFillByte = 0x3f;

FloatArray writtenFloats(std::size_t count) {
    FloatArray floats = uninitializedFloats(count);
    std::memset(floats.get(), kFillByte, count * sizeof(float));
    return floats;
}

// The floor for a rebuild on two threads: each writes, page faults included, half of each of
// the same fresh arrays, as the rebuild's two halves do.
FloatArray writtenFloatsInTwoHalves(std::size_t count) {
    FloatArray floats = uninitializedFloats(count);
    const std::size_t half = count / 2;
    std::thread second(
        [&] { std::memset(floats.get() + half, kFillByte, (count - half) * sizeof(float)); });
    std::memset(floats.get(), kFillByte, half * sizeof(float));
    second.join();
    return floats;
}

// Fresh arrays of the rebuild's sizes, each filled by `write` and replaced as the patch replaces
// its own.
template <typename Write>
void measureFloor(benchmark::State& state, Write write) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool withNormals = state.range(1) != 0;
    const std::size_t triangles = triangleCountFor(samples, samples);
    allowHugePages(state);
    Tessellation current;
    const PageFaultCounter faults;
    for (auto _ : state) {
        current = {};
        current.triangles = write(9 * triangles);
        if (withNormals) current.normals = write(9 * triangles);
        benchmark::DoNotOptimize(current.triangles.get());
        benchmark::ClobberMemory();
    }
    faults.report(state);
    countPerIteration(state, samples);
}

// The same arrays written again where they lie.
void inPlaceMemoryFloor(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool withNormals = state.range(1) != 0;
    const std::size_t floats = 9 * triangleCountFor(samples, samples);
    allowHugePages(state);
    Tessellation current;
    current.triangles = writtenFloats(floats);
    if (withNormals) current.normals = writtenFloats(floats);
    const PageFaultCounter faults;
    for (auto _ : state) {
        std::memset(current.triangles.get(), kFillByte, floats * sizeof(float));
        if (withNormals) std::memset(current.normals.get(), kFillByte, floats * sizeof(float));
        benchmark::DoNotOptimize(current.triangles.get());
        benchmark::ClobberMemory();
    }
    faults.report(state);
    countPerIteration(state, samples);
}

void memoryFloor(benchmark::State& state) {
    measureFloor(state, writtenFloats);
}

void twoThreadMemoryFloor(benchmark::State& state) {
    measureFloor(state, writtenFloatsInTwoHalves);
}

BENCHMARK(rebuild)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(memoryFloor)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(twoThreadMemoryFloor)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(rebuildInPlace)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(inPlaceMemoryFloor)->Apply(sampleCountsNormalsAndPages);

}  // namespace
}  // namespace velmora::bench
