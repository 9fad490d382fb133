#include "platform/descriptor_write.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace velmora {

namespace {

// A TCP peer that resets the connection has gone away as surely as a pipe's reader that closed.
WriteResult failedWrite() {
    const int error = errno;
    if (error == EPIPE || error == ECONNRESET) return {WriteOutcome::ReaderGone, 0};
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

// Whether the descriptor takes a write now. A pipe with a free page, a regular file and a
// terminal that is not stopped say so; a full pipe and a stopped terminal do not. A terminal
// that polls writable almost always has room for a whole message too, though the system does
// not promise it.
bool hasRoom(int descriptor, int timeout) {
    pollfd writable{descriptor, POLLOUT, 0};
    while (poll(&writable, 1, timeout) < 0) {
        if (errno != EINTR) return true;  // let the write itself say what is wrong
    }
    // POLLERR and POLLHUP too: the write then fails at once, with the reason.
    return writable.revents != 0;
}

// A regular file that took part of a text and then failed gets that part taken back. Found only
// after the failure, so that a write that succeeds costs no more calls; the file position is
// then just past the part.
void takeBack(int descriptor, std::size_t part) {
    struct stat status;
    if (part == 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return;
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end < off_t(part)) return;
    if (ftruncate(descriptor, end - off_t(part)) == 0)
        lseek(descriptor, end - off_t(part), SEEK_SET);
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
        takeBack(descriptor, done);
        return result;
    }
    return {};
}

WriteResult writeIfRoom(int descriptor, const char* text, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        if (!hasRoom(descriptor, 0)) return {WriteOutcome::WouldBlock, 0, done};
        WriteResult result;
        const long written = writeOnce(descriptor, text + done, length - done, result);
        if (written < 0) {
            if (result.outcome == WriteOutcome::WouldBlock) {
                result.written = done;
            } else {
                takeBack(descriptor, done);
            }
            return result;
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

void waitForRoom(int descriptor) {
    // A pipe takes a write of at most PIPE_BUF bytes whole or not at all, however long it waits,
    // and adds it to a part-filled buffer that polls full; waiting for the poll would only take
    // longer.
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode)) return;
    hasRoom(descriptor, -1);
}

std::size_t longestWholePipeWrite() {
    return PIPE_BUF;
}

bool sameDestination(int first, int second) {
    struct stat one, other;
    if (fstat(first, &one) != 0 || fstat(second, &other) != 0) return false;
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

void keepFailedWritesFromEndingTheProcess() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace velmora
