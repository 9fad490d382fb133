// The console on pipes of the test's own: byte for byte while the reader keeps up, whole
// messages dropped and counted once while it does not, and lost output said once.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>

#include "tests/support/thread_refusal.h"

namespace velmora {
namespace {

// A pipe whose reading end the test holds, made non-blocking so that reading never waits.
class Pipe {
  public:
    Pipe() {
        if (pipe(ends_) != 0) throw std::runtime_error("no pipe");
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        if (leftOpen_) return;
        closeReadingEnd();
        close(ends_[1]);
    }
    // Leaves both ends open until the process ends, as the program leaves its console's: a
    // writer left stuck on the pipe may still be inside its write, and closing the descriptor
    // under it would race with that write.
    void leaveOpen() { leftOpen_ = true; }
    int writingEnd() const { return ends_[1]; }
    void closeReadingEnd() {
        if (ends_[0] != -1) close(ends_[0]);
        ends_[0] = -1;
    }
    // Everything written so far.
    std::string readAll() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        return text;
    }
    // Fills the pipe, so that the next write waits for a reader.
    void fill() {
        fcntl(ends_[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, '.');
        while (write(ends_[1], filler.data(), filler.size()) > 0) {
        }
        for (const char byte = '.'; write(ends_[1], &byte, 1) == 1;) {
        }
        fcntl(ends_[1], F_SETFL, 0);
    }

  private:
    int ends_[2] = {-1, -1};
    bool leftOpen_ = false;
};

// Reads from the pipe until `text` has come, or a few seconds have passed.
std::string readUntil(Pipe& pipe, const std::string& text) {
    std::string read;
    for (int tries = 0; tries < 500 && read.find(text) == std::string::npos; ++tries) {
        read += pipe.readAll();
        poll(nullptr, 0, 10);
    }
    return read;
}

std::string countMessages(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "\nNumber of triangles: " + std::to_string(i);
    return text;
}

TEST(Console, WritesEveryMessageByteForByteAndInOrder) {
    Pipe out, err;
    {
        Console console(out.writingEnd(), err.writingEnd());
        console.print(ConsoleStream::Output, "\nGenerates patch");
        console.print(ConsoleStream::Errors, "\nNot enough memory for %u x %u samples", 450u, 450u);
        // Written before print returns: what the reader has now is the whole message.
        EXPECT_EQ(err.readAll(), "\nNot enough memory for 450 x 450 samples");
        console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
        console.print(ConsoleStream::Output, "%s", "\nDeallocating memory for patch\n");
        EXPECT_FALSE(console.outputLost());
    }
    EXPECT_EQ(out.readAll(),
              "\nGenerates patch\nNumber of triangles: 162\nDeallocating memory for patch\n");
    EXPECT_EQ(err.readAll(), "");
}

// The messages of a print the reader got: a whole run of them, in order, ending with the newest.
struct Received {
    int first = -1;  // the oldest of the run kept at the end, or -1 if there is none
    int extra = 0;   // messages before that run: the one in the writer's hands when the pipe filled
};

Received receivedRun(const std::string& written, int last) {
    Received received;
    for (int first = 0; first <= last; ++first) {
        const std::string run = countMessages(first, last);
        if (written.size() < run.size() ||
            written.compare(written.size() - run.size(), run.size(), run) != 0) {
            continue;
        }
        received.first = first;
        const std::string before = written.substr(0, written.size() - run.size());
        for (std::size_t at = before.find('\n'); at != std::string::npos;
             at = before.find('\n', at + 1)) {
            ++received.extra;
        }
        return received;
    }
    return received;
}

TEST(Console, DropsTheOldestWaitingWhileTheReaderStallsAndCountsThemOnceItReads) {
    Pipe out, err;
    constexpr int kDropped = 40;
    constexpr int kMessages = int(Console::kQueueCapacity) + kDropped;
    constexpr int kNewestKept = kMessages - int(Console::kQueueCapacity);
    const std::string dropLine = " console messages dropped: the reader did not keep up";
    std::string written;
    {
        Console console(out.writingEnd(), err.writingEnd());
        out.fill();
        // None of these may wait for the reader: a print that did would hang here.
        for (int i = 0; i < kMessages; ++i) {
            console.print(ConsoleStream::Output, "\nNumber of triangles: %d", i);
        }
        EXPECT_EQ(err.readAll(), "") << "nothing said before the reader reads again";
        EXPECT_FALSE(console.outputLost());
        written = readUntil(out, countMessages(kNewestKept, kMessages - 1));
        EXPECT_TRUE(console.waitUntilWritten(std::chrono::seconds(30)));
    }
    written += out.readAll();
    written = written.substr(written.find_first_not_of('.'));
    // The queue keeps the newest; at most one older message, in the writer's hands when the
    // pipe filled, comes before them.
    const Received received = receivedRun(written, kMessages - 1);
    ASSERT_NE(received.first, -1) << written;
    EXPECT_LE(received.first, kNewestKept) << written;
    EXPECT_LE(received.extra, 1) << written;
    const int got = received.extra + kMessages - received.first;
    EXPECT_EQ(err.readAll(), "\n" + std::to_string(kMessages - got) + dropLine);
}

TEST(Console, SaysAtItsEndWhatAReaderStillStalledDidNotGet) {
    Pipe out, err;
    constexpr int kMessages = int(Console::kQueueCapacity) + 10;
    {
        Console console(out.writingEnd(), err.writingEnd());
        out.fill();
        for (int i = 0; i < kMessages; ++i) {
            console.print(ConsoleStream::Output, "\nNumber of triangles: %d", i);
        }
        EXPECT_FALSE(console.waitUntilWritten(std::chrono::milliseconds(50)));
        console.finish();
        // Every message went, but for one in the writer's hands when the pipe filled.
        const std::string said = err.readAll();
        const int dropped = said.empty() ? 0 : std::stoi(said.substr(1));
        EXPECT_GE(dropped, kMessages - 1) << said;
        EXPECT_LE(dropped, kMessages) << said;
        EXPECT_EQ(said, "\n" + std::to_string(dropped) +
                            " console messages dropped: the reader did not keep up");
    }
    out.leaveOpen();
}

TEST(Console, WritesWhatItHoldsOnceTheReaderReadsAgainAndWaitsForIt) {
    Pipe out, err;
    Console console(out.writingEnd(), err.writingEnd());
    out.fill();
    console.print(ConsoleStream::Output, "\nGenerates patch");
    console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
    EXPECT_FALSE(console.waitUntilWritten(std::chrono::milliseconds(20)));
    std::string written = out.readAll();
    EXPECT_TRUE(console.waitUntilWritten(std::chrono::seconds(30)));
    written += out.readAll();
    EXPECT_EQ(written.substr(written.find_first_not_of('.')),
              "\nGenerates patch\nNumber of triangles: 162");
    EXPECT_EQ(err.readAll(), "");
}

// With no thread to be had, a stalled reader costs only the messages it could not take.
class ConsoleWithoutAThread : public ::testing::Test {
  protected:
    void SetUp() override { testing::refuseNewThreads(true); }
    void TearDown() override { testing::refuseNewThreads(false); }
};

TEST_F(ConsoleWithoutAThread, WritesOnlyWhatTheDescriptorTakesAtOnceAndCountsTheRest) {
    Pipe out, err;
    Console console(out.writingEnd(), err.writingEnd());
    console.print(ConsoleStream::Output, "\nGenerates patch");
    EXPECT_EQ(out.readAll(), "\nGenerates patch");
    out.fill();
    const std::size_t refusedBefore = testing::refusedThreadCount();
    // A print that waited for the reader would hang here.
    for (int i = 0; i < 3; ++i)
        console.print(ConsoleStream::Output, "\nNumber of triangles: %d", i);
    EXPECT_GT(testing::refusedThreadCount(), refusedBefore) << "no writer was asked for";
    EXPECT_TRUE(console.waitUntilWritten(std::chrono::seconds(0))) << "nothing may be queued";
    EXPECT_EQ(err.readAll(), "");
    const std::string filler = out.readAll();
    EXPECT_EQ(filler.find_first_not_of('.'), std::string::npos) << "a message came after all";
    console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
    EXPECT_EQ(out.readAll(), "\nNumber of triangles: 162");
    EXPECT_EQ(err.readAll(), "\n3 console messages dropped: the reader did not keep up");
    EXPECT_FALSE(console.outputLost());
}

TEST(Console, LosesTheMessagesOfAReaderThatHasGoneAwaySilently) {
    std::signal(SIGPIPE, SIG_IGN);
    Pipe out, err;
    out.closeReadingEnd();
    Console console(out.writingEnd(), err.writingEnd());
    console.print(ConsoleStream::Output, "\nGenerates patch");
    console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
    EXPECT_FALSE(console.outputLost());
    EXPECT_EQ(err.readAll(), "");
}

TEST(Console, SaysLostOutputOnceWithItsReason) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_NE(full, -1);
    Pipe err;
    {
        Console console(full, err.writingEnd());
        for (int i = 0; i < 3; ++i)
            console.print(ConsoleStream::Output, "\nGenerates patch");
        console.print(ConsoleStream::Errors, "\nNot enough memory");
        EXPECT_TRUE(console.outputLost());
    }
    close(full);
    EXPECT_EQ(err.readAll(),
              "\nCannot write to standard output: No space left on device\nNot enough memory");
}

}  // namespace
}  // namespace velmora
