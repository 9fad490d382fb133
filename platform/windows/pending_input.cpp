#include "platform/pending_input.h"

#include <windows.h>

namespace velmora {

namespace {

// A key's WM_CHAR comes of its WM_KEYDOWN once the toolkit takes that, and Alt with a key is a
// WM_SYSKEYDOWN. A close is WM_CLOSE, or the WM_SYSCOMMAND that asks for one, as the window
// manager posts it.
constexpr UINT kKeysAndCloses[] = {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_CLOSE, WM_QUIT};

bool waiting(MSG& message, UINT type) {
    return PeekMessage(&message, nullptr, type, type, PM_NOREMOVE) != 0;
}

}  // namespace

bool keyOrCloseIsWaiting() {
    MSG message;
    for (const UINT type : kKeysAndCloses) {
        if (waiting(message, type)) return true;
    }
    return waiting(message, WM_SYSCOMMAND) && (message.wParam & 0xFFF0) == SC_CLOSE;
}

}  // namespace velmora
