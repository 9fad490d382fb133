#pragma once

#include <cstddef>

namespace velmora {

// What became of a write, in the cases the console treats differently, whatever the system's own
// codes for them.
enum class WriteOutcome {
    Written,
    // The reader has closed its end: its output is lost silently.
    ReaderGone,
    // The descriptor has no room now; nothing of the text was written.
    WouldBlock,
    // Anything else (a full disk, a file-size limit, an I/O error), which the console says.
    Failed,
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    // The system's error for Failed, as errno names it; 0 otherwise.
    int error = 0;
};

// Writes all of `text`, waiting for room as long as the reader takes.
WriteResult writeWhole(int descriptor, const char* text, std::size_t length);

// Writes `text` only if the descriptor takes it now, without waiting for room: a pipe with room
// for it (a text no longer than PIPE_BUF, as the console's messages are, goes in whole or not at
// all), a regular file, a terminal that is not stopped. On Windows a pipe's room cannot be known,
// and a pipe is taken to have none. Never changes the descriptor's mode, which the program shares
// with the shell and the reader.
WriteResult writeIfRoom(int descriptor, const char* text, std::size_t length);

// Makes a write to a reader that has gone away, or past a file-size limit, fail instead of ending
// the process, where the system ends it for those by default (SIGPIPE, SIGXFSZ).
void keepFailedWritesFromEndingTheProcess();

}  // namespace velmora
