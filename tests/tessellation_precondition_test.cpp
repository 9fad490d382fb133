// A count below the fewest must stop the rebuild at once, in every build, rather than let it wrap
// around and run out of bounds; what stops it says the values it compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "surface/tessellation.h"
#include "tests/support/column_curves.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

struct RefusedCounts {
    std::uint32_t curves, evaluations;
    const char* said;  // the check's text, as a regular expression
};

TEST(TessellationPreconditionDeathTest, ACountBelowTwoIsRefusedWithTheValuesCompared) {
    // Forks without running the program again, which a user-mode emulator could not start.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    const testing::ColumnCurves columns(defaultGrid);
    const RefusedCounts cases[] = {
        {1, 10, "Check failed: curveCount >= kFewestSamples \\(1 >= 2\\) at .*tessellation\\.cpp:"},
        {0, 10, "Check failed: curveCount >= kFewestSamples \\(0 >= 2\\) at .*tessellation\\.cpp:"},
        {10, 1,
         "Check failed: evaluationsPerCurve >= kFewestSamples \\(1 >= 2\\) at "
         ".*tessellation\\.cpp:"},
        {10, 0,
         "Check failed: evaluationsPerCurve >= kFewestSamples \\(0 >= 2\\) at "
         ".*tessellation\\.cpp:"},
        // The first that fails is said.
        {0, 1, "Check failed: curveCount >= kFewestSamples \\(0 >= 2\\)"},
    };
    for (const RefusedCounts& refused : cases) {
        SCOPED_TRACE(std::to_string(refused.curves) + " x " + std::to_string(refused.evaluations));
        EXPECT_DEATH(tessellate(columns.curves, refused.curves, refused.evaluations, true),
                     refused.said);
    }
    // The smallest counts allowed pass.
    EXPECT_NE(tessellate(columns.curves, 2, 2, true).triangles, nullptr);
}

}  // namespace
}  // namespace velmora
