// Built with assertions on, whatever the build type: a count below 2 must stop the rebuild at
// once rather than let it wrap around and run out of bounds.
#include <gtest/gtest.h>

#include <cstdint>

#include "surface/tessellation.h"
#include "tests/support/column_curves.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

struct Counts {
    std::uint32_t curves, evaluations;
};

TEST(TessellationPreconditionDeathTest, BothCountsBelowTwoAreRefused) {
    // Forks without running the program again, which a user-mode emulator could not start.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const testing::ColumnCurves columns(defaultGrid);
    for (const Counts counts : {Counts{1, 10}, Counts{10, 1}, Counts{0, 10}, Counts{10, 0}}) {
        SCOPED_TRACE(std::to_string(counts.curves) + " x " + std::to_string(counts.evaluations));
        EXPECT_DEATH(tessellate(columns.curves, counts.curves, counts.evaluations, true),
                     "curveCount >= 2 && evaluationsPerCurve >= 2");
    }
    // The smallest counts allowed pass.
    EXPECT_NE(tessellate(columns.curves, 2, 2, true).triangles, nullptr);
}

}  // namespace
}  // namespace velmora
