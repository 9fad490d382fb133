#include "platform/console.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/descriptor_write.h"

namespace velmora {

struct Console::State : std::enable_shared_from_this<State> {
    struct Message {
        // vsnprintf tells the length of the whole text, which may not have fit: the rest is cut.
        Message(ConsoleStream stream, const char* format, va_list args) : stream(stream) {
            const int whole = std::vsnprintf(text, sizeof text, format, args);
            length = std::min(whole > 0 ? std::size_t(whole) : 0, kMaxMessageLength);
        }
        ConsoleStream stream;
        std::size_t length;
        char text[kMaxMessageLength + 1];
    };

    static Message notice(const char* format, ...) {
        va_list args;
        va_start(args, format);
        const Message message(ConsoleStream::Errors, format, args);
        va_end(args);
        return message;
    }

    static Message droppedNotice(std::size_t dropped) {
        return notice("\n%zu console message%s dropped: the reader did not keep up", dropped,
                      dropped == 1 ? "" : "s");
    }

    const int descriptors[2];  // by ConsoleStream
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> queue;  // oldest first; reserved at once, so queueing needs no memory
    bool writing = false;        // whether the writer holds a message taken from the queue
    std::size_t dropped = 0;
    bool lost = false;
    bool stopping = false;
    std::thread writer;

    State(int output, int errors) : descriptors{output, errors} { queue.reserve(kQueueCapacity); }
    bool idle() const { return queue.empty() && !writing; }
    WriteResult writeAtOnce(const Message& message) const {
        return writeIfRoom(descriptors[int(message.stream)], message.text, message.length);
    }

    // With the lock held. Written here while nothing waits, so it falls in order with other writes.
    void submit(const Message& message) {
        if (idle()) {
            const WriteResult result = writeAtOnce(message);
            settle(message.stream, result);
            if (result.outcome == WriteOutcome::Written) sayDroppedIfRoom();
            if (result.outcome != WriteOutcome::WouldBlock) return;
            if (!startWriter()) {
                ++dropped;
                return;
            }
        }
        enqueue(message);
    }

    void enqueue(const Message& message) {
        if (queue.size() == kQueueCapacity) {
            // The oldest waiting goes, so that the last message the reader gets is the newest.
            queue.erase(queue.begin());
            ++dropped;
        }
        queue.push_back(message);
        changed.notify_all();
    }

    // The first failure other than a gone reader is said once, as a message of its own.
    void settle(ConsoleStream stream, const WriteResult& result) {
        if (result.outcome != WriteOutcome::Failed || lost) return;
        lost = true;
        submit(notice("\nCannot write to standard %s: %s",
                      stream == ConsoleStream::Output ? "output" : "error",
                      std::strerror(result.error)));
    }

    void sayDroppedIfRoom() {
        if (dropped == 0) return;
        if (writeAtOnce(droppedNotice(dropped)).outcome != WriteOutcome::WouldBlock) dropped = 0;
    }

    // Once the queue is empty, says how many were dropped meanwhile, before any later message.
    void runWriter() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !queue.empty() || stopping; });
            if (queue.empty()) return;
            const Message message = queue.front();
            queue.erase(queue.begin());
            writing = true;
            lock.unlock();
            const WriteResult result =
                writeWhole(descriptors[int(message.stream)], message.text, message.length);
            lock.lock();
            settle(message.stream, result);
            if (queue.empty() && dropped != 0) enqueue(droppedNotice(std::exchange(dropped, 0)));
            writing = false;
            changed.notify_all();
        }
    }

    // Without a thread to be had, only what a descriptor takes at once is written.
    bool startWriter() {
        if (!writer.joinable() && !stopping) {
            try {
                writer = std::thread(&State::runWriter, shared_from_this());
            } catch (const std::exception&) {
            }
        }
        return writer.joinable();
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
    const State::Message message(stream, format, args);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->submit(message);
}

bool Console::waitUntilWritten(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->idle(); });
}

void Console::finish() {
    // What is queued gets this long; the process must end soon whatever the reader does.
    const bool written = waitUntilWritten(std::chrono::milliseconds(500));
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    state.stopping = true;
    state.dropped += state.queue.size() + (state.writing ? 1 : 0);
    state.queue.clear();
    state.writing = false;
    state.sayDroppedIfRoom();
    state.changed.notify_all();
    // A writer stuck on a reader that does not read keeps the state alive until the process ends.
    if (!written && state.writer.joinable()) state.writer.detach();
    lock.unlock();
    // Nothing starts a writer once stopping is set.
    if (state.writer.joinable()) state.writer.join();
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
