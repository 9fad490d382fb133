// The real viewer started with a standard descriptor closed, as a launcher may start it, and with
// a console reader that goes away while it runs.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/reliability/viewer_driver.h"

namespace velmora::testing {
namespace {

using e2e::kTimeout;
using e2e::TestDisplay;
using e2e::ViewerWindow;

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
    const std::optional<std::string> display = testDisplayName();
    ASSERT_TRUE(display) << kNoTestDisplayMessage;
    TestDisplay x(*display);
    ASSERT_TRUE(x.isOpen());
    // The shell replaces itself by the viewer, which so runs as the child, with the descriptor
    // closed.
    ChildProcess viewer(
        {"sh", "-c", std::string("exec \"$0\" ") + closed.redirection, VELMORA_VIEWER_PATH},
        viewerEnvironment(display));

    const std::optional<Window> found = x.waitForWindow(kWindowTitle, kTimeout);
    ASSERT_TRUE(found) << "no window; the viewer wrote:\n" << viewer.errors();
    const ViewerWindow window(x.get(), *found);
    ASSERT_TRUE(window.waitForNewFrames(3, kTimeout)) << "the window shows no frames";
    const std::optional<e2e::Image> picture = window.grab();
    ASSERT_TRUE(picture);
    EXPECT_GT(e2e::measure(*picture).litCount, 0u) << "the window is black";

    const std::filesystem::path descriptor =
        "/proc/" + std::to_string(viewer.pid()) + "/fd/" + std::to_string(closed.fd);
    EXPECT_EQ(std::filesystem::read_symlink(descriptor), "/dev/null");

    ASSERT_TRUE(window.pressKey(XK_Escape));
    EXPECT_TRUE(endsNormally(viewer, Clock::now() + kTimeout, closed.fd != STDOUT_FILENO));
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
    EXPECT_TRUE(endsNormally(viewer(), Clock::now() + kTimeout, false));
    EXPECT_EQ(viewer().errors(), "");
}

}  // namespace
}  // namespace velmora::testing
