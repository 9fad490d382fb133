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

#include "platform/check.h"
#include "platform/descriptor_write.h"

namespace velmora {

struct Console::State : std::enable_shared_from_this<State> {
    struct Message {
        // vsnprintf tells the length of the whole text, which may not have fit: the rest is cut.
        Message(ConsoleStream stream, const char* format, va_list args) : stream(stream) {
            const int whole = std::vsnprintf(text, sizeof text, format, args);
            length = std::min(whole > 0 ? std::size_t(whole) : 0, kMaxMessageLength);
        }
        // What is left of it once the first `written` bytes have gone.
        Message rest(std::size_t written) const {
            Message left = *this;
            left.length = length - written;
            std::memmove(left.text, text + written, left.length);
            return left;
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

    // Where a message goes: its own queue, count and writer, so that a reader that stalls holds
    // up no other. Both streams share one when they write to one place, and so keep one order.
    struct Destination {
        std::vector<Message> queue;  // oldest first; reserved at once, so queueing needs no memory
        // The message the writer has taken from the queue: while it waits for room it is not yet
        // written, and is dropped if the console finishes first; once writing, it is on its way.
        enum class Held { Nothing, WaitingForRoom, Writing } held = Held::Nothing;
        std::size_t dropped = 0;  // since it was last said
        std::thread writer;

        Destination() { queue.reserve(kQueueCapacity); }
        bool idle() const { return queue.empty() && held == Held::Nothing; }
    };

    const int descriptors[2];  // by ConsoleStream
    Destination destinations[2];
    Destination* const routes[2];  // by ConsoleStream
    std::mutex mutex;
    std::condition_variable changed;
    bool everyMessageWritten = true;
    bool lost = false;
    bool stopping = false;

    State(int output, int errors)
        : descriptors{output, errors},
          routes{&destinations[0],
                 sameDestination(output, errors) ? &destinations[0] : &destinations[1]} {
        // A message longer than a pipe takes whole could reach its reader in part. The console
        // itself is what would fail, so the check writes straight to the error descriptor.
        VELMORA_CHECK_TO(CheckOutput::ErrorDescriptor, kMaxMessageLength, <=,
                         longestWholePipeWrite());
    }

    Destination& destinationOf(ConsoleStream stream) { return *routes[int(stream)]; }
    bool idle() const { return destinations[0].idle() && destinations[1].idle(); }

    // With the lock held. Written here while nothing waits for the same place, so it falls in
    // order with other writes.
    void submit(const Message& message) {
        Destination& destination = destinationOf(message.stream);
        if (destination.idle()) {
            const WriteResult result =
                writeIfRoom(descriptors[int(message.stream)], message.text, message.length);
            settle(message.stream, result);
            if (result.outcome == WriteOutcome::Written) sayDropped(destination);
            if (result.outcome != WriteOutcome::WouldBlock) return;
            if (!startWriter(destination)) {
                drop(destination);
                return;
            }
            enqueue(destination, message.rest(result.written));
        } else if (stopping) {
            // No writer takes it any more.
            drop(destination);
        } else {
            enqueue(destination, message);
        }
    }

    void drop(Destination& destination, std::size_t messages = 1) {
        destination.dropped += messages;
        if (messages != 0) everyMessageWritten = false;
    }

    void enqueue(Destination& destination, const Message& message) {
        if (destination.queue.size() == kQueueCapacity) {
            // The oldest waiting goes, so that the last message the reader gets is the newest.
            destination.queue.erase(destination.queue.begin());
            drop(destination);
        }
        destination.queue.push_back(message);
        changed.notify_all();
    }

    // The first failure other than a gone reader is said once, as a message of its own.
    void settle(ConsoleStream stream, const WriteResult& result) {
        if (result.outcome == WriteOutcome::Written || result.outcome == WriteOutcome::WouldBlock) {
            return;
        }
        everyMessageWritten = false;
        if (result.outcome != WriteOutcome::Failed || lost) return;
        lost = true;
        submit(notice("\nCannot write to standard %s: %s",
                      stream == ConsoleStream::Output ? "output" : "error",
                      std::strerror(result.error)));
    }

    // Once a destination's reader keeps up again: how many it missed, on standard error.
    void sayDropped(Destination& destination) {
        if (destination.dropped == 0) return;
        submit(droppedNotice(std::exchange(destination.dropped, 0)));
    }

    void runWriter(Destination& destination) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !destination.queue.empty() || stopping; });
            if (stopping) return;
            const Message message = destination.queue.front();
            destination.queue.erase(destination.queue.begin());
            const int descriptor = descriptors[int(message.stream)];
            destination.held = Destination::Held::WaitingForRoom;
            lock.unlock();
            waitForRoom(descriptor);
            lock.lock();
            // Counted as dropped by finish, which has given up on it.
            if (stopping) return;
            destination.held = Destination::Held::Writing;
            lock.unlock();
            const WriteResult result = writeWhole(descriptor, message.text, message.length);
            lock.lock();
            destination.held = Destination::Held::Nothing;
            settle(message.stream, result);
            if (destination.queue.empty()) sayDropped(destination);
            changed.notify_all();
        }
    }

    // Without a thread to be had, only what a descriptor takes at once is written.
    bool startWriter(Destination& destination) {
        if (!destination.writer.joinable() && !stopping) {
            try {
                destination.writer = std::thread(
                    [self = shared_from_this(), &destination] { self->runWriter(destination); });
            } catch (const std::exception&) {
            }
        }
        return destination.writer.joinable();
    }

    // With the lock held, once stopping: what each destination did not write is counted, and
    // said if standard error takes the line at once and no writer of its own is part-way
    // through a write there.
    void countWhatIsLeft() {
        for (Destination& destination : destinations) {
            drop(destination, destination.queue.size());
            destination.queue.clear();
            if (destination.held == Destination::Held::WaitingForRoom) drop(destination);
        }
        Destination& errors = destinationOf(ConsoleStream::Errors);
        for (Destination& destination : destinations) {
            if (destination.dropped == 0 || errors.held == Destination::Held::Writing) continue;
            const Message line = droppedNotice(destination.dropped);
            const WriteResult result =
                writeIfRoom(descriptors[int(ConsoleStream::Errors)], line.text, line.length);
            if (result.outcome == WriteOutcome::Written) destination.dropped = 0;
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
    const State::Message message(stream, format, args);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->submit(message);
}

Console::Delivery Console::waitUntilNoneWaits(std::chrono::milliseconds limit) {
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.changed.wait_for(lock, limit, [&] { return state.idle(); })) {
        return Delivery::SomeStillWaiting;
    }
    return state.everyMessageWritten ? Delivery::EveryOneWritten : Delivery::SomeNotWritten;
}

void Console::finish() {
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.stopping) return;
    // What is queued gets this long; the process must end soon whatever the reader does.
    state.changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return state.idle(); });
    state.stopping = true;
    state.countWhatIsLeft();
    state.changed.notify_all();
    // A writer waiting for room, or inside a write, on a reader that does not read keeps the
    // state alive until the process ends; one that waits for a message ends now.
    for (State::Destination& destination : state.destinations) {
        if (!destination.writer.joinable()) continue;
        if (destination.held == State::Destination::Held::Nothing) {
            lock.unlock();
            destination.writer.join();
            lock.lock();
        } else {
            destination.writer.detach();
        }
    }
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
