// The real viewer started with a standard descriptor closed, as a launcher may start it; with a
// console reader that goes away, or stops reading, while it runs; and with output that cannot be
// written at all.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/support/console.h"

namespace velmora::testing {
namespace {

using e2e::kTimeout;

constexpr const char* kDropLine = " console messages dropped: the reader did not keep up";

struct ClosedDescriptor {
    int fd;
    const char* redirection;  // the shell's, closing it for the program it runs
};

void PrintTo(const ClosedDescriptor& closed, std::ostream* out) {
    *out << "descriptor " << closed.fd;
}

class ClosedAtStart : public ::testing::TestWithParam<ClosedDescriptor> {};

// Starts the viewer with the descriptor closed and the probes given preloaded, sees its window
// draw, and tells what the descriptor is in it; Esc then ends it with status 0.
void expectDrawsWithTheDescriptorAs(const ClosedDescriptor& closed,
                                    const std::vector<std::string>& probes,
                                    const std::string& expectedTarget) {
    // The shell replaces itself by the viewer, its path as $0, which so runs as the child, with
    // the descriptor closed. The probes are preloaded into the viewer alone, not into the shell,
    // which a probe built with the sanitizers could not be loaded into.
    EnvironmentChanges preload = preloading(probes);
    e2e::ViewerLaunch launch;
    launch.runner = {"sh", "-c",
                     std::string("LD_PRELOAD=\"$1\" exec \"$0\" ") + closed.redirection};
    launch.arguments = {probes.empty() ? "" : *preload["LD_PRELOAD"]};
    launch.environment = {{"LD_LIBRARY_PATH", preload["LD_LIBRARY_PATH"]}};
    e2e::RunningViewer running(launch);
    ASSERT_TRUE(running.start());
    const std::optional<e2e::Image> picture = running.window().grab();
    ASSERT_TRUE(picture);
    EXPECT_GT(e2e::measure(*picture).litCount, 0u) << "the window is black";

    const std::filesystem::path descriptor =
        "/proc/" + std::to_string(running.process().pid()) + "/fd/" + std::to_string(closed.fd);
    EXPECT_EQ(std::filesystem::read_symlink(descriptor).string().substr(0, expectedTarget.size()),
              expectedTarget);

    ASSERT_TRUE(running.window().pressKey(XK_Escape));
    EXPECT_TRUE(running.endsNormally(closed.fd != STDOUT_FILENO));
}

TEST_P(ClosedAtStart, IsOpenedOnDevNullAndTheWindowDraws) {
    expectDrawsWithTheDescriptorAs(GetParam(), {}, "/dev/null");
}

// Where /dev/null cannot be opened, a pipe whose other end is closed takes the descriptor, so
// that the display's connection still cannot.
TEST_P(ClosedAtStart, IsTakenByADeadEndPipeWhereDevNullCannotBeOpened) {
    expectDrawsWithTheDescriptorAs(GetParam(), {VELMORA_NO_DEV_NULL_PROBE}, "pipe:");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart,
                         ::testing::Values(ClosedDescriptor{STDIN_FILENO, "<&-"},
                                           ClosedDescriptor{STDOUT_FILENO, ">&-"},
                                           ClosedDescriptor{STDERR_FILENO, "2>&-"}),
                         [](const auto& info) { return "Fd" + std::to_string(info.param.fd); });

using GoneConsoleReader = e2e::ViewerTest;

TEST_F(GoneConsoleReader, LeavesTheViewerDrawingAndAnsweringKeys) {
    // The set-up has read the banner and the first rebuild's messages.
    viewer().stopReadingOutput();
    for (KeySym key : {'m', 'j', 'p', 'n', 'h'}) {
        pressAndWaitForFrames(key);
    }
    ASSERT_TRUE(window().pressKey(XK_Escape));
    EXPECT_TRUE(running().endsNormally(false));
    EXPECT_EQ(viewer().errors(), "");
}

// The viewer started by the shell's `script`, in which it is "$0" and a file of the test's "$1",
// with its window found and drawing; "$2" is the LD_PRELOAD that loads `probes` into it alone.
class RedirectedViewer {
  public:
    ::testing::AssertionResult start(const std::string& script,
                                     const std::vector<std::string>& probes = {}) {
        file_ = (std::filesystem::temp_directory_path() /
                 ("velmora-console-" + std::to_string(getpid())))
                    .string();
        EnvironmentChanges preload = preloading(probes);
        e2e::ViewerLaunch launch;
        launch.runner = {"sh", "-c", script};
        launch.arguments = {file_, probes.empty() ? "" : *preload["LD_PRELOAD"]};
        launch.environment = {{"LD_LIBRARY_PATH", preload["LD_LIBRARY_PATH"]}};
        running_ = std::make_unique<e2e::RunningViewer>(launch);
        return running_->start();
    }
    ~RedirectedViewer() {
        running_.reset();
        if (!file_.empty()) std::filesystem::remove(file_);
    }

    ChildProcess& process() { return running_->process(); }
    e2e::ViewerWindow& window() { return running_->window(); }

  private:
    std::unique_ptr<e2e::RunningViewer> running_;
    std::string file_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Output that cannot be written: said once with the reason, the viewer goes on drawing and
// answering keys, and Esc ends it with status 1, as the standard tools end after an output error.
struct LostOutput {
    const char* name;
    const char* script;
    const char* line;
};

void PrintTo(const LostOutput& lost, std::ostream* out) {
    *out << lost.script;
}

class UnwritableOutput : public ::testing::TestWithParam<LostOutput> {};

TEST_P(UnwritableOutput, IsSaidOnceAndEndsWithStatusOne) {
    const LostOutput& lost = GetParam();
    RedirectedViewer v;
    ASSERT_TRUE(v.start(lost.script));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(v.window().pressKey(i % 2 == 0 ? 'm' : 'j'));
        ASSERT_TRUE(v.window().waitForNewFrames(3, kTimeout)) << "no frames after a key";
    }
    ASSERT_TRUE(v.window().pressKey(XK_Escape));
    const std::optional<ExitStatus> status = v.process().waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(status) << "the viewer is still running";
    EXPECT_TRUE(status->exited && status->code == 1) << describe(*status);
    EXPECT_EQ(occurrences(v.process().errors(), "\nCannot write to standard output: "), 1u)
        << v.process().errors();
    EXPECT_NE(v.process().errors().find(lost.line), std::string::npos) << v.process().errors();
}

// Nothing typed but Esc: the status is 1 also when only the last line, the patch's teardown,
// could not be written.
class UnwritableAtTheEnd : public ::testing::TestWithParam<LostOutput> {};

TEST_P(UnwritableAtTheEnd, EndsWithStatusOne) {
    const LostOutput& lost = GetParam();
    RedirectedViewer v;
    ASSERT_TRUE(v.start(lost.script));
    ASSERT_TRUE(v.window().pressKey(XK_Escape));
    const std::optional<ExitStatus> status = v.process().waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(status) << "the viewer is still running";
    EXPECT_TRUE(status->exited && status->code == 1) << describe(*status);
    EXPECT_EQ(occurrences(v.process().errors(), lost.line), 1u) << v.process().errors();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnwritableAtTheEnd,
    ::testing::Values(LostOutput{"FullDevice", "exec \"$0\" >/dev/full",
                                 "\nCannot write to standard output: No space left on device"},
                      // 570 bytes: the banner and the first rebuild's messages (554) fit, the
                      // teardown line (31 more) does not.
                      LostOutput{"TeardownPastFileSizeLimit",
                                 "exec prlimit --fsize=570 \"$0\" >\"$1\"",
                                 "\nCannot write to standard output: File too large"}),
    [](const auto& info) { return info.param.name; });

// A reader that stays but does not read: its pipe is filled at once, so that the viewer's next
// message waits for it.
class StalledReader : public ::testing::Test {
  protected:
    void SetUp() override { startWith({}); }
    void startWith(const std::vector<std::string>& probes) {
        ASSERT_EQ(pipe(ends_), 0);
        ASSERT_TRUE(
            viewer_.start("LD_PRELOAD=\"$2\" exec \"$0\" >&" + std::to_string(ends_[1]), probes));
        // The viewer has its own copy; the test keeps one only to fill the pipe.
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        fcntl(ends_[1], F_SETFL, O_NONBLOCK);
        fcntl(ends_[0], F_SETFD, FD_CLOEXEC);
        fcntl(ends_[1], F_SETFD, FD_CLOEXEC);
    }
    void TearDown() override {
        if (ends_[0] != -1) close(ends_[0]);
        if (ends_[1] != -1) close(ends_[1]);
    }

    // The viewer then finds its writes blocking again, as with any reader that stops reading.
    void fillPipe() {
        const std::string filler(4096, '.');
        while (write(ends_[1], filler.data(), filler.size()) > 0) {
        }
        for (const char byte = '.'; write(ends_[1], &byte, 1) == 1;) {
        }
        fcntl(ends_[1], F_SETFL, 0);
    }
    // What the viewer wrote, without the filler, read while `more` holds and time is left.
    std::string readWhile(const std::function<bool(const std::string&)>& more) {
        std::string read;
        char buffer[4096];
        const auto deadline = Clock::now() + kTimeout;
        do {
            for (ssize_t n; (n = ::read(ends_[0], buffer, sizeof buffer)) > 0;) {
                read.append(buffer, static_cast<std::size_t>(n));
            }
            poll(nullptr, 0, 10);
        } while (more(read) && Clock::now() < deadline);
        std::string text;
        for (char c : read) {
            if (c != '.') text += c;
        }
        return text;
    }
    // Rebuilds, each with its two messages: a key (taken in turn from `keys`), and frames until
    // it has been drawn.
    void rebuild(int times, const std::string& keys = "mn") {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(viewer_.window().pressKey(static_cast<KeySym>(keys[i % keys.size()])));
            ASSERT_TRUE(viewer_.window().waitForNewFrames(3, kTimeout))
                << "the window stopped drawing after " << i << " keys";
        }
    }

    int ends_[2] = {-1, -1};
    RedirectedViewer viewer_;
};

TEST_F(StalledReader, LeavesTheViewerDrawingDropsWholeMessagesAndCountsThemOnceItReads) {
    const std::string started = readWhile([](const std::string& read) {
        return read.find("Number of triangles: 162") == std::string::npos;
    });
    fillPipe();
    constexpr int kRebuilds = 80;  // 160 messages, well over the queue's 64
    rebuild(kRebuilds);
    EXPECT_EQ(viewer_.process().errors(), "") << "nothing said while the reader does not read";

    auto notYetCounted = [&](const std::string&) {
        return viewer_.process().errors().find(kDropLine) == std::string::npos;
    };
    // The count comes after the messages the queue held, so one more read takes all of them.
    std::string resumed = readWhile(notYetCounted);
    resumed += readWhile([](const std::string&) { return false; });
    const std::string errors = viewer_.process().errors();
    ASSERT_EQ(occurrences(errors, kDropLine), 1u) << errors;
    const long dropped = std::stol(errors.substr(errors.find('\n') + 1));
    RecordProperty("dropped", std::to_string(dropped));

    // Every line that came is a whole message, and with those dropped they are all there were.
    std::size_t messages = 0;
    for (std::string_view line : lines(resumed)) {
        if (line.empty()) continue;
        const bool whole = line == "Computes/Recomputes patch triangles" ||
                           line == "Number of triangles: 162" || line == "Number of triangles: 180";
        EXPECT_TRUE(whole) << "\"" << line << "\"";
        ++messages;
    }
    EXPECT_GT(dropped, 0);
    // Two keys that reach the viewer between the same two frames make one rebuild.
    EXPECT_LE(long(messages) + dropped, 2 * kRebuilds) << started << resumed;
    EXPECT_GE(long(messages) + dropped, 2 * kRebuilds * 9 / 10) << started << resumed;

    ASSERT_TRUE(viewer_.window().pressKey(XK_Escape));
    const std::optional<ExitStatus> status = viewer_.process().waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
}

// Esc while the viewer's writer waits for the reader: the process still ends at once.
TEST_F(StalledReader, DoesNotHoldUpEsc) {
    fillPipe();
    rebuild(4);
    const auto pressed = Clock::now();
    ASSERT_TRUE(viewer_.window().pressKey(XK_Escape));
    const std::optional<ExitStatus> status = viewer_.process().waitForExit(pressed + kTimeout);
    ASSERT_TRUE(status) << "the viewer waits for its reader";
    const std::chrono::duration<double> took = Clock::now() - pressed;
    RecordProperty("seconds_to_end", std::to_string(took.count()));
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
    // About half a second: the console's wait for what it still holds.
    EXPECT_LT(took.count(), 3.0);
    // The reader never got the rebuilds' messages, and is told so on stderr, which still works.
    EXPECT_EQ(occurrences(viewer_.process().errors(), kDropLine), 1u) << viewer_.process().errors();
}

// Once the reader takes output again after a long stall, its last count is that of the mesh
// drawn: the console dropped the oldest of the messages it held, not the newest.
TEST_F(StalledReader, EndsWithTheCurrentCountOnceTheReaderReadsAgain) {
    readWhile([](const std::string& read) {
        return read.find("Number of triangles: 162") == std::string::npos;
    });
    fillPipe();
    constexpr int kRebuilds = 100;  // 200 messages, well over the queue's 64
    rebuild(kRebuilds, "m");
    // 10 + 100 cross curves of 10 evaluations each.
    const long drawn = 2L * (10 + kRebuilds - 1) * (10 - 1);
    std::string resumed = readWhile([&](const std::string&) {
        return viewer_.process().errors().find(kDropLine) == std::string::npos;
    });
    resumed += readWhile([](const std::string&) { return false; });
    const std::vector<long> counts = printedTriangleCounts(resumed);
    ASSERT_FALSE(counts.empty()) << resumed;
    EXPECT_EQ(counts.back(), drawn) << resumed;
    ASSERT_TRUE(viewer_.window().pressKey(XK_Escape));
    EXPECT_TRUE(viewer_.process().waitForExit(Clock::now() + kTimeout));
}

// With no thread to be had for the console's writer, a stalled reader still never holds up the
// window: the viewer draws on, answers keys, and Esc ends it at once.
class StalledReaderWithoutThreads : public StalledReader {
  protected:
    void SetUp() override { startWith({VELMORA_THREAD_REFUSAL_PROBE}); }
};

TEST_F(StalledReaderWithoutThreads, LeavesTheViewerDrawingAndDoesNotHoldUpEsc) {
    fillPipe();
    rebuild(40);
    const auto pressed = Clock::now();
    ASSERT_TRUE(viewer_.window().pressKey(XK_Escape));
    const std::optional<ExitStatus> status = viewer_.process().waitForExit(pressed + kTimeout);
    ASSERT_TRUE(status) << "the viewer waits for its reader";
    const std::chrono::duration<double> took = Clock::now() - pressed;
    RecordProperty("seconds_to_end", std::to_string(took.count()));
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
    EXPECT_LT(took.count(), 3.0);
    const std::string errors = viewer_.process().errors();
    EXPECT_NE(errors.find("\nthreads refused: "), std::string::npos) << errors;
    EXPECT_EQ(occurrences(errors, kDropLine), 1u) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnwritableOutput,
    ::testing::Values(LostOutput{"FullDevice", "exec \"$0\" >/dev/full",
                                 "\nCannot write to standard output: No space left on device"},
                      // One block, 512 bytes or 1 kB as the shell counts them: the banner and the
                      // rebuilds' messages pass it. The limit's signal, SIGXFSZ, would end the
                      // program with a core dump were it not ignored.
                      LostOutput{"FileSizeLimit", "ulimit -f 1 && exec \"$0\" >\"$1\"",
                                 "\nCannot write to standard output: File too large"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
