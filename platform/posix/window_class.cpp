#include "platform/window_class.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

namespace velmora {

// The toolkit maps the window, and waits until it shows, before glutCreateWindow returns, so the
// class comes just after: window managers and taskbars that follow a change of it take it. Those
// that read it only when they take the window on would need the window withdrawn and mapped
// again, which races with a window manager that is still starting and can lose the window.
void setWindowClass(const char* instanceName, const char* className) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) return;
    // Xlib's record takes non-const strings but only reads them.
    XClassHint hint{const_cast<char*>(instanceName), const_cast<char*>(className)};
    XSetClassHint(display, window, &hint);
    XFlush(display);
}

}  // namespace velmora
