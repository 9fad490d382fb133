// Without a display the toolkit says so and the program ends with an error, not a signal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/viewer_launch.h"

namespace velmora::e2e {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::Clock;
using testing::ExitStatus;

// A local display number with no server: neither its socket nor its lock file exists.
std::string missingDisplay() {
    for (int number = 4711;; ++number) {
        const std::string n = std::to_string(number);
        struct stat info;
        if (::stat(("/tmp/.X11-unix/X" + n).c_str(), &info) != 0 &&
            ::stat(("/tmp/.X" + n + "-lock").c_str(), &info) != 0) {
            return ":" + n;
        }
    }
}

void expectFailsToOpenTheDisplay(ChildProcess& viewer, const std::string& shownName) {
    const std::optional<ExitStatus> status = viewer.waitForExit(Clock::now() + 15s);
    ASSERT_TRUE(status) << "the viewer is still running without a display";
    EXPECT_TRUE(status->exited) << describe(*status);
    EXPECT_NE(status->code, 0);
    // freeglut's own message: "freeglut (<program>): failed to open display '<name>'".
    const std::string& errors = viewer.errors();
    EXPECT_EQ(errors.rfind("freeglut (", 0), 0u) << "stderr: " << errors;
    EXPECT_NE(errors.find("): failed to open display '" + shownName + "'\n"), std::string::npos)
        << "stderr: " << errors;
}

TEST(NoDisplayTest, ADisplayThatDoesNotExist) {
    const std::string display = missingDisplay();
    ChildProcess viewer({VELMORA_VIEWER_PATH}, testing::viewerEnvironment(display));
    expectFailsToOpenTheDisplay(viewer, display);
}

TEST(NoDisplayTest, DisplayUnset) {
    ChildProcess viewer({VELMORA_VIEWER_PATH}, testing::viewerEnvironment(std::nullopt));
    expectFailsToOpenTheDisplay(viewer, "");
}

}  // namespace
}  // namespace velmora::e2e
