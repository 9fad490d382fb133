#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>

namespace velmora {

enum class ConsoleStream { Output, Errors };

// The program's console: whole messages written in order to two descriptors, by a thread of its
// own, so that a reader that stops reading (a paused pager, a stopped terminal) never holds up
// the caller for more than a moment. While the writer keeps up, each message is written before
// print returns, so it falls in order among anything else written to the same descriptors.
// Messages that find the queue full are dropped whole, and one line on the error descriptor
// says how many once the reader takes output again. A reader that has gone away (EPIPE) loses
// its messages silently; any other failure (a full disk, a file-size limit, EIO) is said once,
// with its reason, and is remembered as lost output. The queue is set aside once, so that a
// message is written even when memory has run short.
class Console {
  public:
    // Messages kept for a reader that has stopped, beyond what its pipe holds.
    static constexpr std::size_t kQueueCapacity = 64;
    // A longer message is cut; the program's own are far shorter.
    static constexpr std::size_t kMaxMessageLength = 240;

    // The process's own, on standard output and standard error.
    static Console& standard();

    Console(int outputDescriptor, int errorDescriptor);
    // Waits a little for what is queued to be written, then leaves a writer that is still stuck
    // to the end of the process.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Formats one message and writes it.
    __attribute__((format(printf, 3, 4))) void print(ConsoleStream stream, const char* format, ...);
    void vprint(ConsoleStream stream, const char* format, va_list args);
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
