#include "platform/descriptor_write.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

namespace velmora {

namespace {

// A pipe whose reader has closed fails with ERROR_NO_DATA (Wine's with ERROR_PIPE_NOT_CONNECTED),
// which the C runtime calls EINVAL, or with ERROR_BROKEN_PIPE, which it calls EPIPE; the system's
// own code is read at once, before any other call can change it.
WriteResult failedWrite() {
    const DWORD systemError = GetLastError();
    const int error = errno;
    if (systemError == ERROR_NO_DATA || systemError == ERROR_PIPE_NOT_CONNECTED ||
        systemError == ERROR_BROKEN_PIPE || error == EPIPE) {
        return {WriteOutcome::ReaderGone, 0};
    }
    return {WriteOutcome::Failed, error};
}

}  // namespace

WriteResult writeWhole(int descriptor, const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const int written = _write(descriptor, text + done, static_cast<unsigned>(length - done));
        if (written < 0) return failedWrite();
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// Windows tells nothing of an anonymous pipe's room, and making it non-blocking would change the
// pipe for every process that shares it; so a pipe is taken to have none, and is left to a
// writer that may wait. A file, a console or the null device is written at once.
WriteResult writeIfRoom(int descriptor, const char* text, std::size_t length) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (GetFileType(handle) == FILE_TYPE_PIPE) return {WriteOutcome::WouldBlock, 0};
    return writeWhole(descriptor, text, length);
}

// There are no such signals here: the write fails.
void keepFailedWritesFromEndingTheProcess() {}

}  // namespace velmora
