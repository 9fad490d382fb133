#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace velmora {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardError = 2;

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

}  // namespace

// A launcher may start the program with a standard descriptor closed, and the console's writes
// to it would fail. The display's connection is no descriptor here, so nothing else can take
// it; where NUL cannot be opened either, it stays closed, and writes to it fail as lost output.
void guardStandardStreams() {
    for (int descriptor = kStandardInput; descriptor <= kStandardError; ++descriptor) {
        if (isClosed(descriptor)) openNullDevice(descriptor);
    }
}

}  // namespace velmora
