// Without a display the toolkit says so and the program ends through its own path with status 1,
// not a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "tests/support/console.h"
#include "tests/support/viewer_launch.h"

namespace velmora::e2e {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::Clock;
using testing::ExitStatus;

// The toolkit's message alone on stderr, in its own words, "freeglut (<program>): failed to open
// display '<name>'"; then the program's own end: the patch's teardown last, and status 1.
void expectFailsToOpenTheDisplay(ChildProcess& viewer, const std::string& shownName) {
    const std::optional<ExitStatus> status = viewer.waitForExit(Clock::now() + 15s);
    ASSERT_TRUE(status) << "the viewer is still running without a display";
    EXPECT_TRUE(status->exited && status->code == 1) << describe(*status);
    EXPECT_EQ(viewer.errors(), std::string("freeglut (") + VELMORA_VIEWER_PATH +
                                   "): failed to open display '" + shownName + "'\n");
    const std::string& output = viewer.output();
    const std::string_view teardown = testing::kTeardownMessage;
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), teardown.size())), teardown)
        << "stdout: " << output;
}

TEST(NoDisplayTest, ADisplayThatDoesNotExist) {
    const std::string display = testing::missingDisplay();
    ChildProcess viewer({VELMORA_VIEWER_PATH}, testing::viewerEnvironment(display));
    expectFailsToOpenTheDisplay(viewer, display);
}

TEST(NoDisplayTest, DisplayUnset) {
    ChildProcess viewer({VELMORA_VIEWER_PATH}, testing::viewerEnvironment(std::nullopt));
    expectFailsToOpenTheDisplay(viewer, "");
}

}  // namespace
}  // namespace velmora::e2e
