// The real viewer under a window manager (twm) on a private Xvfb of the test's own: asked to
// start iconified, it must start, print its banner, wait as an icon and draw once restored.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// After GoogleTest, whose names (None, Bool) Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/e2e/harness/running_viewer.h"
#include "tests/e2e/harness/test_display.h"
#include "tests/support/viewer_launch.h"

namespace velmora::testing {
namespace {

using e2e::kTimeout;

// The banner's last line, printed once the window is up.
constexpr char kBannerEnd[] = "More info at https://velmora.example/";

void pause(std::chrono::milliseconds interval) {
    poll(nullptr, 0, static_cast<int>(interval.count()));
}

// The window with this WM_NAME anywhere below `under`: a window manager puts the viewer's own
// window into a frame of its own, and an icon's window is not viewable.
std::optional<Window> findWindow(Display* display, Window under, const std::string& title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (e2e::windowName(display, children[i]) == title) {
            found = children[i];
        } else {
            found = findWindow(display, children[i], title);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The state a window manager has given the window in its WM_STATE property, NormalState or
// IconicState; nothing before it manages the window.
std::optional<long> windowManagerState(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &items,
                           &left, &data) != Success) {
        return std::nullopt;
    }
    std::optional<long> state;
    if (type == wmState && format == 32 && items >= 1) state = reinterpret_cast<long*>(data)[0];
    if (data != nullptr) XFree(data);
    return state;
}

// Whether some client, the window manager, redirects the root window's children to itself.
bool windowManagerRuns(Display* display) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) == 0) return false;
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// Polls `ready` until it holds or the timeout passes.
template <typename Ready>
bool waitUntil(Ready&& ready, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!ready()) {
        if (Clock::now() >= deadline) return false;
        pause(std::chrono::milliseconds(20));
    }
    return true;
}

// A private Xvfb with twm managing it, and the viewer started there with -iconic. A test skips
// when Xvfb or twm cannot be started here.
class IconicUnderWindowManager : public ::testing::Test {
  protected:
    void SetUp() override {
        // Xvfb writes the number of the display it took to the descriptor given.
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"},
            EnvironmentChanges{});
        if (!server_->waitForOutput(
                [](const std::string& output) { return output.find('\n') != output.npos; },
                Clock::now() + kTimeout)) {
            GTEST_SKIP() << "no private X server: Xvfb did not start\n" << server_->errors();
        }
        const std::string output = server_->output();
        displayName_ = ":" + output.substr(0, output.find('\n'));
        display_ = std::make_unique<e2e::TestDisplay>(displayName_);
        ASSERT_TRUE(display_->isOpen()) << "cannot open " << displayName_;

        windowManager_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"twm", "-f", VELMORA_TWM_CONFIG},
            // In the C locale twm asks for the one character set that the "fixed" font has.
            EnvironmentChanges{{"DISPLAY", displayName_}, {"LC_ALL", "C"}});
        if (!waitUntil([&] { return windowManagerRuns(display_->get()); }, kTimeout)) {
            GTEST_SKIP() << "no window manager: twm did not start\n" << windowManager_->errors();
        }

        std::vector<std::string> command = viewerCommand();
        command.push_back("-iconic");
        viewer_ = std::make_unique<ChildProcess>(command, viewerEnvironment(displayName_),
                                                 viewerLineEnds());
        ASSERT_TRUE(viewer_->waitForOutput(
            [](const std::string& printed) { return printed.find(kBannerEnd) != printed.npos; },
            Clock::now() + kTimeout))
            << "no banner: the viewer hangs before its window is up\n"
            << viewer_->errors();
        const std::optional<Window> window =
            findWindow(display(), DefaultRootWindow(display()), kWindowTitle);
        ASSERT_TRUE(window) << "the viewer's window is not on the display";
        window_ = *window;
        ASSERT_TRUE(waitUntil([&] { return windowManagerState(display(), window_) == IconicState; },
                              kTimeout))
            << "the window is not iconified";
    }

    Display* display() const { return display_->get(); }
    ChildProcess& viewer() { return *viewer_; }
    Window window() const { return window_; }

  private:
    // Ended in the reverse order: the viewer and the window manager before the display's
    // connection, and all of them before the server.
    std::unique_ptr<ChildProcess> server_;
    std::string displayName_;
    std::unique_ptr<e2e::TestDisplay> display_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> viewer_;
    Window window_ = 0;
};

TEST_F(IconicUnderWindowManager, DrawsOnceRestoredAndEndsOnEsc) {
    const e2e::ViewerWindow viewerWindow(display(), window());
    ASSERT_TRUE(viewerWindow.canCountFrames());
    // Mapping an iconified window asks the window manager to restore it.
    XMapWindow(display(), window());
    XSync(display(), False);
    ASSERT_TRUE(
        waitUntil([&] { return windowManagerState(display(), window()) == NormalState; }, kTimeout))
        << "the window manager did not restore the window";
    EXPECT_TRUE(viewerWindow.waitForNewFrames(3, kTimeout)) << "no frames once restored";
    ASSERT_TRUE(viewerWindow.pressKey(XK_Escape));
    EXPECT_TRUE(endsNormally(viewer(), Clock::now() + kTimeout));
}

TEST_F(IconicUnderWindowManager, EndsWhenTheWindowManagerClosesTheIcon) {
    e2e::ViewerWindow(display(), window()).closeLikeWindowManager();
    EXPECT_TRUE(endsNormally(viewer(), Clock::now() + kTimeout));
}

}  // namespace
}  // namespace velmora::testing
