// The rebuild after a key press, next to the least any rebuild must do: fill arrays of the same
// size, fresh from the same allocator, page faults included, on as many threads as the rebuild
// writes on. A mesh written into fresh arrays is measured beside fresh arrays filled, one written
// where the old one lies, with no page to fault in, beside the same arrays filled again.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstring>
#include <thread>
#include <vector>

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

// Per triangle, and the threads the rebuild of that size writes on, which its floor writes on too.
void countRebuild(benchmark::State& state, std::uint32_t samples) {
    countPerIteration(state, samples);
    state.counters["threads"] = rebuildThreadCount(triangleCountFor(samples, samples));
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
    countRebuild(state, samples);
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
    countRebuild(state, samples);
}

// Any byte value will do: every byte costs the same.
constexpr int kFillByte = 0x3f;

// Writes every byte of the floats once, on as many threads as the rebuild of `triangles` writes
// its arrays, each thread its own part, as the rebuild's ranges of rows are: the floor of a
// rebuild on several threads is as many threads' memset, page faults included.
void fillOnRebuildThreads(float* floats, std::size_t count, std::size_t triangles) {
    const unsigned threads = rebuildThreadCount(triangles);
    auto fillPart = [=](unsigned part) {
        const std::size_t first = count * part / threads, end = count * (part + 1) / threads;
        std::memset(floats + first, kFillByte, (end - first) * sizeof(float));
    };
    std::vector<std::thread> laterParts;
    for (unsigned part = 1; part < threads; ++part)
        laterParts.emplace_back(fillPart, part);
    fillPart(0);
    for (std::thread& part : laterParts)
        part.join();
}

// The least any rebuild into fresh arrays must do: allocate the arrays of the rebuild's sizes,
// fill them on the rebuild's threads and replace them as the patch replaces its own.
void memoryFloor(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool withNormals = state.range(1) != 0;
    const std::size_t triangles = triangleCountFor(samples, samples);
    allowHugePages(state);
    Tessellation current;
    const PageFaultCounter faults;
    for (auto _ : state) {
        current = {};
        for (FloatArray* array : {&current.triangles, withNormals ? &current.normals : nullptr}) {
            if (array == nullptr) continue;
            *array = uninitializedFloats(9 * triangles);
            fillOnRebuildThreads(array->get(), 9 * triangles, triangles);
        }
        benchmark::DoNotOptimize(current.triangles.get());
        benchmark::ClobberMemory();
    }
    faults.report(state);
    countRebuild(state, samples);
}

// The same arrays filled again where they lie, on the rebuild's threads.
void inPlaceMemoryFloor(benchmark::State& state) {
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    const bool withNormals = state.range(1) != 0;
    const std::size_t triangles = triangleCountFor(samples, samples), floats = 9 * triangles;
    allowHugePages(state);
    Tessellation current;
    current.triangles = uninitializedFloats(floats);
    if (withNormals) current.normals = uninitializedFloats(floats);
    auto fill = [&] {
        fillOnRebuildThreads(current.triangles.get(), floats, triangles);
        if (withNormals) fillOnRebuildThreads(current.normals.get(), floats, triangles);
    };
    fill();  // their pages faulted in, as the last mesh's are
    const PageFaultCounter faults;
    for (auto _ : state) {
        fill();
        benchmark::DoNotOptimize(current.triangles.get());
        benchmark::ClobberMemory();
    }
    faults.report(state);
    countRebuild(state, samples);
}

BENCHMARK(rebuild)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(memoryFloor)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(rebuildInPlace)->Apply(sampleCountsNormalsAndPages);
BENCHMARK(inPlaceMemoryFloor)->Apply(sampleCountsNormalsAndPages);

}  // namespace
}  // namespace velmora::bench
