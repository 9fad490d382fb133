// Digests of the scene's mesh, computed once and kept here, so that a change of any bit of the
// rebuild's results, by a compiler, its flags or a refactoring, fails a test. Needs nothing but
// the surface library, so that it runs on any machine the library is built for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "surface/tessellation.h"
#include "tests/support/column_curves.h"
#include "tests/support/instruction_set_name.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

// FNV-1a, 64 bits, of the array's bytes.
std::uint64_t digestOf(const float* values, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t k = 0; k < count * sizeof(float); ++k) {
        hash ^= bytes[k];
        hash *= 0x100000001b3u;
    }
    return hash;
}

// The normals held once for each vertex, one a triangle, as the digests were taken; empty if any
// triangle's vertices carry different normals.
std::vector<float> oneNormalPerTriangle(const float* vertexNormals, std::size_t triangles) {
    std::vector<float> normals;
    for (std::size_t k = 0; k < triangles; ++k) {
        const float* first = vertexNormals + 9 * k;
        for (int corner = 1; corner < 3; ++corner) {
            if (std::memcmp(first, first + 3 * corner, 3 * sizeof(float)) != 0) return {};
        }
        normals.insert(normals.end(), first, first + 3);
    }
    return normals;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct MeshDigest {
    std::uint32_t curveCount, evaluationsPerCurve;
    std::uint64_t triangles, normals;
};

// The smallest patch, the scene's default, counts whose accumulated u or v ends off 1, both
// orders of an uneven pair, and a patch large enough to be written on two threads.
constexpr MeshDigest kDigests[] = {
    {2, 2, 0xcb4866a0f36f4c05u, 0xec1fbdb6a25dff15u},
    {10, 10, 0x6a69569a0a51239bu, 0xdd04ff41978df34bu},
    {11, 13, 0x3fc6bbe9cc7d095du, 0x35b3508ba5643e6cu},
    {20, 7, 0x6c1aa1bff76fb83du, 0x26c2a4934898eecau},
    {7, 20, 0x95b055ba79b74531u, 0x3ce21b2e3a512025u},
    {300, 300, 0xad919933af4a8182u, 0x1678ee958511877bu},
};
static_assert(triangleCountFor(300, 300) >= kTwoThreadTriangleCount);

class MeshDigests : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(MeshDigests, AreTheRecordedOnesLitAndUnlit) {
    if (!isAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the instruction set";
    const testing::ColumnCurves columns(defaultGrid);
    for (const MeshDigest& expected : kDigests) {
        const std::uint32_t n = expected.curveCount, m = expected.evaluationsPerCurve;
        SCOPED_TRACE("N = " + std::to_string(n) + ", M = " + std::to_string(m));
        const std::size_t triangles = triangleCountFor(n, m);

        const Tessellation unlit = tessellate(columns.curves, n, m, false, GetParam());
        ASSERT_NE(unlit.triangles, nullptr);
        EXPECT_EQ(hex(digestOf(unlit.triangles.get(), 9 * triangles)), hex(expected.triangles))
            << "unlit triangles";
        EXPECT_EQ(unlit.normals, nullptr);

        const Tessellation lit = tessellate(columns.curves, n, m, true, GetParam());
        ASSERT_NE(lit.triangles, nullptr);
        ASSERT_NE(lit.normals, nullptr);
        EXPECT_EQ(hex(digestOf(lit.triangles.get(), 9 * triangles)), hex(expected.triangles))
            << "lit triangles";
        const std::vector<float> normals = oneNormalPerTriangle(lit.normals.get(), triangles);
        ASSERT_EQ(normals.size(), 3 * triangles) << "a triangle's vertices carry different normals";
        EXPECT_EQ(hex(digestOf(normals.data(), normals.size())), hex(expected.normals))
            << "normals";
    }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, MeshDigests,
                         ::testing::Values(InstructionSet::Baseline, InstructionSet::Avx2,
                                           InstructionSet::Avx512),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace velmora
