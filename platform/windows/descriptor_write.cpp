#include "platform/descriptor_write.h"

#include <io.h>
#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstdint>

namespace velmora {

namespace {

// A pipe whose reader has closed fails with ERROR_NO_DATA (Wine's with ERROR_PIPE_NOT_CONNECTED),
// which the C runtime calls EINVAL, or with ERROR_BROKEN_PIPE, which it calls EPIPE; a socket
// whose peer reset it with WSAECONNRESET or ERROR_NETNAME_DELETED. The system's own code is
// read at once, before any other call can change it.
WriteResult failedWrite() {
    const DWORD systemError = GetLastError();
    const int error = errno;
    if (systemError == ERROR_NO_DATA || systemError == ERROR_PIPE_NOT_CONNECTED ||
        systemError == ERROR_BROKEN_PIPE || systemError == ERROR_NETNAME_DELETED ||
        systemError == WSAECONNRESET || error == EPIPE) {
        return {WriteOutcome::ReaderGone, 0};
    }
    return {WriteOutcome::Failed, error};
}

HANDLE handleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A function of a system DLL that every process has loaded, looked up so that the program
// imports nothing beyond the DLLs it already needs, and runs where the system lacks it.
template <typename Function>
Function systemFunction(const wchar_t* module, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

// The null device, told from a serial port, a printer or Wine's own character devices, all of
// which may wait.
bool isNullDevice(HANDLE handle) {
    using Query = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FS_INFORMATION_CLASS);
    static const auto query = systemFunction<Query>(L"ntdll.dll", "NtQueryVolumeInformationFile");
    IO_STATUS_BLOCK status;
    FILE_FS_DEVICE_INFORMATION device{};
    return query != nullptr &&
           query(handle, &status, &device, sizeof device, FileFsDeviceInformation) == 0 &&
           device.DeviceType == FILE_DEVICE_NULL;
}

// Windows tells nothing of a pipe's or a console's room: a console's output waits while the
// user selects text in its window, and under Wine while its terminal is not read. Only a disk
// file and the null device can be known to take a write at once.
bool takesWritesAtOnce(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            return true;
        case FILE_TYPE_CHAR:
            return !isConsole(handle) && isNullDevice(handle);
        default:
            return false;
    }
}

// Whether the handles are one object: CompareObjectHandles, where the system has it (Windows 10
// on, and Wine).
bool sameObject(HANDLE first, HANDLE second) {
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    static const auto compare = systemFunction<Compare>(L"kernelbase.dll", "CompareObjectHandles");
    return compare != nullptr && compare(first, second);
}

bool sameFile(HANDLE first, HANDLE second) {
    BY_HANDLE_FILE_INFORMATION one, other;
    return GetFileType(first) == FILE_TYPE_DISK && GetFileType(second) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(first, &one) && GetFileInformationByHandle(second, &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace

// A disk file that fails part-way keeps what it took: the C runtime writes in its text mode,
// whose line ends make the part written differ from the part of the text.
WriteResult writeWhole(int descriptor, const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const int written = _write(descriptor, text + done, static_cast<unsigned>(length - done));
        if (written < 0) return failedWrite();
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// Making a pipe or a console non-blocking would change it for every process that shares it; so
// what cannot be known to take the write now is left to a writer that may wait.
WriteResult writeIfRoom(int descriptor, const char* text, std::size_t length) {
    if (!takesWritesAtOnce(handleOf(descriptor))) return {WriteOutcome::WouldBlock, 0};
    return writeWhole(descriptor, text, length);
}

void waitForRoom(int) {}

// One console has one order, whichever of its handles is written; a pipe or a file given as
// both (2>&1) is one object.
std::size_t longestWholePipeWrite() {
    return SIZE_MAX;
}

bool sameDestination(int first, int second) {
    const HANDLE one = handleOf(first), other = handleOf(second);
    if (one == INVALID_HANDLE_VALUE || other == INVALID_HANDLE_VALUE) return false;
    return one == other || (isConsole(one) && isConsole(other)) || sameObject(one, other) ||
           sameFile(one, other);
}

// There are no such signals here: the write fails.
void keepFailedWritesFromEndingTheProcess() {}

}  // namespace velmora
