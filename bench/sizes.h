#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "surface/tessellation.h"

namespace velmora::bench {

// N = M for every benchmark of the patch: from the viewer's default to the largest allowed.
inline constexpr std::int64_t kSampleCounts[] = {10, 100, 1024, 2048};

// Registers each sample count, with normals (or lighting) off and on.
inline void sampleCountsAndNormals(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"samples", "normals"});
    for (std::int64_t count : kSampleCounts) {
        benchmark->Args({count, 0});
        benchmark->Args({count, 1});
    }
}

// Per sample and per triangle figures, from which the report computes its ratios.
inline void countPerIteration(benchmark::State& state, std::uint32_t samples) {
    const double triangles = static_cast<double>(triangleCountFor(samples, samples));
    state.counters["samples"] = static_cast<double>(samples) * samples;
    state.counters["triangles"] = triangles;
    state.counters["per_triangle"] = benchmark::Counter(
        triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace velmora::bench
