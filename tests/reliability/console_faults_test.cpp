// The real viewer started with a standard descriptor closed, as a launcher may start it, and with
// a console reader that goes away while it runs.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/harness/viewer_test.h"

namespace velmora::testing {
namespace {

struct ClosedDescriptor {
    int fd;
    const char* redirection;  // the shell's, closing it for the program it runs
};

void PrintTo(const ClosedDescriptor& closed, std::ostream* out) {
    *out << "descriptor " << closed.fd;
}

class ClosedAtStart : public ::testing::TestWithParam<ClosedDescriptor> {};

TEST_P(ClosedAtStart, IsOpenedOnDevNullAndTheWindowDraws) {
    const ClosedDescriptor& closed = GetParam();
    e2e::ViewerLaunch launch;
    // The shell replaces itself by the viewer, its path as $0, which so runs as the child, with
    // the descriptor closed.
    launch.runner = {"sh", "-c", std::string("exec \"$0\" ") + closed.redirection};
    e2e::RunningViewer running(launch);
    ASSERT_TRUE(running.start());
    const std::optional<e2e::Image> picture = running.window().grab();
    ASSERT_TRUE(picture);
    EXPECT_GT(e2e::measure(*picture).litCount, 0u) << "the window is black";

    const std::filesystem::path descriptor =
        "/proc/" + std::to_string(running.process().pid()) + "/fd/" + std::to_string(closed.fd);
    EXPECT_EQ(std::filesystem::read_symlink(descriptor), "/dev/null");

    ASSERT_TRUE(running.window().pressKey(XK_Escape));
    EXPECT_TRUE(running.endsNormally(closed.fd != STDOUT_FILENO));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart,
                         ::testing::Values(ClosedDescriptor{STDIN_FILENO, "<&-"},
                                           ClosedDescriptor{STDOUT_FILENO, ">&-"},
                                           ClosedDescriptor{STDERR_FILENO, "2>&-"}),
                         [](const auto& info) { return "Fd" + std::to_string(info.param.fd); });

using GoneConsoleReader = e2e::ViewerTest;

TEST_F(GoneConsoleReader, LeavesTheViewerDrawingAndAnsweringKeys) {
    // The set-up has read the banner and the first rebuild's messages.
    viewer().stopReadingOutput();
    for (KeySym key : {'m', 'j', 'p', 'n', 'h'}) {
        pressAndWaitForFrames(key);
    }
    ASSERT_TRUE(window().pressKey(XK_Escape));
    EXPECT_TRUE(running().endsNormally(false));
    EXPECT_EQ(viewer().errors(), "");
}

}  // namespace
}  // namespace velmora::testing
