#include "platform/swap_interval.h"

#include <windows.h>
// After windows.h, which it needs.
#include <GL/gl.h>

#include "platform/extension_list.h"

namespace velmora {

namespace {

constexpr int kOneRefreshPerSwap = 1;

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

}  // namespace

void askForSwapsPacedByTheDisplay() {
    const char* extensions = wglExtensions();
    if (extensions == nullptr || !listsExtension(extensions, "WGL_EXT_swap_control")) return;
    using SwapInterval = BOOL(WINAPI*)(int);
    if (const auto swapInterval = lookUp<SwapInterval>("wglSwapIntervalEXT")) {
        swapInterval(kOneRefreshPerSwap);
    }
}

}  // namespace velmora
