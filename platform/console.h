#pragma once

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <memory>

namespace velmora {

enum class ConsoleStream { Output = 0, Errors = 1 };

// The program's console: whole messages written in order to two descriptors, and never a wait
// for a reader that stops reading (a paused pager, a stopped terminal, a console window whose
// text is being selected). A message that the descriptor can be known to take at once, with
// nothing queued before it, is written before print returns, so it falls in order among anything
// else written to the same descriptors. Otherwise it is queued for a writer thread of the
// console's own. Each destination has its own queue, writer and count of dropped messages, so
// that a reader that stalls holds up no other; the two descriptors share one when they write to
// the same place (2>&1, one terminal), and their messages keep one order. When a queue is full
// its oldest waiting message is dropped whole, so that the last one the reader gets is the
// newest; once the reader takes output again, one line on the error descriptor says how many
// were dropped, and so does finish when the reader is still stalled at exit. Without a thread
// (none to be had) messages that find no room are dropped in the same way. A reader that has
// gone away loses its messages silently; any other failure (a full disk, a file-size limit, EIO)
// is said once, with its reason, and is remembered as lost output. The queues are set aside
// once, so that a message is written even when memory has run short.
class Console {
  public:
    // Messages kept for each reader that has stopped, beyond what its pipe holds.
    static constexpr std::size_t kQueueCapacity = 64;
    // A longer message is cut. It must fit in one whole write to a pipe (checked when a console
    // is made); the program's longest is the banner's line that names where to read more, with
    // a path that is far shorter in any folder a user keeps the program in.
    static constexpr std::size_t kMaxMessageLength = 4000;

    // The process's own, on standard output and standard error.
    static Console& standard();

    Console(int outputDescriptor, int errorDescriptor);
    // Finishes, if finish has not been called.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Formats one message and writes it.
    __attribute__((format(printf, 3, 4))) void print(ConsoleStream stream, const char* format, ...);
    void vprint(ConsoleStream stream, const char* format, va_list args);
    enum class Delivery {
        // Every message printed so far was written whole.
        EveryOneWritten,
        // None waits any more, but some were dropped, lost to a failure or to a reader gone.
        SomeNotWritten,
        // Some still wait for their reader.
        SomeStillWaiting,
    };
    // Waits until no message printed so far waits to be written, or `limit` has passed, and
    // tells what became of them.
    Delivery waitUntilNoneWaits(std::chrono::milliseconds limit);
    // Waits half a second at most for what is queued, says how many messages a reader that is
    // still stalled did not get (a message a writer is already writing is not among them: it
    // arrives once the reader reads), and ends the writers. Messages printed later are written
    // only if the descriptor takes them at once.
    void finish();
    // Whether a message was lost to a failure other than a reader that has gone away.
    bool outputLost() const;

  private:
    struct State;
    // Shared with the writer, which may outlive the console when it is stuck at exit.
    std::shared_ptr<State> state_;
};

// Formats one message and writes it to the process's console, Console::standard().
__attribute__((format(printf, 2, 3))) void report(ConsoleStream stream, const char* format, ...);

}  // namespace velmora
