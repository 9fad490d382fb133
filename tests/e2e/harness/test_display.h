#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/harness/image.h"

namespace velmora::e2e {

// The window's WM_NAME, or nothing.
std::string windowName(Display* display, Window window);

// The window's WM_CLASS: its instance and class name, empty where it has none.
struct WindowClass {
    std::string instance;
    std::string className;
};
WindowClass windowClass(Display* display, Window window);

// The test's own connection to the X display the viewer runs on. X errors (a window that went
// away while it was being read, say) are ignored instead of ending the test process; the calls
// that fail say so by their results.
class TestDisplay {
  public:
    explicit TestDisplay(const std::string& name);
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    Display* get() const { return display_; }

    // Waits until exactly one top-level window with this WM_NAME is viewable. Nothing on a
    // timeout, and nothing as soon as there are two: the tests could not tell them apart.
    std::optional<Window> waitForWindow(const std::string& title,
                                        std::chrono::milliseconds timeout);

  private:
    Display* display_ = nullptr;
};

struct WindowGeometry {
    int x, y;  // relative to the root window: with no window manager, its parent
    int width, height;
};

// One viewer window, driven the way a user and a window manager would.
class ViewerWindow {
  public:
    ViewerWindow(Display* display, Window window);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // False if the display lacks the DAMAGE extension that waitForNewFrames needs.
    bool canCountFrames() const { return damage_ != 0; }

    std::string title() const;
    WindowClass windowClass() const;
    WindowGeometry geometry() const;

    // The window's contents. On Xvfb with no compositing this is what is visible on the screen
    // there, so another window on top would show up in it.
    std::optional<Image> grab() const;
    // Waits until the viewer has drawn at least `count` frames into the window, counted by the
    // DAMAGE extension's reports. After three, a key pressed before the call has been handled
    // and drawn: the first frame may have been under way, the ones after it read the key.
    bool waitForNewFrames(int count, std::chrono::milliseconds timeout) const;
    // The same, moving the pointer to and fro across the window meanwhile, a few pixels every few
    // milliseconds, as a user's hand does.
    bool waitForNewFramesWhileThePointerMoves(int count, std::chrono::milliseconds timeout) const;
    // Whether the viewer has drawn into the window since the last call, as far as the display has
    // handled the viewer's requests by now; the first call tells whether it has since the window
    // was found.
    bool drawnSinceAsked() const;

    // Gives the window the input focus and presses and releases the key through XTest, as a
    // keyboard would, with Shift held for a keysym on the key's shifted level. `keysym` is an X
    // keysym: for a printable ASCII character, its code. False if the display's keyboard has no
    // key for it.
    bool pressKey(KeySym keysym) const;
    // Unmaps or maps the window, as a window manager does when it hides or shows it, and waits
    // until the server has done it; false if that did not happen in time.
    bool setMapped(bool mapped, std::chrono::milliseconds timeout) const;
    // Resizes the window, as a user would by dragging its corner.
    void resize(int width, int height) const;
    // What a window manager does when the user closes the window: a WM_PROTOCOLS client
    // message carrying WM_DELETE_WINDOW.
    void closeLikeWindowManager() const;
    // Destroys the window, as another client may (xdotool windowclose, say); the viewer gets no
    // message, only errors for the window from then on.
    void destroyLikeAnotherClient() const;

  private:
    // waitForNewFrames, calling `meanwhile` every few milliseconds while it waits.
    bool waitForNewFrames(int count, std::chrono::milliseconds timeout,
                          const std::function<void()>& meanwhile) const;

    Display* display_;
    Window window_;
    Damage damage_ = 0;
    int damageNotify_ = 0;  // the event type of the damage reports
};

}  // namespace velmora::e2e
