// The console on pipes, sockets and files of the test's own: byte for byte while the reader
// keeps up, whole messages dropped and counted exactly once while it does not, a stalled reader
// holding up no other, one order for two streams on one pipe, and lost output said once.
#include "platform/console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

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
        EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::seconds(30)),
                  Console::Delivery::SomeNotWritten);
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
        EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::milliseconds(50)),
                  Console::Delivery::SomeStillWaiting);
        console.finish();
        const std::string said = err.readAll();
        const int dropped = said.empty() ? 0 : std::stoi(said.substr(1));
        EXPECT_EQ(said, "\n" + std::to_string(dropped) +
                            " console messages dropped: the reader did not keep up");
        // Once the reader reads again, what was not counted arrives: a message the writer was
        // writing at the end, or none.
        std::string later = readUntil(out, "\nNumber of triangles: ");
        poll(nullptr, 0, 200);
        later += out.readAll();
        later = later.substr(std::min(later.size(), later.find_first_not_of('.')));
        int arrived = 0;
        for (std::size_t at = later.find('\n'); at != std::string::npos;
             at = later.find('\n', at + 1)) {
            ++arrived;
        }
        EXPECT_LE(arrived, 1) << later;
        EXPECT_EQ(dropped + arrived, kMessages) << later;
    }
    out.leaveOpen();
}

TEST(Console, WritesWhatItHoldsOnceTheReaderReadsAgainAndWaitsForIt) {
    Pipe out, err;
    Console console(out.writingEnd(), err.writingEnd());
    out.fill();
    console.print(ConsoleStream::Output, "\nGenerates patch");
    console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
    EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::milliseconds(20)),
              Console::Delivery::SomeStillWaiting);
    std::string written = out.readAll();
    EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::seconds(30)),
              Console::Delivery::EveryOneWritten);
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
    EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::seconds(0)),
              Console::Delivery::SomeNotWritten)
        << "nothing may be queued";
    EXPECT_EQ(err.readAll(), "");
    const std::string filler = out.readAll();
    EXPECT_EQ(filler.find_first_not_of('.'), std::string::npos) << "a message came after all";
    console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
    EXPECT_EQ(out.readAll(), "\nNumber of triangles: 162");
    EXPECT_EQ(err.readAll(), "\n3 console messages dropped: the reader did not keep up");
    EXPECT_FALSE(console.outputLost());
}

// A reader that has gone away, as the console finds it on its descriptor.
struct GoneReader {
    const char* name;
    // Returns a descriptor whose reader has gone; `kept` is whatever must stay open meanwhile.
    int (*make)(std::vector<int>& kept);
};

void PrintTo(const GoneReader& gone, std::ostream* out) {
    *out << gone.name;
}

int pipeWithItsReaderClosed(std::vector<int>& kept) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    close(ends[0]);
    kept.push_back(ends[1]);
    return ends[1];
}

// A TCP connection over loopback whose peer closed it with a reset (SO_LINGER of 0), which the
// writer has already received: its next write fails with ECONNRESET.
int connectionResetByItsPeer(std::vector<int>& kept) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    kept.push_back(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return -1;
    }
    const int writer = socket(AF_INET, SOCK_STREAM, 0);
    kept.push_back(writer);
    if (connect(writer, reinterpret_cast<sockaddr*>(&address), size) != 0) return -1;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return -1;
    const linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(peer);
    pollfd resetCame{writer, POLLIN, 0};
    if (poll(&resetCame, 1, 5000) != 1) return -1;
    return writer;
}

class ConsoleWithAGoneReader : public ::testing::TestWithParam<GoneReader> {
  protected:
    void TearDown() override {
        for (int descriptor : kept_)
            close(descriptor);
    }
    std::vector<int> kept_;
};

TEST_P(ConsoleWithAGoneReader, LosesItsMessagesSilently) {
    std::signal(SIGPIPE, SIG_IGN);
    const int gone = GetParam().make(kept_);
    ASSERT_NE(gone, -1) << strerror(errno);
    Pipe err;
    {
        Console console(gone, err.writingEnd());
        console.print(ConsoleStream::Output, "\nGenerates patch");
        console.print(ConsoleStream::Output, "\nNumber of triangles: %d", 162);
        console.print(ConsoleStream::Errors, "\nNot enough memory");
        EXPECT_FALSE(console.outputLost());
    }
    EXPECT_EQ(err.readAll(), "\nNot enough memory");
}

INSTANTIATE_TEST_SUITE_P(Readers, ConsoleWithAGoneReader,
                         ::testing::Values(GoneReader{"ClosedPipe", pipeWithItsReaderClosed},
                                           GoneReader{"ResetConnection", connectionResetByItsPeer}),
                         [](const auto& info) { return info.param.name; });

// Each stream's reader stalled in turn while the other reads: the other gets every message at
// once, and the stalled one's count is exact.
class ConsoleWithOneReaderStalled : public ::testing::TestWithParam<ConsoleStream> {};

TEST_P(ConsoleWithOneReaderStalled, HoldsUpAndDropsNothingOfTheOther) {
    const ConsoleStream stalled = GetParam();
    const ConsoleStream other =
        stalled == ConsoleStream::Output ? ConsoleStream::Errors : ConsoleStream::Output;
    Pipe pipes[2];  // by stream
    Pipe& stalledPipe = pipes[int(stalled)];
    Pipe& errors = pipes[int(ConsoleStream::Errors)];
    constexpr int kMessages = int(Console::kQueueCapacity) + 20;
    std::string stalledRead, errorsRead;
    {
        Console console(pipes[0].writingEnd(), pipes[1].writingEnd());
        stalledPipe.fill();
        for (int i = 0; i < kMessages; ++i) {
            console.print(stalled, "\nNumber of triangles: %d", i);
            console.print(other, "\nGenerates patch %d", i);
            ASSERT_EQ(pipes[int(other)].readAll(), "\nGenerates patch " + std::to_string(i));
        }
        stalledRead = readUntil(stalledPipe, countMessages(kMessages - 1, kMessages - 1));
        EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::seconds(30)),
                  Console::Delivery::SomeNotWritten);
    }
    stalledRead += stalledPipe.readAll();
    stalledRead = stalledRead.substr(stalledRead.find_first_not_of('.'));
    errorsRead = &stalledPipe == &errors ? stalledRead : errors.readAll();
    // The count comes last, on standard error, once the stalled reader has what was kept.
    const std::string dropLine = " console messages dropped: the reader did not keep up";
    const std::size_t countAt = errorsRead.rfind('\n');
    ASSERT_NE(countAt, std::string::npos) << errorsRead;
    ASSERT_EQ(errorsRead.substr(errorsRead.size() - dropLine.size()), dropLine) << errorsRead;
    EXPECT_EQ(errorsRead.find(dropLine), errorsRead.size() - dropLine.size()) << "said once";
    if (&stalledPipe == &errors) {
        EXPECT_GT(countAt, errorsRead.rfind("\nNumber of triangles")) << errorsRead;
    } else {
        EXPECT_EQ(countAt, 0u) << "more than the count after the messages read at once";
    }
    const int dropped = std::stoi(errorsRead.substr(countAt + 1));
    if (&stalledPipe == &errors) stalledRead.resize(countAt);
    const Received received = receivedRun(stalledRead, kMessages - 1);
    ASSERT_NE(received.first, -1) << stalledRead;
    EXPECT_EQ(received.extra + kMessages - received.first + dropped, kMessages) << stalledRead;
}

INSTANTIATE_TEST_SUITE_P(Streams, ConsoleWithOneReaderStalled,
                         ::testing::Values(ConsoleStream::Output, ConsoleStream::Errors),
                         [](const auto& info) {
                             return info.param == ConsoleStream::Output ? "Output" : "Errors";
                         });

// Both streams on one pipe (2>&1), given as the same descriptor or as two: one order for both,
// also while the reader stalls and the messages wait.
class ConsoleOnOnePipe : public ::testing::TestWithParam<bool> {};

TEST_P(ConsoleOnOnePipe, KeepsTheStreamsInOneOrder) {
    const bool twoDescriptors = GetParam();
    Pipe pipe;
    const int errors = twoDescriptors ? dup(pipe.writingEnd()) : pipe.writingEnd();
    ASSERT_NE(errors, -1);
    std::string expected, read;
    {
        Console console(pipe.writingEnd(), errors);
        console.print(ConsoleStream::Errors, "\nNot enough memory");
        console.print(ConsoleStream::Output, "\nGenerates patch");
        expected = "\nNot enough memory\nGenerates patch";
        EXPECT_EQ(pipe.readAll(), expected);
        pipe.fill();
        expected.clear();
        for (int i = 0; i < int(Console::kQueueCapacity) / 2; ++i) {
            console.print(ConsoleStream::Output, "\nNumber of triangles: %d", i);
            console.print(ConsoleStream::Errors, "\nNot enough memory %d", i);
            expected += "\nNumber of triangles: " + std::to_string(i) + "\nNot enough memory " +
                        std::to_string(i);
        }
        read = readUntil(pipe, expected.substr(expected.rfind('\n')));
        EXPECT_EQ(console.waitUntilNoneWaits(std::chrono::seconds(30)),
                  Console::Delivery::EveryOneWritten);
    }
    read += pipe.readAll();
    if (twoDescriptors) close(errors);
    EXPECT_EQ(read.substr(read.find_first_not_of('.')), expected);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ConsoleOnOnePipe, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Two" : "One"; });

// A regular file that takes part of a message and then fails (here at a file-size limit, set in
// a child so that the test's own files are not limited) is cut back to its last whole message.
class ConsoleOnAFileAtItsSizeLimit : public ::testing::TestWithParam<int> {};

TEST_P(ConsoleOnAFileAtItsSizeLimit, EndsWithAWholeMessage) {
    const int flags = GetParam();
    char name[] = "/tmp/velmora-console-XXXXXX";
    const int created = mkstemp(name);
    ASSERT_NE(created, -1);
    close(created);
    // Four messages of 25 bytes fit in 110; the system takes 10 bytes of the fifth.
    constexpr rlim_t kLimit = 110;
    Pipe err;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const int file = open(name, O_WRONLY | flags);
        const rlimit limit{kLimit, kLimit};
        if (file == -1 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        Console console(file, err.writingEnd());
        for (int i = 100; i < 110; ++i)
            console.print(ConsoleStream::Output, "\nNumber of triangles: %d", i);
        console.finish();
        _exit(console.outputLost() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream file(name, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    unlink(name);
    EXPECT_EQ(written, countMessages(100, 103));
    EXPECT_EQ(err.readAll(), "\nCannot write to standard output: File too large");
}

INSTANTIATE_TEST_SUITE_P(Opened, ConsoleOnAFileAtItsSizeLimit, ::testing::Values(0, O_APPEND),
                         [](const auto& info) {
                             return info.param == 0 ? "AtItsStart" : "ToAppend";
                         });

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
