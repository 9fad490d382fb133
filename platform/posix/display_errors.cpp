#include "platform/display_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace velmora {

namespace {

std::atomic<bool> failed{false};

// Requests up to this code are the core protocol's, named in the display library's database.
constexpr int kLastCoreRequest = 127;

// In the display library's own words and layout, less its serial numbers, so that the message
// reads as it did when the library's own handler wrote it.
void writeError(Display* display, const XErrorEvent& error) {
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    std::fprintf(stderr, "X Error of failed request:  %s\n", text);
    if (error.request_code <= kLastCoreRequest) {
        const std::string code = std::to_string(error.request_code);
        char request[128] = "";
        XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", request, sizeof request);
        std::fprintf(stderr, "  Major opcode of failed request:  %d (%s)\n", error.request_code,
                     request);
    } else {
        // An extension's request, which the database names only by the extension's own code.
        std::fprintf(stderr,
                     "  Major opcode of failed request:  %d\n"
                     "  Minor opcode of failed request:  %d\n",
                     error.request_code, error.minor_code);
    }
    std::fprintf(stderr, "  Resource id in failed request:  0x%lx\n", error.resourceid);
}

int noteError(Display* display, XErrorEvent* error) {
    // Only the first: the requests that follow, the toolkit's teardown among them, fail for the
    // same window that is gone.
    if (!failed.exchange(true)) writeError(display, *error);
    return 0;
}

}  // namespace

void catchDisplayErrors() {
    XSetErrorHandler(noteError);
}

bool displayFailed() {
    return failed.load();
}

}  // namespace velmora
