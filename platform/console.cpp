#include "platform/console.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/descriptor_write.h"

namespace velmora {

namespace {

// At exit, what is queued gets this long; the process must end soon whatever the reader does.
constexpr std::chrono::milliseconds kWaitAtExit{500};

struct Message {
    ConsoleStream stream = ConsoleStream::Output;
    std::size_t length = 0;
    char text[Console::kMaxMessageLength + 1];

    // vsnprintf tells the length of the whole text, which may not have fit: the part kept is cut.
    void format(const char* pattern, va_list args) {
        const int whole = std::vsnprintf(text, sizeof text, pattern, args);
        length = std::min(whole > 0 ? std::size_t(whole) : 0, Console::kMaxMessageLength);
    }
};

Message formatted(ConsoleStream stream, const char* format, ...) {
    Message message;
    message.stream = stream;
    va_list args;
    va_start(args, format);
    message.format(format, args);
    va_end(args);
    return message;
}

Message droppedNotice(std::size_t dropped) {
    return formatted(ConsoleStream::Errors,
                     "\n%zu console message%s dropped: the reader did not keep up", dropped,
                     dropped == 1 ? "" : "s");
}

}  // namespace

struct Console::State : std::enable_shared_from_this<State> {
    // By ConsoleStream: output, then errors.
    const int descriptors[2];
    std::mutex mutex;
    std::condition_variable changed;
    // The messages waiting for the writer: `count` of them from `head` on.
    std::array<Message, kQueueCapacity> ring;
    std::size_t head = 0;
    std::size_t count = 0;
    // Whether the writer holds a message taken from the ring.
    bool writing = false;
    std::size_t dropped = 0;
    bool lost = false;
    bool stopping = false;
    std::thread writer;

    State(int output, int errors) : descriptors{output, errors} {}
    int descriptorOf(ConsoleStream stream) const { return descriptors[int(stream)]; }
    bool idle() const { return count == 0 && !writing; }

    // The first failure other than a gone reader is said once, as a message of its own.
    void settle(ConsoleStream stream, const WriteResult& result) {
        if (result.outcome != WriteOutcome::Failed || lost) return;
        lost = true;
        submit(formatted(ConsoleStream::Errors, "\nCannot write to standard %s: %s",
                         stream == ConsoleStream::Output ? "output" : "error",
                         std::strerror(result.error)));
    }

    // With the lock held. While nothing waits, a message that the descriptor takes at once is
    // written here, in order among the process's other writes; otherwise the writer takes it.
    void submit(const Message& message) {
        if (idle()) {
            const WriteResult result =
                writeIfRoom(descriptorOf(message.stream), message.text, message.length);
            if (result.outcome != WriteOutcome::WouldBlock) {
                settle(message.stream, result);
                if (result.outcome == WriteOutcome::Written) sayDroppedIfRoom();
                return;
            }
            if (!startWriter()) {
                ++dropped;
                return;
            }
        }
        if (count == ring.size()) {
            // The oldest waiting goes, so that the last message the reader gets is the newest.
            head = (head + 1) % ring.size();
            --count;
            ++dropped;
        }
        ring[(head + count) % ring.size()] = message;
        ++count;
        changed.notify_all();
    }

    void sayDroppedIfRoom() {
        if (dropped == 0) return;
        const Message notice = droppedNotice(dropped);
        const int errors = descriptorOf(ConsoleStream::Errors);
        if (writeIfRoom(errors, notice.text, notice.length).outcome != WriteOutcome::WouldBlock) {
            dropped = 0;
        }
    }

    // Writes each message as the reader takes it; once none is left, says how many were dropped
    // meanwhile, before any message that comes later.
    void runWriter() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return count != 0 || stopping; });
            if (count == 0) return;
            const Message message = ring[head];
            head = (head + 1) % ring.size();
            --count;
            writing = true;
            lock.unlock();
            const WriteResult result =
                writeWhole(descriptorOf(message.stream), message.text, message.length);
            lock.lock();
            settle(message.stream, result);
            if (count == 0 && dropped != 0) {
                ring[head] = droppedNotice(dropped);
                count = 1;
                dropped = 0;
            }
            writing = false;
            changed.notify_all();
        }
    }

    bool startWriter() {
        if (writer.joinable()) return true;
        if (stopping) return false;
        try {
            writer = std::thread([self = shared_from_this()] { self->runWriter(); });
            return true;
        } catch (const std::exception&) {
            // No thread to be had: only what a descriptor takes at once is written.
            return false;
        }
    }
};

Console& Console::standard() {
    static Console console(1, 2);
    return console;
}

Console::Console(int outputDescriptor, int errorDescriptor)
    : state_(std::make_shared<State>(outputDescriptor, errorDescriptor)) {
    keepFailedWritesFromEndingTheProcess();
}

Console::~Console() {
    finish();
}

void Console::print(ConsoleStream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(stream, format, args);
    va_end(args);
}

void Console::vprint(ConsoleStream stream, const char* format, va_list args) {
    Message message;
    message.stream = stream;
    message.format(format, args);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->submit(message);
}

bool Console::waitUntilWritten(std::chrono::milliseconds limit) {
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    return state.changed.wait_for(lock, limit, [&] { return state.idle(); });
}

void Console::finish() {
    State& state = *state_;
    const bool written = waitUntilWritten(kWaitAtExit);
    std::unique_lock<std::mutex> lock(state.mutex);
    state.stopping = true;
    // What a reader still stalled did not get is said, if the error descriptor takes it at once.
    state.dropped += state.count + (state.writing ? 1 : 0);
    state.count = 0;
    state.writing = false;
    state.sayDroppedIfRoom();
    state.changed.notify_all();
    if (!state.writer.joinable()) return;
    if (!written) {
        // Stuck in a write to a reader that does not read; the thread keeps the state alive
        // until the process ends.
        state.writer.detach();
        return;
    }
    lock.unlock();
    state.writer.join();
}

bool Console::outputLost() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lost;
}

void report(ConsoleStream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Console::standard().vprint(stream, format, args);
    va_end(args);
}

}  // namespace velmora
