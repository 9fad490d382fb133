// The real viewer under valgrind's memcheck on Xvfb: several rebuilds with normals on and off,
// then the end by Esc or by closing the window; and starts without a usable display.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness/running_viewer.h"
#include "tests/reliability/key_model.h"
#include "tests/support/console.h"

namespace velmora::testing {
namespace {

// Distinct from any status of the viewer's own, so that a memcheck finding cannot pass as one.
constexpr int kMemcheckFailure = 99;
// Slow under valgrind: llvmpipe's compiler runs on the simulated processor.
constexpr auto kTimeout = std::chrono::seconds(150);

std::vector<std::string> memcheck() {
    return {"valgrind", "--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite",
            "--error-exitcode=" + std::to_string(kMemcheckFailure),
            // Mesa unloads its driver at exit; its leaks must still name it to be suppressed.
            "--keep-debuginfo=yes", "--num-callers=40",
            "--suppressions=" VELMORA_MEMCHECK_SUPPRESSIONS};
}

enum class Ending { Escape, CloseWindow };

void PrintTo(Ending ending, std::ostream* out) {
    *out << (ending == Ending::Escape ? "Esc" : "window closed");
}

class Memcheck : public ::testing::TestWithParam<Ending> {};

TEST_P(Memcheck, RebuildsAndEndsCleanly) {
    e2e::ViewerLaunch launch;
    launch.runner = memcheck();
    launch.timeout = kTimeout;
    e2e::RunningViewer running(launch);
    ASSERT_TRUE(running.start());
    ChildProcess& viewer = running.process();
    const auto deadline = Clock::now() + kTimeout;
    auto printedCount = [&](std::size_t n) {
        return viewer.waitForOutput(
            [&](auto& out) { return printedTriangleCounts(out).size() >= n; }, deadline);
    };
    ASSERT_TRUE(printedCount(1)) << viewer.errors();

    // Normals on, a denser patch with normals, normals off, a denser patch without.
    const char steps[] = {'p', 'm', 'p', 'j'};
    ExpectedViewer expected;
    std::vector<long> expectedCounts{expected.triangles()};
    for (char key : steps) {
        expected.press(static_cast<unsigned char>(key));
        expectedCounts.push_back(expected.triangles());
        ASSERT_TRUE(running.type({&key, 1}));
        ASSERT_TRUE(printedCount(expectedCounts.size())) << "no rebuild after " << key;
    }
    if (GetParam() == Ending::Escape) {
        ASSERT_TRUE(running.type(std::string(1, kEscape)));
    } else {
        running.window().closeLikeWindowManager();
    }
    // Status 0, not memcheck's, and the teardown last.
    EXPECT_TRUE(running.endsNormally());
    EXPECT_EQ(printedTriangleCounts(viewer.output()), expectedCounts);
}

INSTANTIATE_TEST_SUITE_P(Endings, Memcheck, ::testing::Values(Ending::Escape, Ending::CloseWindow),
                         [](const auto& info) {
                             return info.param == Ending::Escape ? "Escape" : "CloseWindow";
                         });

// No display: the toolkit's own message and its failure status, with memcheck finding nothing on
// the way out.
class MemcheckWithoutDisplay : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(MemcheckWithoutDisplay, EndsWithTheToolkitsMessage) {
    std::vector<std::string> argv = memcheck();
    argv.push_back(VELMORA_VIEWER_PATH);
    ChildProcess viewer(argv, {{"DISPLAY", GetParam()}});
    const auto ended = viewer.waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(ended.has_value()) << "the viewer did not end";
    EXPECT_TRUE(ended->exited && ended->code != 0 && ended->code != kMemcheckFailure)
        << describe(*ended) << "\n"
        << viewer.errors();
    EXPECT_NE(viewer.errors().find("failed to open display"), std::string::npos) << viewer.errors();
}

INSTANTIATE_TEST_SUITE_P(Displays, MemcheckWithoutDisplay,
                         ::testing::Values(std::nullopt, std::string(":9999")),
                         [](const auto& info) { return info.param ? "Nonexistent" : "Unset"; });

}  // namespace
}  // namespace velmora::testing
