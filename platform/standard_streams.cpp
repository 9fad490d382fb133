#include "platform/standard_streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmora {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardError = 2;

#ifdef _WIN32
// Closed when the C runtime holds no handle for it, or, as Wine gives a descriptor closed by the
// launcher, a handle that takes no read or write of nothing. Pipes and consoles are not asked:
// a pipe's reader may take an empty write for the end, and a console's read may wait.
bool isClosed(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return true;
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) return false;
    char nothing = 0;
    DWORD done = 0;
    const BOOL taken = descriptor == kStandardInput
                           ? ReadFile(handle, &nothing, 0, &done, nullptr)
                           : WriteFile(handle, &nothing, 0, &done, nullptr);
    return !taken && GetLastError() == ERROR_INVALID_HANDLE;
}

// Puts `opened` at `descriptor`, where open may not have put it: it takes the lowest free one,
// which is lower when a descriptor below could not be filled.
void moveTo(int opened, int descriptor) {
    if (opened == descriptor) return;
    _dup2(opened, descriptor);
    _close(opened);
}

bool openNullDevice(int descriptor) {
    const int opened = _open("NUL", descriptor == kStandardInput ? _O_RDONLY : _O_WRONLY);
    if (opened == -1) return false;
    moveTo(opened, descriptor);
    return true;
}

// The display's connection is no descriptor there, so nothing else can take a closed one; it is
// opened only so that writes to it succeed, as they do on Linux.
void fillWithDeadEnd(int) {}
#else
bool isClosed(int descriptor) {
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// As on Windows above.
void moveTo(int opened, int descriptor) {
    if (opened == descriptor) return;
    dup2(opened, descriptor);
    close(opened);
}

bool openNullDevice(int descriptor) {
    const int opened = open("/dev/null", descriptor == kStandardInput ? O_RDONLY : O_WRONLY);
    if (opened == -1) return false;
    moveTo(opened, descriptor);
    return true;
}

// One end of a pipe whose other end is closed: every write fails with EPIPE, every read finds
// the end of the input.
void fillWithDeadEnd(int descriptor) {
    int ends[2];
    if (pipe(ends) != 0) return;
    const bool reading = descriptor == kStandardInput;
    const int kept = reading ? ends[0] : ends[1];
    const int other = reading ? ends[1] : ends[0];
    // Also closes the other end, if the pipe took this descriptor for it.
    moveTo(kept, descriptor);
    if (other != descriptor) close(other);
}
#endif

}  // namespace

// A launcher may start the program with a standard descriptor closed. The toolkit's display
// connection would then take it, and the console's output would go into the display's stream;
// on Windows the console's writes to it would fail.
void guardStandardStreams() {
    for (int descriptor = kStandardInput; descriptor <= kStandardError; ++descriptor) {
        if (isClosed(descriptor) && !openNullDevice(descriptor)) fillWithDeadEnd(descriptor);
    }
}

}  // namespace velmora
