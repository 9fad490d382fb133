// The viewer under test, the one built here or the Windows one under Wine, started with a
// standard descriptor closed, as a launcher may start it; with a console reader that goes away,
// or stops reading, while it runs; and with output that cannot be written at all.
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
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
// How soon after Esc a viewer whose reader stalls ends: about half a second, the console's wait
// for what it still holds.
constexpr double kQuickEndSeconds = 3.0;

// The viewer under test started by the shell's `script`, which runs it as "$@" and may use "$0",
// a value of the test's; with its window found and drawing.
class ScriptedViewer {
  public:
    ::testing::AssertionResult start(const std::string& script, const std::string& value = "",
                                     const EnvironmentChanges& environment = {}) {
        e2e::ViewerLaunch launch;
        // bash, for its process substitution: the shell replaces itself by the viewer, which so
        // runs as the child, and a reader given that way is the viewer's own child.
        launch.runner = {"bash", "-c", script, value};
        launch.environment = environment;
        running_ = std::make_unique<e2e::RunningViewer>(launch);
        return running_->start();
    }
    // The same with `probes` preloaded into the viewer alone, not into the shell, which a probe
    // built with the sanitizers could not be loaded into: "$0" is their LD_PRELOAD, for `script`
    // to set on exec "$@".
    ::testing::AssertionResult startWithProbes(const std::string& script,
                                               const std::vector<std::string>& probes) {
        EnvironmentChanges preload = preloading(probes);
        return start(script, probes.empty() ? "" : *preload["LD_PRELOAD"],
                     {{"LD_LIBRARY_PATH", preload["LD_LIBRARY_PATH"]}});
    }

    ChildProcess& process() { return running_->process(); }
    e2e::ViewerWindow& window() { return running_->window(); }
    e2e::RunningViewer& running() { return *running_; }
    // What the viewer wrote to stderr in its own name.
    std::string errors() { return viewersOwnErrors(process().errors()); }
    // Presses Esc and waits for the end, which must come with status `code`; with `mostSeconds`,
    // that soon after the press, the time recorded as the test's seconds_to_end.
    void expectEscEndsWith(int code, std::optional<double> mostSeconds = std::nullopt) {
        const auto pressed = Clock::now();
        ASSERT_TRUE(window().pressKey(XK_Escape));
        const std::optional<ExitStatus> status = process().waitForExit(pressed + kTimeout);
        ASSERT_TRUE(status) << "the viewer is still running";
        const std::chrono::duration<double> took = Clock::now() - pressed;
        EXPECT_TRUE(status->exited && status->code == code) << describe(*status);
        if (!mostSeconds) return;
        ::testing::Test::RecordProperty("seconds_to_end", std::to_string(took.count()));
        EXPECT_LT(took.count(), *mostSeconds);
    }

  private:
    std::unique_ptr<e2e::RunningViewer> running_;
};

struct ClosedDescriptor {
    int fd;
    const char* redirection;  // the shell's, closing it for the program it runs
};

void PrintTo(const ClosedDescriptor& closed, std::ostream* out) {
    *out << "descriptor " << closed.fd;
}

class ClosedAtStart : public ::testing::TestWithParam<ClosedDescriptor> {};

// Starts the viewer with the descriptor closed and the probes given preloaded, sees its window
// draw, and, where the test can read it, tells what the descriptor is in it; Esc then ends it
// with status 0 and nothing said.
void expectDrawsWithTheDescriptorAs(const ClosedDescriptor& closed,
                                    const std::vector<std::string>& probes,
                                    const std::string& expectedTarget) {
    ScriptedViewer viewer;
    ASSERT_TRUE(viewer.startWithProbes(
        std::string("LD_PRELOAD=\"$0\" exec \"$@\" ") + closed.redirection, probes));
    const std::optional<e2e::Image> picture = viewer.window().grab();
    ASSERT_TRUE(picture);
    EXPECT_GT(e2e::measure(*picture).litCount, 0u) << "the window is black";

    // A Windows program's descriptors are its C runtime's, not the Linux process's that Wine is.
    if (!kViewerUnderWine) {
        const std::filesystem::path descriptor =
            "/proc/" + std::to_string(viewer.process().pid()) + "/fd/" + std::to_string(closed.fd);
        EXPECT_EQ(
            std::filesystem::read_symlink(descriptor).string().substr(0, expectedTarget.size()),
            expectedTarget);
    }

    ASSERT_TRUE(viewer.window().pressKey(XK_Escape));
    EXPECT_TRUE(viewer.running().endsNormally(closed.fd != STDOUT_FILENO));
    EXPECT_EQ(viewer.errors(), "");
}

TEST_P(ClosedAtStart, IsOpenedOnTheNullDeviceAndTheWindowDraws) {
    expectDrawsWithTheDescriptorAs(GetParam(), {}, "/dev/null");
}

#ifndef VELMORA_VIEWER_UNDER_WINE
// Where /dev/null cannot be opened, a pipe whose other end is closed takes the descriptor, so
// that the display's connection still cannot.
TEST_P(ClosedAtStart, IsTakenByADeadEndPipeWhereDevNullCannotBeOpened) {
    expectDrawsWithTheDescriptorAs(GetParam(), {VELMORA_NO_DEV_NULL_PROBE}, "pipe:");
}
#endif

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart,
                         ::testing::Values(ClosedDescriptor{STDIN_FILENO, "<&-"},
                                           ClosedDescriptor{STDOUT_FILENO, ">&-"},
                                           ClosedDescriptor{STDERR_FILENO, "2>&-"}),
                         [](const auto& info) { return "Fd" + std::to_string(info.param.fd); });

// Keys that each rebuild the patch, and so print, then Esc: the viewer must have gone on as if
// its reader were there, and end with status 0 and nothing said.
void expectKeysAndEscAsUsual(e2e::RunningViewer& running) {
    for (char key : {'m', 'j', 'p', 'n', 'h'}) {
        ASSERT_TRUE(running.window().pressKey(KeySym(key)));
        ASSERT_TRUE(running.bringFrames(3));
    }
    ASSERT_TRUE(running.window().pressKey(XK_Escape));
    EXPECT_TRUE(running.endsNormally(false));
    EXPECT_EQ(viewersOwnErrors(running.process().errors()), "");
}

using GoneConsoleReader = e2e::ViewerTest;

TEST_F(GoneConsoleReader, LeavesTheViewerDrawingAndAnsweringKeys) {
    // The set-up has read the banner and the first rebuild's messages.
    viewer().stopReadingOutput();
    expectKeysAndEscAsUsual(running());
}

// `velmora | head -n 3`: the reader leaves after the banner's first message, at the latest.
TEST(GoneConsoleReaderOfThreeLines, LeavesTheViewerDrawingAndAnsweringKeys) {
    ScriptedViewer viewer;
    ASSERT_TRUE(viewer.start("exec \"$@\" > >(head -n 3)"));
    expectKeysAndEscAsUsual(viewer.running());
    // The banner begins with three empty lines.
    EXPECT_EQ(viewer.process().output(), "\n\n\n");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool isWholeMessageLine(std::string_view line) {
    if (line.empty() || line == "Computes/Recomputes patch triangles" ||
        line == "Deallocating memory for patch") {
        return true;
    }
    const std::size_t count = line.find_first_not_of("0123456789");
    if (count != 0 && count != std::string_view::npos && line.substr(count) == kDropLine) {
        return true;
    }
    const std::optional<long> triangles = printedTriangleCount(line);
    return triangles && line == std::string(kTriangleCountPrefix) + std::to_string(*triangles);
}

// Whether a file the viewer wrote ends with a whole message, or holds nothing: with its line
// ends as line feeds, what follows its last line feed is a whole message.
::testing::AssertionResult endsWithAWholeMessage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    for (char c : std::string(std::istreambuf_iterator<char>(file), {})) {
        if (c != '\r') text += c;
    }
    const std::string_view last = std::string_view(text).substr(text.rfind('\n') + 1);
    if (text.empty() || isWholeMessageLine(last)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the file ends in \"" << last << "\"";
}

// Output that cannot be written: said once with the reason, the viewer goes on drawing and
// answering keys, and Esc ends it with status 1, as the standard tools end after an output error.
struct LostOutput {
    const char* name;
    // Runs the viewer with its output going where it cannot be written; "$0" is a file of the
    // test's own.
    const char* script;
    const char* line;
    // Whether that file is on a small file system filled to the brim.
    bool onFullDisk = false;
};

void PrintTo(const LostOutput& lost, std::ostream* out) {
    *out << lost.script;
}

// A small tmpfs, filled to the brim, in a mount namespace of the test's own that the viewer
// shares and that goes with them.
class FullDisk {
  public:
    // Mounts and fills it; tells what failed, when it could not, in words for a skipped test.
    std::string make() {
        if (unshare(CLONE_NEWNS) != 0) return reasonFor("a mount namespace of its own");
        // Without the mounts' propagation to the system's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return reasonFor("its mounts private");
        }
        std::string folder =
            (std::filesystem::temp_directory_path() / "velmora-full-disk-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) return reasonFor("a folder to mount on");
        folder_ = folder;
        if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            return reasonFor("a tmpfs of 64 kB");
        }
        mounted_ = true;
        const std::string filler = folder_ + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return reasonFor("a file on it");
        const std::string block(4096, '.');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        for (const char byte = '.'; write(fd, &byte, 1) == 1;) {
        }
        const int error = errno;
        close(fd);
        if (error != ENOSPC) return "filling the tmpfs stopped at " + std::string(strerror(error));
        return "";
    }
    ~FullDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
        if (!folder_.empty()) rmdir(folder_.c_str());
    }

    // Where a file in it goes; creating it takes no room.
    std::string file() const { return folder_ + "/output"; }

  private:
    static std::string reasonFor(const std::string& what) {
        return "cannot make " + what + " for the full disk (" + strerror(errno) +
               "); it takes root, or CAP_SYS_ADMIN";
    }

    std::string folder_;
    bool mounted_ = false;
};

// The file of the test's own that a case's script may write to, on the full disk where it says.
class WithLostOutput : public ::testing::TestWithParam<LostOutput> {
  protected:
    void SetUp() override {
        if (!GetParam().onFullDisk) return;
        const std::string failed = disk_.make();
        if (!failed.empty()) GTEST_SKIP() << failed;
        file_ = disk_.file();
    }
    void TearDown() override {
        if (!GetParam().onFullDisk) std::filesystem::remove(file_);
    }

    FullDisk disk_;
    std::string file_ =
        (std::filesystem::temp_directory_path() / ("velmora-console-" + std::to_string(getpid())))
            .string();
};

class UnwritableOutput : public WithLostOutput {};

TEST_P(UnwritableOutput, IsSaidOnceAndEndsWithStatusOne) {
    const LostOutput& lost = GetParam();
    ScriptedViewer v;
    ASSERT_TRUE(v.start(lost.script, file_));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(v.window().pressKey(i % 2 == 0 ? 'm' : 'j'));
        ASSERT_TRUE(v.window().waitForNewFrames(3, kTimeout)) << "no frames after a key";
    }
    // Status 1, as after any output that could not be written.
    ASSERT_NO_FATAL_FAILURE(v.expectEscEndsWith(1));
    EXPECT_EQ(occurrences(v.errors(), "\nCannot write to standard output: "), 1u) << v.errors();
    EXPECT_NE(v.errors().find(lost.line), std::string::npos) << v.errors();
    EXPECT_TRUE(endsWithAWholeMessage(file_));
}

std::vector<LostOutput> lostOutputs() {
    const char* full = "\nCannot write to standard output: No space left on device";
    std::vector<LostOutput> cases = {{"FullDevice", "exec \"$@\" >/dev/full", full},
                                     {"FullDisk", "exec \"$@\" >\"$0\"", full, true}};
#ifndef VELMORA_VIEWER_UNDER_WINE
    // One block, 512 bytes or 1 kB as the shell counts them: the banner and the rebuilds'
    // messages pass it. The limit's signal, SIGXFSZ, would end the program with a core dump
    // were it not ignored.
    cases.push_back({"FileSizeLimit", "ulimit -f 1 && exec \"$@\" >\"$0\"",
                     "\nCannot write to standard output: File too large"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Devices, UnwritableOutput, ::testing::ValuesIn(lostOutputs()),
                         [](const auto& info) { return info.param.name; });

// Nothing typed but Esc: the status is 1 also when only the last line, the patch's teardown,
// could not be written.
class UnwritableAtTheEnd : public WithLostOutput {};

TEST_P(UnwritableAtTheEnd, EndsWithStatusOne) {
    const LostOutput& lost = GetParam();
    ScriptedViewer v;
    ASSERT_TRUE(v.start(lost.script, file_));
    // Status 1, as after any output that could not be written.
    ASSERT_NO_FATAL_FAILURE(v.expectEscEndsWith(1));
    EXPECT_EQ(occurrences(v.errors(), lost.line), 1u) << v.errors();
    EXPECT_TRUE(endsWithAWholeMessage(file_));
}

std::vector<LostOutput> lostAtTheEnd() {
    std::vector<LostOutput> cases = {
        {"FullDevice", "exec \"$@\" >/dev/full",
         "\nCannot write to standard output: No space left on device"}};
#ifndef VELMORA_VIEWER_UNDER_WINE
    // 570 bytes: the banner and the first rebuild's messages (554) fit, the teardown line (31
    // more) does not.
    cases.push_back({"TeardownPastFileSizeLimit", "exec prlimit --fsize=570 \"$@\" >\"$0\"",
                     "\nCannot write to standard output: File too large"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Devices, UnwritableAtTheEnd, ::testing::ValuesIn(lostAtTheEnd()),
                         [](const auto& info) { return info.param.name; });

// A reader that stays but does not read: its pipe is filled at once, so that the viewer's next
// message waits for it.
class StalledReader : public ::testing::Test {
  protected:
    void SetUp() override { startWith({}); }
    void startWith(const std::vector<std::string>& probes) {
        ASSERT_EQ(pipe(ends_), 0);
        ASSERT_TRUE(
            viewer_.startWithProbes("LD_PRELOAD=\"$0\" exec \"$@\"" + intoThePipe(), probes));
        keepTheTestsEnds();
    }
    // The shell's redirection of standard output to the pipe.
    std::string intoThePipe() const { return " >&" + std::to_string(ends_[1]); }
    void keepTheTestsEnds() {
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
    // What the viewer wrote, without the filler and with its line ends as line feeds, read
    // while `more` holds and time is left.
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
        // The Windows console ends its lines with CRLF; no message holds a CR of its own.
        const bool crlf = viewerLineEnds() == LineEnds::WindowsConsole;
        std::string text;
        for (char c : read) {
            if (c != '.' && !(crlf && c == '\r')) text += c;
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
    ScriptedViewer viewer_;
};

TEST_F(StalledReader, LeavesTheViewerDrawingDropsWholeMessagesAndCountsThemOnceItReads) {
    const std::string started = readWhile([](const std::string& read) {
        return read.find("Number of triangles: 162") == std::string::npos;
    });
    fillPipe();
    constexpr int kRebuilds = 80;  // 160 messages, well over the queue's 64
    rebuild(kRebuilds);
    EXPECT_EQ(viewer_.errors(), "") << "nothing said while the reader does not read";

    auto notYetCounted = [&](const std::string&) {
        return viewer_.errors().find(kDropLine) == std::string::npos;
    };
    // The count comes after the messages the queue held, so one more read takes all of them.
    std::string resumed = readWhile(notYetCounted);
    resumed += readWhile([](const std::string&) { return false; });
    const std::string errors = viewer_.errors();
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

    ASSERT_NO_FATAL_FAILURE(viewer_.expectEscEndsWith(0));
}

// Esc while the viewer's writer waits for the reader: the process still ends at once.
TEST_F(StalledReader, DoesNotHoldUpEsc) {
    fillPipe();
    rebuild(4);
    ASSERT_NO_FATAL_FAILURE(viewer_.expectEscEndsWith(0, kQuickEndSeconds));
    // The reader never got the rebuilds' messages, and is told so on stderr, which still works.
    // Windows tells nothing of a pipe's room, so the Windows program says it at exit only where
    // stderr is not a pipe, as the test's is: StalledReaderWithErrorsInAFile checks it there.
    if (!kViewerUnderWine) {
        EXPECT_EQ(occurrences(viewer_.errors(), kDropLine), 1u) << viewer_.errors();
    }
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
    std::string resumed = readWhile(
        [&](const std::string&) { return viewer_.errors().find(kDropLine) == std::string::npos; });
    resumed += readWhile([](const std::string&) { return false; });
    const std::vector<long> counts = printedTriangleCounts(resumed);
    ASSERT_FALSE(counts.empty()) << resumed;
    EXPECT_EQ(counts.back(), drawn) << resumed;
    ASSERT_TRUE(viewer_.window().pressKey(XK_Escape));
    EXPECT_TRUE(viewer_.process().waitForExit(Clock::now() + kTimeout));
}

// Esc while the reader is still stalled, with stderr on a file, which takes a write at once on
// every system: the messages the reader never got are counted there at exit.
class StalledReaderWithErrorsInAFile : public StalledReader {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(ends_), 0);
        ASSERT_TRUE(viewer_.start("exec \"$@\" 2>\"$0\"" + intoThePipe(), errorsFile_));
        keepTheTestsEnds();
    }
    void TearDown() override {
        StalledReader::TearDown();
        std::filesystem::remove(errorsFile_);
    }

    // What the viewer wrote to that file in its own name.
    std::string errors() const {
        std::ifstream file(errorsFile_, std::ios::binary);
        return viewersOwnErrors(std::string(std::istreambuf_iterator<char>(file), {}));
    }

    const std::string errorsFile_ = (std::filesystem::temp_directory_path() /
                                     ("velmora-console-errors-" + std::to_string(getpid())))
                                        .string();
};

TEST_F(StalledReaderWithErrorsInAFile, CountsTheDroppedMessagesThereAtExit) {
    fillPipe();
    rebuild(4);
    ASSERT_NO_FATAL_FAILURE(viewer_.expectEscEndsWith(0));
    EXPECT_EQ(occurrences(errors(), kDropLine), 1u) << errors();
}

// A terminal whose reader does not read, as a terminal window does while it is scrolled back or
// its program is suspended, or a Windows console while text is selected in it: both stdout and
// stderr on a pseudo-terminal that the test fills almost to the brim and reads only once the
// viewer has ended; with the terminal's settings as opened, or raw, as a full-screen program or
// a terminal multiplexer sets them, which takes of a write whatever room it has.
class StalledTerminal : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0);
        if (GetParam()) {
            termios settings;
            ASSERT_EQ(tcgetattr(terminal_, &settings), 0);
            cfmakeraw(&settings);
            ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &settings), 0);
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        const std::string onTheTerminal = std::to_string(terminal_);
        ASSERT_TRUE(viewer_.start("exec \"$@\" >&" + onTheTerminal + " 2>&" + onTheTerminal));
        fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    }
    void TearDown() override {
        if (master_ != -1) close(master_);
        if (terminal_ != -1) close(terminal_);
    }

    // Fills the terminal through a descriptor of the test's own, which alone is made
    // non-blocking, then reads back `room` bytes, so that the viewer's output fills it part-way
    // through its messages.
    void fillLeaving(std::size_t room) {
        const int filler = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_NE(filler, -1) << strerror(errno);
        const std::string dots(256, '.');
        while (write(filler, dots.data(), dots.size()) > 0) {
        }
        for (const char dot = '.'; write(filler, &dot, 1) == 1;) {
        }
        close(filler);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        char buffer[1024];
        for (std::size_t read = 0; read < room;) {
            const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, room - read));
            ASSERT_GT(n, 0) << "the terminal held less than " << room << " bytes";
            read += std::size_t(n);
        }
    }

    // What the terminal holds, read once no program has it open any more.
    std::string readEverything() {
        close(terminal_);
        terminal_ = -1;
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, std::size_t(n));
        }
        return text;
    }

    int master_ = -1;
    int terminal_ = -1;
    ScriptedViewer viewer_;
};

// The window goes on drawing and answering keys while the terminal takes nothing, Esc ends the
// program at once, and what reaches the terminal is whole messages, none cut at the end.
TEST_P(StalledTerminal, LeavesTheWindowDrawingAndCutsNoMessage) {
    constexpr std::size_t kRoom = 3000;  // for about 50 rebuilds' messages
    ASSERT_NO_FATAL_FAILURE(fillLeaving(kRoom));
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(viewer_.window().pressKey(i % 2 == 0 ? 'm' : 'n'));
        ASSERT_TRUE(viewer_.window().waitForNewFrames(3, kTimeout))
            << "the window stopped drawing after " << i << " keys";
    }
    ASSERT_NO_FATAL_FAILURE(viewer_.expectEscEndsWith(0, kQuickEndSeconds));

    // Wine's console draws the text on its terminal with control sequences of its own, so only
    // the Linux program's bytes are the messages themselves.
    if (kViewerUnderWine) return;
    std::string written = readEverything();
    written = written.substr(written.find_last_of('.') + 1);
    std::string text;
    for (char c : written) {
        if (c != '\r') text += c;  // the terminal's own, before each line feed
    }
    EXPECT_NE(text.find("\nComputes/Recomputes patch triangles\nNumber of triangles: "),
              std::string::npos)
        << "no rebuild reached the terminal: " << text;
    for (std::string_view line : lines(text)) {
        EXPECT_TRUE(isWholeMessageLine(line)) << "\"" << line << "\" in " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, StalledTerminal, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Raw" : "AsOpened"; });

// A TCP peer that resets the connection has gone away like a pipe's reader that closed: the
// viewer goes on, says nothing, and ends with status 0.
class ResetConnection : public ::testing::Test {
  protected:
    void TearDown() override {
        for (int descriptor : {listener_, writer_, peer_}) {
            if (descriptor != -1) close(descriptor);
        }
    }
    void connect() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        writer_ = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(writer_, reinterpret_cast<sockaddr*>(&address), size), 0);
        peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_NE(peer_, -1);
    }
    // Closes the peer's end with a reset (SO_LINGER of 0), what it has not read unread.
    void reset() {
        const linger abort{1, 0};
        ASSERT_EQ(setsockopt(peer_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
        close(peer_);
        peer_ = -1;
    }

    int listener_ = -1, writer_ = -1, peer_ = -1;
};

TEST_F(ResetConnection, LeavesTheViewerDrawingAndAnsweringKeys) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ScriptedViewer viewer;
    ASSERT_TRUE(viewer.start("exec \"$@\" >&" + std::to_string(writer_)));
    close(writer_);
    writer_ = -1;
    ASSERT_NO_FATAL_FAILURE(reset());
    expectKeysAndEscAsUsual(viewer.running());
}

#ifndef VELMORA_VIEWER_UNDER_WINE
// One stream's reader stalled while the other's reads all along: a limit on the address space,
// set before the viewer starts, makes a lit rebuild fail, which the viewer says on stderr while
// the count of the smaller mesh goes to stdout. Neither stream's messages wait for the other's
// reader. (Wine runs no Windows program under such a limit.)
class OneReaderStalled : public StalledReader, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        if (VELMORA_VIEWER_SANITIZED) {
            GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
        }
        ASSERT_EQ(pipe(ends_), 0);
        const std::string stalled =
            (stalledDescriptor() == STDOUT_FILENO ? " >&" : " 2>&") + std::to_string(ends_[1]);
        ASSERT_TRUE(viewer_.start("exec prlimit --as=" + std::to_string(kLimitBytes) + " \"$@\"" +
                                  stalled));
        keepTheTestsEnds();
    }
    int stalledDescriptor() const { return GetParam(); }

    // Enough for the viewer's start with one renderer thread and a lit mesh of a few hundred
    // samples a side, not for one of 510.
    static constexpr long kLimitBytes = 400L << 20;
};

constexpr std::string_view kComplaint = "\nNot enough memory for ";

TEST_P(OneReaderStalled, HoldsUpNoMessageOfTheOther) {
    fillPipe();
    e2e::RunningViewer& running = viewer_.running();
    ChildProcess& process = viewer_.process();
    const bool outputStalled = stalledDescriptor() == STDOUT_FILENO;
    ASSERT_TRUE(running.type("p"));
    ASSERT_TRUE(running.bringFrames(3));
    // Both counts up by 250 a batch, until the reader that reads sees a rebuild that did not
    // fit: the complaint on stderr, or on stdout a count below the one asked for.
    constexpr int kStep = 250;
    bool seen = false;
    for (int samples = 10 + kStep; !seen && samples <= 2048; samples += kStep) {
        std::string keys;
        for (int i = 0; i < kStep; ++i)
            keys += "mj";
        ASSERT_TRUE(running.type(keys));
        ASSERT_TRUE(running.bringFrames(10)) << "the window stopped drawing";
        if (outputStalled) {
            seen = process.errors().find(kComplaint) != std::string::npos;
        } else {
            const std::vector<long> counts = printedTriangleCounts(process.output());
            seen = !counts.empty() && counts.back() < 2L * (samples - 1) * (samples - 1);
        }
    }
    ASSERT_TRUE(seen) << "no failed rebuild reached the reader that reads: " << process.errors()
                      << printedTriangleCounts(process.output()).size() << " counts";
    if (!outputStalled) {
        // Each later rebuild's count still comes at once.
        for (int i = 0; i < 3; ++i) {
            const std::size_t before = printedTriangleCounts(process.output()).size();
            ASSERT_TRUE(running.type("n"));
            ASSERT_TRUE(running.bringFrames(3));
            EXPECT_GT(printedTriangleCounts(process.output()).size(), before);
        }
        // And the complaint that stderr's reader did not take waited for it, whole.
        const std::string errors = readWhile(
            [](const std::string& read) { return read.find(kComplaint) == std::string::npos; });
        EXPECT_NE(errors.find(kComplaint), std::string::npos) << errors;
    }
    ASSERT_NO_FATAL_FAILURE(viewer_.expectEscEndsWith(0));
}

INSTANTIATE_TEST_SUITE_P(Streams, OneReaderStalled, ::testing::Values(STDOUT_FILENO, STDERR_FILENO),
                         [](const auto& info) {
                             return info.param == STDOUT_FILENO ? "Output" : "Errors";
                         });
#endif

#ifndef VELMORA_VIEWER_UNDER_WINE
// With no thread to be had for the console's writer, a stalled reader still never holds up the
// window: the viewer draws on, answers keys, and Esc ends it at once.
class StalledReaderWithoutThreads : public StalledReader {
  protected:
    void SetUp() override { startWith({VELMORA_THREAD_REFUSAL_PROBE}); }
};

TEST_F(StalledReaderWithoutThreads, LeavesTheViewerDrawingAndDoesNotHoldUpEsc) {
    fillPipe();
    rebuild(40);
    ASSERT_NO_FATAL_FAILURE(viewer_.expectEscEndsWith(0, kQuickEndSeconds));
    const std::string errors = viewer_.errors();
    EXPECT_NE(errors.find("\nthreads refused: "), std::string::npos) << errors;
    EXPECT_EQ(occurrences(errors, kDropLine), 1u) << errors;
}
#endif

}  // namespace
}  // namespace velmora::testing
