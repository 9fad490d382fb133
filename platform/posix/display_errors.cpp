#include "platform/display_errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"

namespace velmora {

namespace {

std::atomic<bool> failed{false};
std::atomic<bool> connectionLost{false};
void (*endProgramAfterLoss)() = nullptr;

// Requests up to this code are the core protocol's, named in the display library's database.
constexpr int kLastCoreRequest = 127;

// In the display library's own words and layout, less its serial numbers, so that the message
// reads as it did when the library's own handler wrote it; one message, so that it comes whole.
void sayError(Display* display, const XErrorEvent& error) {
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    if (error.request_code <= kLastCoreRequest) {
        const std::string code = std::to_string(error.request_code);
        char request[128] = "";
        XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", request, sizeof request);
        report(ConsoleStream::Errors,
               "X Error of failed request:  %s\n"
               "  Major opcode of failed request:  %d (%s)\n"
               "  Resource id in failed request:  0x%lx\n",
               text, error.request_code, request, error.resourceid);
    } else {
        // An extension's request, which the database names only by the extension's own code.
        report(ConsoleStream::Errors,
               "X Error of failed request:  %s\n"
               "  Major opcode of failed request:  %d\n"
               "  Minor opcode of failed request:  %d\n"
               "  Resource id in failed request:  0x%lx\n",
               text, error.request_code, error.minor_code, error.resourceid);
    }
}

int noteError(Display* display, XErrorEvent* error) {
    // Only the first: the requests that follow, the toolkit's teardown among them, fail for the
    // same window that is gone.
    if (!failed.exchange(true)) sayError(display, *error);
    return 0;
}

// As the library tells a connection that the server closed (the server gone, or the connection
// killed) from another failure: the last read of a closed socket, which does not wait, fails
// with EAGAIN and leaves nothing to read.
bool closedByTheServer(Display* display, int error) {
    if (error == EPIPE) return true;
    int pending = 0;
    return error == EAGAIN && ioctl(ConnectionNumber(display), FIONREAD, &pending) >= 0 &&
           pending <= 0;
}

// The library's handler of a lost connection must not return, or the library ends the process
// itself.
[[noreturn]] int endAfterLostConnection(Display* display) {
    const int error = errno;
    // The program's end tears the driver down, which may ask the lost display again.
    if (connectionLost.exchange(true)) std::_Exit(EXIT_FAILURE);
    failed = true;
    if (closedByTheServer(display, error)) {
        report(ConsoleStream::Errors,
               "X connection to %s broken (explicit kill or server shutdown).\r\n",
               DisplayString(display));
    } else {
        report(ConsoleStream::Errors,
               "XIO:  fatal IO error %d (%s) on X server \"%s\"\r\n"
               "      after %lu requests (%lu known processed) with %d events remaining.\r\n",
               error, std::strerror(error), DisplayString(display), NextRequest(display) - 1,
               LastKnownRequestProcessed(display), QLength(display));
    }
    endProgramAfterLoss();
    std::_Exit(EXIT_FAILURE);
}

int noteMissingExtension(Display* display, const char* extension, const char* reason) {
    if (!connectionLost) {
        report(ConsoleStream::Errors, "Xlib:  extension \"%s\" %s on display \"%s\".\n", extension,
               reason, DisplayString(display));
    }
    return 0;
}

}  // namespace

void catchDisplayErrors(void (*endProgram)()) {
    endProgramAfterLoss = endProgram;
    XSetErrorHandler(noteError);
    XSetIOErrorHandler(endAfterLostConnection);
    XSetExtensionErrorHandler(noteMissingExtension);
}

bool displayFailed() {
    return failed.load();
}

}  // namespace velmora
