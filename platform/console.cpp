#include "platform/console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/descriptor_write.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

// How long a message that goes out at once is waited for: long enough for a writer that is merely
// slow to be scheduled, short enough that one stuck on a stalled reader costs a frame, once.
constexpr auto kWaitForWrite = 100ms;
// At exit, what is queued gets this long; the process must end soon whatever the reader does.
constexpr auto kWaitAtExit = 500ms;

struct Entry {
    ConsoleStream stream = ConsoleStream::Output;
    // Not zero for the line that stands in for this many dropped messages.
    std::size_t dropped = 0;
    std::size_t length = 0;
    char text[Console::kMaxMessageLength + 1];
};

// Formats a message into the entry, cut to the entry's room.
void formatInto(Entry& entry, ConsoleStream stream, const char* format, va_list args) {
    entry.stream = stream;
    entry.dropped = 0;
    const int length = std::vsnprintf(entry.text, sizeof entry.text, format, args);
    entry.length =
        std::min(length > 0 ? static_cast<std::size_t>(length) : 0, Console::kMaxMessageLength);
}

}  // namespace

struct Console::State {
    int descriptors[2] = {};
    std::mutex mutex;
    std::condition_variable changed;
    // A ring of entries: `count` from `head` on, the first of them being written while `writing`.
    // One is kept back for the line that counts the messages dropped when the rest are taken.
    std::array<Entry, kQueueCapacity + 1> ring;
    std::size_t head = 0;
    std::size_t count = 0;
    bool writing = false;
    std::uint64_t entriesQueued = 0;
    std::uint64_t entriesDone = 0;
    bool stopping = false;
    bool finished = false;
    bool writerRefused = false;
    bool lost = false;
    std::thread writer;

    int descriptorOf(ConsoleStream stream) const {
        return descriptors[stream == ConsoleStream::Output ? 0 : 1];
    }
    Entry& back() { return ring[(head + count - 1) % ring.size()]; }
    Entry& pushBack() {
        ++count;
        ++entriesQueued;
        return back();
    }

    // Writes one entry, without the lock; tells whether it was lost to anything but a reader that
    // has gone away. The first such loss is said on the error descriptor.
    bool deliver(Entry& entry, bool lossSaid) const {
        if (entry.dropped != 0) {
            const int length =
                std::snprintf(entry.text, sizeof entry.text,
                              "\n%zu console message%s dropped: the reader did not keep up",
                              entry.dropped, entry.dropped == 1 ? "" : "s");
            entry.length = static_cast<std::size_t>(length);
        }
        const WriteResult result = writeWhole(descriptorOf(entry.stream), entry.text, entry.length);
        if (result.outcome != WriteOutcome::Failed) return false;
        if (!lossSaid) {
            char line[160];
            const int length =
                std::snprintf(line, sizeof line, "\nCannot write to standard %s: %s",
                              entry.stream == ConsoleStream::Output ? "output" : "error",
                              std::strerror(result.error));
            writeWhole(descriptorOf(ConsoleStream::Errors), line, static_cast<std::size_t>(length));
        }
        return true;
    }

    void runWriter() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return count != 0 || stopping; });
            if (count == 0) break;
            // Appending never touches the entry being written, so it is written unlocked.
            Entry& entry = ring[head];
            writing = true;
            const bool lossSaid = lost;
            lock.unlock();
            const bool failed = deliver(entry, lossSaid);
            lock.lock();
            lost = lost || failed;
            writing = false;
            head = (head + 1) % ring.size();
            --count;
            ++entriesDone;
            changed.notify_all();
        }
        finished = true;
        changed.notify_all();
    }

    bool startWriter(const std::shared_ptr<State>& self) {
        if (writer.joinable()) return true;
        if (writerRefused) return false;
        try {
            writer = std::thread([self] { self->runWriter(); });
            return true;
        } catch (const std::exception&) {
            // No thread to be had: messages are written on the caller's thread, as they come.
            writerRefused = true;
            return false;
        }
    }
};

Console& Console::standard() {
    static Console console(1, 2);
    return console;
}

Console::Console(int outputDescriptor, int errorDescriptor) : state_(std::make_shared<State>()) {
    keepFailedWritesFromEndingTheProcess();
    state_->descriptors[0] = outputDescriptor;
    state_->descriptors[1] = errorDescriptor;
}

Console::~Console() {
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.writer.joinable()) return;
    state.stopping = true;
    state.changed.notify_all();
    const bool drained = state.changed.wait_for(lock, kWaitAtExit, [&] { return state.finished; });
    lock.unlock();
    if (drained) {
        state.writer.join();
    } else {
        // Stuck in a write to a reader that does not read; the thread keeps the state alive
        // until the process ends.
        state.writer.detach();
    }
}

void Console::print(ConsoleStream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(stream, format, args);
    va_end(args);
}

void Console::vprint(ConsoleStream stream, const char* format, va_list args) {
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.startWriter(state_)) {
        Entry entry;
        formatInto(entry, stream, format, args);
        state.lost = state.deliver(entry, state.lost) || state.lost;
        return;
    }
    if (state.count >= kQueueCapacity) {
        // Counted by the line at the back, or by a new one in the slot kept for it.
        if (state.back().dropped == 0) {
            Entry& notice = state.pushBack();
            notice.stream = ConsoleStream::Errors;
            notice.dropped = 0;
        }
        ++state.back().dropped;
        return;
    }
    // Only a message that goes out at once is waited for; behind others, order is kept anyway.
    const bool alone = state.count == 0;
    formatInto(state.pushBack(), stream, format, args);
    const std::uint64_t ticket = state.entriesQueued;
    state.changed.notify_all();
    if (alone) {
        state.changed.wait_for(lock, kWaitForWrite, [&] { return state.entriesDone >= ticket; });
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
