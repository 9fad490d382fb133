#pragma once

#include <cstddef>

namespace velmora {

// What became of a write, in the cases the console treats differently, whatever the system's own
// codes for them.
enum class WriteOutcome {
    Written,
    // The reader has closed its end or reset the connection: its output is lost silently.
    ReaderGone,
    // The descriptor has no room now; `written` bytes of the text went, the rest did not.
    WouldBlock,
    // Anything else (a full disk, a file-size limit, an I/O error), which the console says.
    Failed,
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    // The system's error for Failed, as errno names it; 0 otherwise.
    int error = 0;
    // For WouldBlock, how much of the text went before the room ran out: only a descriptor that
    // another program made non-blocking takes part of a short message.
    std::size_t written = 0;
};

// Writes all of `text`, waiting for room as long as the reader takes. A regular file that fails
// part-way (a full disk, a file-size limit) is cut back to where the text began, so that it ends
// with a whole message.
WriteResult writeWhole(int descriptor, const char* text, std::size_t length);

// Writes `text` only if the descriptor can be known to take it now, never waiting for room, and
// never changing the descriptor's mode, which the program shares with the shell and the reader.
// On Linux that is what polls writable: a pipe with room for PIPE_BUF bytes (a text no longer
// than that, as the console's messages are, goes in whole or not at all), a regular file, a
// terminal that is not stopped. On Windows, where neither a pipe's nor a console's room can be
// known, only a disk file or the null device.
WriteResult writeIfRoom(int descriptor, const char* text, std::size_t length);

// Returns once a write of a short text would not stop part-way: once the descriptor polls
// writable; at once for a pipe, which takes such a text whole or not at all, and on Windows,
// which cannot tell.
void waitForRoom(int descriptor);

// The longest text that a pipe takes whole or not at all: PIPE_BUF on POSIX. On Windows a
// blocking write to a pipe returns only once all of it is in, so there is no such bound.
std::size_t longestWholePipeWrite();

// Whether the two descriptors write to one place (the same file, pipe, terminal or console), so
// that what is written to them must stay in one order.
bool sameDestination(int first, int second);

// Makes a write to a reader that has gone away, or past a file-size limit, fail instead of ending
// the process, where the system ends it for those by default (SIGPIPE, SIGXFSZ).
void keepFailedWritesFromEndingTheProcess();

}  // namespace velmora
