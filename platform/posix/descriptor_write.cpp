#include "platform/descriptor_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace velmora {

namespace {

WriteResult failedWrite() {
    const int error = errno;
    if (error == EPIPE) return {WriteOutcome::ReaderGone, 0};
    if (error == EAGAIN || error == EWOULDBLOCK) return {WriteOutcome::WouldBlock, 0};
    return {WriteOutcome::Failed, error};
}

// Returns the bytes written, or -1 with the failure in `result`.
long writeOnce(int descriptor, const char* text, std::size_t length, WriteResult& result) {
    for (;;) {
        const ssize_t written = ::write(descriptor, text, length);
        if (written >= 0 || errno != EINTR) {
            if (written < 0) result = failedWrite();
            return static_cast<long>(written);
        }
    }
}

// Whether the descriptor takes a write now. A pipe with room for PIPE_BUF bytes, a regular file
// and a terminal that is not stopped say so; a full pipe and a stopped terminal do not.
bool hasRoom(int descriptor) {
    pollfd writable{descriptor, POLLOUT, 0};
    while (poll(&writable, 1, 0) < 0) {
        if (errno != EINTR) return true;  // let the write itself say what is wrong
    }
    // POLLERR and POLLHUP too: the write then fails at once, with the reason.
    return writable.revents != 0;
}

void waitForRoom(int descriptor) {
    pollfd writable{descriptor, POLLOUT, 0};
    poll(&writable, 1, -1);
}

}  // namespace

WriteResult writeWhole(int descriptor, const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        WriteResult result;
        const long written = writeOnce(descriptor, text + done, length - done, result);
        if (written >= 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        // A descriptor that another program made non-blocking: wait for room as on any other.
        if (result.outcome == WriteOutcome::WouldBlock) {
            waitForRoom(descriptor);
            continue;
        }
        return result;
    }
    return {};
}

WriteResult writeIfRoom(int descriptor, const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        if (!hasRoom(descriptor)) return {WriteOutcome::WouldBlock, 0};
        WriteResult result;
        const long written = writeOnce(descriptor, text + done, length - done, result);
        if (written < 0) return result;
        // Only a socket or a descriptor made non-blocking by another program takes part of a
        // short message; the rest follows if there is room for it still.
        done += static_cast<std::size_t>(written);
    }
    return {};
}

void keepFailedWritesFromEndingTheProcess() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace velmora
