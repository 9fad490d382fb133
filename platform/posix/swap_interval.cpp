#include "platform/swap_interval.h"

#include <GL/glx.h>

#include "platform/extension_list.h"

namespace velmora {

namespace {

constexpr int kOneRefreshPerSwap = 1;

template <typename Function>
Function lookUp(const char* name) {
    return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

void askForSwapsPacedByTheDisplay() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr) return;
    // In this order: the SGI one sends its request to the server even for a context the server
    // does not know (a direct software one), which the server answers with an error that ends
    // the program.
    if (listsExtension(extensions, "GLX_EXT_swap_control")) {
        using SwapInterval = void (*)(Display*, GLXDrawable, int);
        if (const auto swapInterval = lookUp<SwapInterval>("glXSwapIntervalEXT")) {
            swapInterval(display, drawable, kOneRefreshPerSwap);
            return;
        }
    }
    if (listsExtension(extensions, "GLX_MESA_swap_control")) {
        using SwapInterval = int (*)(unsigned);
        const auto swapInterval = lookUp<SwapInterval>("glXSwapIntervalMESA");
        if (swapInterval != nullptr && swapInterval(kOneRefreshPerSwap) == 0) return;
    }
    if (listsExtension(extensions, "GLX_SGI_swap_control")) {
        using SwapInterval = int (*)(int);
        if (const auto swapInterval = lookUp<SwapInterval>("glXSwapIntervalSGI")) {
            swapInterval(kOneRefreshPerSwap);
        }
    }
}

}  // namespace velmora
