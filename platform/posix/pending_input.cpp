#include "platform/pending_input.h"

#include <GL/glx.h>

namespace velmora {

namespace {

struct Search {
    Atom deleteWindow;
    bool found;
};

// Notes a match and takes nothing: the toolkit reads every event itself, in order.
Bool noteKeyOrClose(Display* /*display*/, XEvent* event, XPointer search) {
    auto& s = *reinterpret_cast<Search*>(search);
    const bool close = event->type == ClientMessage && event->xclient.format == 32 &&
                       static_cast<Atom>(event->xclient.data.l[0]) == s.deleteWindow;
    if (event->type == KeyPress || close) s.found = true;
    return False;
}

}  // namespace

bool keyOrCloseIsWaiting() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return false;
    // The window manager's close is a WM_PROTOCOLS message naming WM_DELETE_WINDOW, which the
    // toolkit has interned already.
    static const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Search search{deleteWindow, false};
    XEvent unused;
    // Looks through the queue and what has come on the connection since, without waiting.
    XCheckIfEvent(display, &unused, noteKeyOrClose, reinterpret_cast<XPointer>(&search));
    return search.found;
}

}  // namespace velmora
