// The console on pipes of the test's own: byte for byte while the reader keeps up, whole
// messages dropped and counted once while it does not, and lost output said once.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>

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
        closeReadingEnd();
        close(ends_[1]);
    }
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

TEST(Console, DropsWholeMessagesWhileTheReaderStallsAndCountsThemOnceItReads) {
    Pipe out, err;
    constexpr int kDropped = 40;
    constexpr int kMessages = int(Console::kQueueCapacity) + kDropped;
    std::string written;
    {
        Console console(out.writingEnd(), err.writingEnd());
        out.fill();
        // None of these may wait for the reader for long: a print that did would hang here.
        for (int i = 0; i < kMessages; ++i) {
            console.print(ConsoleStream::Output, "\nNumber of triangles: %d", i);
        }
        EXPECT_EQ(err.readAll(), "") << "nothing said before the reader reads again";
        EXPECT_FALSE(console.outputLost());
        // The first message is the one being written when the pipe is full; with it the queue
        // holds kQueueCapacity, and the rest are dropped.
        written = readUntil(out, countMessages(0, int(Console::kQueueCapacity) - 1));
    }
    written += out.readAll();
    EXPECT_EQ(written.substr(written.find_first_not_of('.')),
              countMessages(0, int(Console::kQueueCapacity) - 1));
    EXPECT_EQ(err.readAll(), "\n" + std::to_string(kDropped) +
                                 " console messages dropped: the reader did not keep up");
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
