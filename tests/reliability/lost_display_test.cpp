// The real viewer losing its display while nobody reads its standard error: a pipe left full, or
// a terminal stopped as Ctrl+S stops it. Whatever the display does (the window destroyed by
// another client, the connection killed, the server gone, or no server at all), the viewer must
// end through its own path, with status 1 and the teardown last, without waiting for the reader;
// and a reader that reads again at once gets the display's text whole, and nothing more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// After GoogleTest, whose names (None, Bool) Xlib's macros would replace.
#include "tests/e2e/harness/private_display_server.h"
#include "tests/e2e/harness/running_viewer.h"
#include "tests/e2e/harness/test_display.h"
#include "tests/support/console.h"
#include "tests/support/viewer_launch.h"

namespace velmora::testing {
namespace {

using e2e::kTimeout;

// Ending takes the console's half-second wait for a reader; this tells that from a hang even on
// a loaded machine.
constexpr double kMostSecondsToEnd = 3.0;
constexpr auto kReadInterval = std::chrono::milliseconds(10);

enum class Loss {
    WindowDestroyed,   // by another client (xdotool windowclose)
    ConnectionKilled,  // the client killed (xdotool windowkill)
    ServerGone,        // the display server ends
    NoServer,          // none where DISPLAY points at the start
    DisplayUnset,      // no DISPLAY at all
};

enum class ErrorReader {
    FullPipe,         // a pipe filled to the brim and never read while the viewer runs
    StoppedTerminal,  // a terminal whose output is stopped, as Ctrl+S does
};

enum class Resumes { Never, AtOnce };

struct LostDisplay {
    const char* name;
    Loss loss;
    ErrorReader reader;
    Resumes resumes;
};

void PrintTo(const LostDisplay& lost, std::ostream* out) {
    *out << lost.name;
}

// Where the viewer's standard error goes: the test's end of it stays unread until resume().
class StalledErrors {
  public:
    explicit StalledErrors(ErrorReader reader) : reader_(reader) {
        if (reader == ErrorReader::FullPipe) {
            int ends[2];
            if (pipe(ends) != 0) return;
            read_ = ends[0];
            write_ = ends[1];
            fill();
        } else {
            if (openpty(&read_, &write_, nullptr, nullptr, nullptr) != 0) return;
            termios settings{};
            tcgetattr(write_, &settings);
            cfmakeraw(&settings);  // the text as written, CR LF untouched
            tcsetattr(write_, TCSANOW, &settings);
            tcflow(write_, TCOOFF);
        }
        fcntl(read_, F_SETFD, FD_CLOEXEC);
        fcntl(read_, F_SETFL, O_NONBLOCK);
    }
    ~StalledErrors() {
        if (read_ != -1) close(read_);
        if (write_ != -1) close(write_);
    }
    StalledErrors(const StalledErrors&) = delete;
    StalledErrors& operator=(const StalledErrors&) = delete;

    bool ready() const { return read_ != -1; }
    // The shell's redirection of the viewer's standard error here; the test's copy of the
    // descriptor is closed on exec afterwards.
    std::string redirection() const { return " 2>&" + std::to_string(write_); }
    void keepFromChildren() const { fcntl(write_, F_SETFD, FD_CLOEXEC); }

    // Lets the viewer's writes through, as a reader that takes output again.
    void resume() {
        if (reader_ == ErrorReader::StoppedTerminal) tcflow(write_, TCOON);
        resumed_ = true;
    }
    // What has come to the reader, without the pipe's filler; read only once resumed.
    std::string take() {
        if (!resumed_) return text_;
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != kFiller) text_ += buffer[i];
            }
        }
        return text_;
    }

  private:
    static constexpr char kFiller = '\x01';

    void fill() const {
        fcntl(write_, F_SETFL, O_NONBLOCK);
        const std::string filler(4096, kFiller);
        while (write(write_, filler.data(), filler.size()) > 0) {
        }
        while (write(write_, &kFiller, 1) == 1) {
        }
        fcntl(write_, F_SETFL, 0);
    }

    ErrorReader reader_;
    int read_ = -1;
    int write_ = -1;
    bool resumed_ = false;
    std::string text_;
};

// Whether `errors` is the display error report alone: its first line, then its indented details,
// each line whole.
::testing::AssertionResult isTheDisplayErrorAlone(const std::string& errors) {
    const std::vector<std::string_view> all = lines(errors);
    if (all.empty() || all.front().rfind("X Error of failed request:  ", 0) != 0) {
        return ::testing::AssertionFailure() << "not the display's error first";
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (all[i].rfind("  ", 0) != 0) {
            return ::testing::AssertionFailure() << "a line besides the error's: " << all[i];
        }
    }
    // The request's major opcode, the minor one for an extension's, and the resource.
    if (all.size() < 3 || errors.back() != '\n') {
        return ::testing::AssertionFailure() << "the error's report is cut";
    }
    return ::testing::AssertionSuccess();
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// One of the display library's two texts of a lost connection, whole, and nothing else: which
// one depends on how the connection's last read failed.
bool isTheLostConnectionAlone(const std::string& errors, const std::string& display) {
    if (errors ==
        "X connection to " + display + " broken (explicit kill or server shutdown).\r\n") {
        return true;
    }
    // "XIO:  fatal IO error 11 (...) on X server ":N"", then "      after N requests (N known
    // processed) with N events remaining.", each ended by CR LF.
    const std::string firstEnd = "on X server \"" + display + "\"\r\n";
    const std::size_t found = errors.find(firstEnd);
    if (found == std::string::npos) return false;
    const std::size_t second = found + firstEnd.size();
    return startsWith(errors, "XIO:  fatal IO error ") && errors.find("\r\n") + 2 == second &&
           startsWith(std::string_view(errors).substr(second), "      after ") &&
           endsWith(errors, " events remaining.\r\n") &&
           errors.find("\r\n", second) == errors.size() - 2;
}

// What the viewer says of the loss, in the display library's or the toolkit's words.
::testing::AssertionResult saysTheLoss(Loss loss, const std::string& display,
                                       const std::string& errors) {
    std::string expected;
    switch (loss) {
        case Loss::WindowDestroyed:
            return isTheDisplayErrorAlone(errors);
        case Loss::ConnectionKilled:
        case Loss::ServerGone:
            // Alone: the extension library's "extension missing" notes, which come as the driver
            // is torn down after the loss, are not true of a server that is gone. Which of the
            // library's two texts depends on how the connection's last read failed.
            if (isTheLostConnectionAlone(errors, display)) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "not the lost connection's text alone";
        case Loss::NoServer:
        case Loss::DisplayUnset:
            expected = "freeglut (" + viewerCommand().back() + "): failed to open display '" +
                       display + "'\n";
            break;
    }
    if (errors == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected \"" << expected << "\"";
}

class StalledErrorReader : public ::testing::TestWithParam<LostDisplay> {};

TEST_P(StalledErrorReader, DoesNotHoldUpTheEndAfterTheDisplayIsLost) {
    const LostDisplay& lost = GetParam();
    e2e::PrivateDisplayServer server;
    std::optional<std::string> displayName = testDisplayName();
    if (lost.loss == Loss::ServerGone) {
        displayName = server.start();
        if (!displayName)
            GTEST_SKIP() << "no private X server: Xvfb did not start\n" << server.errors();
    } else if (lost.loss == Loss::NoServer) {
        displayName = missingDisplay();
    } else if (lost.loss == Loss::DisplayUnset) {
        displayName = std::nullopt;
    } else {
        ASSERT_TRUE(displayName) << kNoTestDisplayMessage;
    }
    const bool windowComesUp = lost.loss != Loss::NoServer && lost.loss != Loss::DisplayUnset;
    // As the toolkit and the display library name the display.
    const std::string shownName = displayName.value_or("");

    StalledErrors errors(lost.reader);
    ASSERT_TRUE(errors.ready()) << "no pipe or terminal for standard error";
    std::vector<std::string> command = {"bash", "-c", "exec \"$@\"" + errors.redirection(), "bash"};
    for (const std::string& part : viewerCommand())
        command.push_back(part);
    ChildProcess viewer(command, viewerEnvironment(displayName), viewerLineEnds());
    errors.keepFromChildren();

    auto lostAt = Clock::now();
    if (windowComesUp) {
        auto display = std::make_unique<e2e::TestDisplay>(*displayName);
        ASSERT_TRUE(display->isOpen()) << "cannot open " << *displayName;
        const std::optional<Window> found = display->waitForWindow(kWindowTitle, kTimeout);
        ASSERT_TRUE(found) << "no window; the viewer wrote:\n" << viewer.output();
        {
            const e2e::ViewerWindow window(display->get(), *found);
            ASSERT_TRUE(window.waitForNewFrames(3, kTimeout)) << "the window shows no frames";
        }
        lostAt = Clock::now();
        if (lost.loss == Loss::WindowDestroyed) {
            XDestroyWindow(display->get(), *found);
            XSync(display->get(), False);
        } else if (lost.loss == Loss::ConnectionKilled) {
            XKillClient(display->get(), *found);
            XSync(display->get(), False);
        } else {
            // The test's own connection goes first, or the server's end would end the test.
            display.reset();
            lostAt = Clock::now();
            server.end();
        }
    }
    if (lost.resumes == Resumes::AtOnce) errors.resume();

    // A reader that reads again takes what comes while the viewer ends.
    std::optional<ExitStatus> status;
    while (!(status = viewer.waitForExit(Clock::now() + kReadInterval)) &&
           Clock::now() < lostAt + kTimeout) {
        errors.take();
    }
    ASSERT_TRUE(status) << "the viewer waits for its reader";
    const std::chrono::duration<double> took = Clock::now() - lostAt;
    RecordProperty("seconds_to_end", std::to_string(took.count()));
    EXPECT_LT(took.count(), kMostSecondsToEnd);
    EXPECT_TRUE(status->exited && status->code == 1) << describe(*status);

    const std::string& output = viewer.output();
    if (lost.resumes == Resumes::Never) {
        // What the reader finds once the viewer is gone: nothing, since the console could not
        // write it in time; never a part of a message.
        errors.resume();
        const std::string late = errors.take();
        EXPECT_TRUE(late.empty() || saysTheLoss(lost.loss, shownName, late)) << late;
    } else {
        EXPECT_TRUE(saysTheLoss(lost.loss, shownName, errors.take())) << errors.take();
        // The console writes in order, so the teardown comes once the display's text has.
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), kTeardownMessage.size())),
                  kTeardownMessage)
            << output;
    }
}

std::vector<LostDisplay> losses() {
    std::vector<LostDisplay> cases;
    const struct {
        const char* name;
        Loss loss;
    } kinds[] = {{"WindowDestroyed", Loss::WindowDestroyed},
                 {"ConnectionKilled", Loss::ConnectionKilled},
                 {"ServerGone", Loss::ServerGone},
                 {"NoServer", Loss::NoServer},
                 {"DisplayUnset", Loss::DisplayUnset}};
    const struct {
        const char* name;
        ErrorReader reader;
    } readers[] = {{"FullPipe", ErrorReader::FullPipe},
                   {"StoppedTerminal", ErrorReader::StoppedTerminal}};
    static std::vector<std::string> names;
    names.reserve(std::size(kinds) * std::size(readers) * 2);
    for (const auto& kind : kinds) {
        for (const auto& reader : readers) {
            for (const Resumes resumes : {Resumes::Never, Resumes::AtOnce}) {
                names.push_back(std::string(kind.name) + "_" + reader.name +
                                (resumes == Resumes::Never ? "_NeverRead" : "_ReadAgainAtOnce"));
                cases.push_back({names.back().c_str(), kind.loss, reader.reader, resumes});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Losses, StalledErrorReader, ::testing::ValuesIn(losses()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
