#include "platform/swap_interval.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <GL/gl.h>
#else
#include <GL/glx.h>
#endif

#include <cstring>

namespace velmora {

namespace {

constexpr int kOneRefreshPerSwap = 1;

bool offers(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool whole =
            (at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0');
        if (whole) return true;
    }
    return false;
}

#ifdef _WIN32
template <typename Function>
Function lookUp(const char* name) {
    // Through void (*)(), the type GCC lets any function pointer become without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// WGL's extensions, from whichever of its two queries the driver has, else from GL's own list,
// where older drivers name WGL's as well.
const char* wglExtensions() {
    using ExtensionsOfDevice = const char*(WINAPI*)(HDC);
    using Extensions = const char*(WINAPI*)();
    if (const auto ofDevice = lookUp<ExtensionsOfDevice>("wglGetExtensionsStringARB")) {
        if (const char* extensions = ofDevice(wglGetCurrentDC())) return extensions;
    }
    if (const auto extensions = lookUp<Extensions>("wglGetExtensionsStringEXT")) {
        if (const char* list = extensions()) return list;
    }
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}
#else
template <typename Function>
Function lookUp(const char* name) {
    return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}
#endif

}  // namespace

#ifdef _WIN32
void askForSwapsPacedByTheDisplay() {
    const char* extensions = wglExtensions();
    if (extensions == nullptr || !offers(extensions, "WGL_EXT_swap_control")) return;
    using SwapInterval = BOOL(WINAPI*)(int);
    if (const auto swapInterval = lookUp<SwapInterval>("wglSwapIntervalEXT")) {
        swapInterval(kOneRefreshPerSwap);
    }
}
#else
void askForSwapsPacedByTheDisplay() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr) return;
    // In this order: the SGI one sends its request to the server even for a context the server
    // does not know (a direct software one), which the server answers with an error that ends
    // the program.
    if (offers(extensions, "GLX_EXT_swap_control")) {
        using SwapInterval = void (*)(Display*, GLXDrawable, int);
        if (const auto swapInterval = lookUp<SwapInterval>("glXSwapIntervalEXT")) {
            swapInterval(display, drawable, kOneRefreshPerSwap);
            return;
        }
    }
    if (offers(extensions, "GLX_MESA_swap_control")) {
        using SwapInterval = int (*)(unsigned);
        const auto swapInterval = lookUp<SwapInterval>("glXSwapIntervalMESA");
        if (swapInterval != nullptr && swapInterval(kOneRefreshPerSwap) == 0) return;
    }
    if (offers(extensions, "GLX_SGI_swap_control")) {
        using SwapInterval = int (*)(int);
        if (const auto swapInterval = lookUp<SwapInterval>("glXSwapIntervalSGI")) {
            swapInterval(kOneRefreshPerSwap);
        }
    }
}
#endif

}  // namespace velmora
