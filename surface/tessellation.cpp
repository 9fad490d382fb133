#include "surface/tessellation.h"

#include <array>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/check.h"
#include "platform/processors.h"
#include "surface/triangle_normal.h"

namespace velmora {

namespace {

// A parameter stepped by 1 / (count - 1) and accumulated in float, in order, whoever samples
// with it. The last value carries the rounding of every step, added up: 1 exactly at some counts,
// 1 + 3.7e-6 at 500, 15 ulp below 1 at 1024.
std::vector<float> accumulatedParameters(std::uint32_t count) {
    std::vector<float> values(count);
    const float step = 1.0f / static_cast<float>(count - 1);
    float t = 0;
    for (float& value : values) {
        value = t;
        t += step;
    }
    return values;
}

// Powers of v: every cross curve is evaluated at the same values.
struct ParameterPowers {
    std::vector<double> t1, t2, t3;

    explicit ParameterPowers(std::uint32_t count) : t1(count), t2(count), t3(count) {
        const std::vector<float> t = accumulatedParameters(count);
        for (std::size_t j = 0; j < count; ++j) {
            t1[j] = t[j];
            t2[j] = t1[j] * t1[j];
            t3[j] = t2[j] * t1[j];
        }
    }
};

// Coordinates of one row of samples, or of normals, apart.
struct RowCoordinates {
    const float* __restrict x;
    const float* __restrict y;
    const float* __restrict z;

    Point3 at(std::size_t j) const { return {x[j], y[j], z[j]}; }
    RowCoordinates shifted(std::size_t by) const { return {x + by, y + by, z + by}; }
};

// The samples of one cross curve twice: by coordinate, for the loops that vectorise across
// samples, and as points, for copying whole corners into the triangles. The points carry one
// float of padding, so that a 16-byte copy of the last one stays inside.
struct SampleRow {
    std::vector<float> x, y, z, points;

    explicit SampleRow(std::size_t count) : x(count), y(count), z(count), points(3 * count + 1) {}

    // As pointAt computes them.
    void sample(const BezierCurve& curve, const ParameterPowers& v) {
        const CubicCoefficients cx = curve.coefX, cy = curve.coefY, cz = curve.coefZ;
        const double *t1 = v.t1.data(), *t2 = v.t2.data(), *t3 = v.t3.data();
        float *px = x.data(), *py = y.data(), *pz = z.data();
        const std::size_t count = x.size();
        for (std::size_t j = 0; j < count; ++j) {
            px[j] = cx.valueAt(t1[j], t2[j], t3[j]);
            py[j] = cy.valueAt(t1[j], t2[j], t3[j]);
            pz[j] = cz.valueAt(t1[j], t2[j], t3[j]);
        }
        float* out = points.data();
        for (std::size_t j = 0; j < count; ++j, out += 3) {
            out[0] = px[j];
            out[1] = py[j];
            out[2] = pz[j];
        }
    }

    RowCoordinates coordinates() const { return {x.data(), y.data(), z.data()}; }
};

// The normals of one triangle of each cell, by coordinate, so that the loop computing them
// stores whole vectors. One triangle per loop, and outputs that overlap no input, let each loop
// vectorise.
struct NormalCoordinates {
    std::vector<float> x, y, z;

    explicit NormalCoordinates(std::size_t cells) : x(cells), y(cells), z(cells) {}

    void compute(RowCoordinates v0, RowCoordinates v1, RowCoordinates v2) {
        float* __restrict nx = x.data(), * __restrict ny = y.data(), * __restrict nz = z.data();
        const std::size_t cells = x.size();
        for (std::size_t j = 0; j < cells; ++j) {
            const Point3 normal = triangleNormal(v0.at(j), v1.at(j), v2.at(j));
            nx[j] = normal.x;
            ny[j] = normal.y;
            nz[j] = normal.z;
        }
    }

    RowCoordinates coordinates() const { return {x.data(), y.data(), z.data()}; }
};

// The normals of each cell's triangles (p00, p10, p11) and (p11, p01, p00), for one row of cells.
struct NormalRow {
    NormalCoordinates first, second;

    explicit NormalRow(std::size_t cells) : first(cells), second(cells) {}

    void compute(RowCoordinates top, RowCoordinates bottom) {
        first.compute(top, bottom, bottom.shifted(1));
        second.compute(bottom.shifted(1), top.shifted(1), top);
    }
};

constexpr std::size_t kWideCopy = 4 * sizeof(float), kExactCopy = 3 * sizeof(float);

// Four floats in one register: a point or a normal and a float of padding.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 loadFour(const float* from) {
    Float4 four;
    std::memcpy(&four, from, kWideCopy);
    return four;
}

inline Float4 padded(Point3 point) {
    return Float4{point.x, point.y, point.z, 0};
}

// Three points of three floats, each stored as 16 bytes, its own 12 and 4 that the next store
// overwrites, but the last, of which `lastCopy` bytes are stored.
inline float* storeThree(float* out, Float4 a, Float4 b, Float4 c, std::size_t lastCopy) {
    std::memcpy(out, &a, kWideCopy);
    std::memcpy(out + 3, &b, kWideCopy);
    std::memcpy(out + 6, &c, lastCopy);
    return out + 9;
}

// One row of cells in one pass: the six corners of each cell, (p00, p10, p11) and (p11, p01,
// p00), and, unless `normals` is null, each triangle's normal once for each of its vertices. The
// last copy of a row is exact, to stay inside the row's output.
void writeCellRow(const SampleRow& top, const SampleRow& bottom, const NormalRow* normals,
                  float*& vertexOut, float*& normalOut) {
    const std::size_t cells = top.x.size() - 1;
    const float* const topPoints = top.points.data();
    const float* const bottomPoints = bottom.points.data();
    const RowCoordinates first = normals ? normals->first.coordinates() : RowCoordinates{};
    const RowCoordinates second = normals ? normals->second.coordinates() : RowCoordinates{};
    auto copyCell = [&](std::size_t j, std::size_t lastCopy) {
        const Float4 p00 = loadFour(topPoints + 3 * j), p01 = loadFour(topPoints + 3 * j + 3);
        const Float4 p10 = loadFour(bottomPoints + 3 * j);
        const Float4 p11 = loadFour(bottomPoints + 3 * j + 3);
        vertexOut = storeThree(vertexOut, p00, p10, p11, kWideCopy);
        vertexOut = storeThree(vertexOut, p11, p01, p00, lastCopy);
        if (normals) {
            const Float4 n1 = padded(first.at(j)), n2 = padded(second.at(j));
            normalOut = storeThree(normalOut, n1, n1, n1, kWideCopy);
            normalOut = storeThree(normalOut, n2, n2, n2, lastCopy);
        }
    };
    for (std::size_t j = 0; j + 1 < cells; ++j) {
        copyCell(j, kWideCopy);
    }
    copyCell(cells - 1, kExactCopy);
}

// The rows of cells [firstCellRow, endCellRow), each written at its own place in the arrays, so
// that disjoint ranges of rows can be written at the same time. Rows are sampled at the given
// accumulated u; a range samples its own first row, which the range before it samples as its last.
struct CellRows {
    const BezierCurve (&columnCurves)[4];
    const std::vector<float>& u;
    const ParameterPowers& v;
    std::size_t first, end;
};

// Where the rows of cells go: nine floats a triangle, and as many normals unless null.
struct MeshArrays {
    float* triangles;
    float* normals;
};

inline void writeCellRows(const CellRows& rows, MeshArrays out) {
    const BezierCurve(&columnCurves)[4] = rows.columnCurves;
    const std::vector<float>& u = rows.u;
    const ParameterPowers& v = rows.v;
    const std::size_t firstCellRow = rows.first, endCellRow = rows.end;
    const std::size_t m = v.t1.size(), cellsPerRow = m - 1;
    float* vertexOut = out.triangles + 18 * cellsPerRow * firstCellRow;
    float* normalOut = out.normals ? out.normals + 18 * cellsPerRow * firstCellRow : nullptr;

    // Two rows of samples at a time: each row of cells is written as soon as both its rows are
    // known, while they are still in the cache.
    SampleRow top(m), bottom(m);
    NormalRow normals(out.normals ? cellsPerRow : 0);
    BezierCurve cross;
    for (std::size_t i = firstCellRow; i <= endCellRow; ++i) {
        cross.setPoints(columnCurves[0].pointAt(u[i]), columnCurves[1].pointAt(u[i]),
                        columnCurves[2].pointAt(u[i]), columnCurves[3].pointAt(u[i]));
        bottom.sample(cross, v);
        if (i > firstCellRow) {
            if (out.normals) normals.compute(top.coordinates(), bottom.coordinates());
            writeCellRow(top, bottom, out.normals ? &normals : nullptr, vertexOut, normalOut);
        }
        std::swap(top, bottom);
    }
}

// The row writer compiled three times, with everything it calls inlined: for any x86-64, for
// AVX2 and for AVX-512 (the set of Skylake servers and of Zen 4 on). All do the same IEEE
// operations in the same order, with no fused multiply-add, so they give the same bits; the
// baseline does two doubles at a time, AVX2 four and AVX-512 eight.
__attribute__((flatten)) void writeCellRowsBaseline(const CellRows& rows, MeshArrays out) {
    writeCellRows(rows, out);
}

#if defined(__x86_64__)
__attribute__((target("avx2"), flatten)) void writeCellRowsAvx2(const CellRows& rows,
                                                                MeshArrays out) {
    writeCellRows(rows, out);
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"), flatten)) void writeCellRowsAvx512(
    const CellRows& rows, MeshArrays out) {
    writeCellRows(rows, out);
}
#endif

// Elsewhere than on x86-64 there is only the baseline, and the set given goes unread.
void writeCellRowsWith([[maybe_unused]] InstructionSet instructions, const CellRows& rows,
                       MeshArrays out) {
#if defined(__x86_64__)
    if (instructions == InstructionSet::Avx512) return writeCellRowsAvx512(rows, out);
    if (instructions == InstructionSet::Avx2) return writeCellRowsAvx2(rows, out);
#endif
    writeCellRowsBaseline(rows, out);
}

}  // namespace

bool isAvailable(InstructionSet instructions) {
    switch (instructions) {
        case InstructionSet::Baseline:
            return true;
        case InstructionSet::Avx2:
#if defined(__x86_64__)
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
        case InstructionSet::Avx512:
#if defined(__x86_64__)
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#else
            return false;
#endif
    }
    return false;
}

unsigned rebuildThreadCount(std::size_t triangles) {
    static const unsigned processors = availableProcessors();
    return rebuildThreadCount(triangles, processors);
}

InstructionSet fastestInstructionSet() {
    static const InstructionSet fastest =
        isAvailable(InstructionSet::Avx512) ? InstructionSet::Avx512
        : isAvailable(InstructionSet::Avx2) ? InstructionSet::Avx2
                                            : InstructionSet::Baseline;
    return fastest;
}

Tessellation tessellate(const BezierCurve (&columnCurves)[4], std::uint32_t curveCount,
                        std::uint32_t evaluationsPerCurve, bool withNormals,
                        InstructionSet instructions) {
    Tessellation result;
    tessellateInto(result, columnCurves, curveCount, evaluationsPerCurve, withNormals,
                   instructions);
    return result;
}

void tessellateInto(Tessellation& mesh, const BezierCurve (&columnCurves)[4],
                    std::uint32_t curveCount, std::uint32_t evaluationsPerCurve, bool withNormals,
                    InstructionSet instructions) {
    // Below, the counts wrap and the loops run out of bounds.
    VELMORA_CHECK(curveCount, >=, kFewestSamples);
    VELMORA_CHECK(evaluationsPerCurve, >=, kFewestSamples);
    const std::size_t count = triangleCountFor(curveCount, evaluationsPerCurve);
    mesh.triangles.resize(9 * count);
    if (withNormals) mesh.normals.resize(9 * count);

    const std::vector<float> u = accumulatedParameters(curveCount);
    const ParameterPowers v(evaluationsPerCurve);
    const std::size_t cellRows = curveCount - 1;
    float* const normals = withNormals ? mesh.normals.get() : nullptr;
    auto write = [&](std::size_t first, std::size_t end) {
        writeCellRowsWith(instructions, {columnCurves, u, v, first, end},
                          {mesh.triangles.get(), normals});
    };
    // Each later range of rows on a thread of its own, the first on the calling thread; the
    // futures' destructors wait for them on every way out, and get() passes on what they threw.
    // A thread the system refuses costs only time: the calling thread writes that range itself,
    // to the same bits.
    const unsigned threads = rebuildThreadCount(count);
    auto rangeStart = [&](unsigned range) { return cellRows * range / threads; };
    std::array<std::future<void>, kMostRebuildThreads> laterRanges;
    for (unsigned range = 1; range < threads; ++range) {
        try {
            laterRanges[range] =
                std::async(std::launch::async, write, rangeStart(range), rangeStart(range + 1));
        } catch (const std::system_error&) {
            write(rangeStart(range), rangeStart(range + 1));
        }
    }
    write(0, rangeStart(1));
    for (std::future<void>& range : laterRanges) {
        if (range.valid()) range.get();
    }
}

}  // namespace velmora
