#include "platform/window_class.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

namespace velmora {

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
