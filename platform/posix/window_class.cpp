#include "platform/window_class.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <optional>

namespace velmora {

namespace {

// How long a window manager is given to let the window go, or to take it on again, before the
// program goes on anyway.
constexpr std::chrono::milliseconds kStateWait{1000};
constexpr int kStatePollMilliseconds = 5;

// The state a window manager keeps in the window's WM_STATE; nothing where none manages it.
std::optional<long> windowManagerState(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, wmState, 0, 1, False, wmState, &type, &format, &items,
                           &left, &data) != Success) {
        return std::nullopt;
    }
    std::optional<long> state;
    if (type == wmState && format == 32 && items == 1) state = reinterpret_cast<long*>(data)[0];
    if (data != nullptr) XFree(data);
    return state;
}

// Polls the window's state until `reached` holds for it, or the wait is over.
template <typename Reached>
void waitForState(Display* display, Window window, Reached reached) {
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + kStateWait;
    while (!reached(windowManagerState(display, window)) &&
           std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, kStatePollMilliseconds);
    }
}

}  // namespace

// The toolkit maps the window and waits until it shows, so a window manager has taken it on
// before the class can be set, and many read the class only then. The ICCCM's way to change it
// is to withdraw the window, change it and map the window again; that is done where a window
// manager shows the window, by the state it keeps, once it has let the window go. It is shown, so
// unmapping it withdraws it: the synthetic unmap that XWithdrawWindow adds, which is for an
// icon, could reach a window manager after the window is mapped again and withdraw it then.
void setWindowClass(const char* instanceName, const char* className) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) return;
    // Xlib's record takes non-const strings but only reads them.
    XClassHint hint{const_cast<char*>(instanceName), const_cast<char*>(className)};
    if (windowManagerState(display, window) != NormalState) {
        XSetClassHint(display, window, &hint);
        XFlush(display);
        return;
    }
    XUnmapWindow(display, window);
    waitForState(display, window,
                 [](std::optional<long> now) { return !now || *now == WithdrawnState; });
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    // Taken on again before the program goes on to ask more of the window manager.
    waitForState(display, window,
                 [](std::optional<long> now) { return now && *now == NormalState; });
}

}  // namespace velmora
