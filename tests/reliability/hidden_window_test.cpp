// The real viewer while its window cannot be seen: it must not spend a core on frames nobody
// sees, and it must draw again once the window shows; and once another program has destroyed
// the window, seen or not, it must end cleanly.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/reliability/viewer_reports.h"
#include "tests/support/console.h"

namespace velmora::testing {
namespace {

using e2e::kTimeout;

// A few seconds, long enough to tell an idle process from one that spins.
constexpr auto kHiddenTime = std::chrono::seconds(3);
// A spinning viewer takes a whole core; one that waits for events, next to nothing.
constexpr double kMostCoreWhileHidden = 0.1;

// The share of a core the process uses over the interval, measured by the system.
double coreShareOver(pid_t pid, Clock::duration interval) {
    const auto start = Clock::now();
    const std::optional<double> before = cpuSeconds(pid);
    poll(nullptr, 0,
         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(interval).count()));
    const std::optional<double> after = cpuSeconds(pid);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    if (!before || !after) return -1;
    return (*after - *before) / elapsed.count();
}

enum class Hiding { Unmapped, FullyCovered };

void PrintTo(Hiding hiding, std::ostream* out) {
    *out << (hiding == Hiding::Unmapped ? "unmapped" : "fully covered");
}

// A window of the test's own over the whole screen, as another application's may be.
class CoveringWindow {
  public:
    explicit CoveringWindow(Display* display) : display_(display) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        const int screen = DefaultScreen(display);
        window_ = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                static_cast<unsigned>(DisplayWidth(display, screen)),
                                static_cast<unsigned>(DisplayHeight(display, screen)), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, window_);
        XSync(display, False);
    }
    ~CoveringWindow() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    CoveringWindow(const CoveringWindow&) = delete;
    CoveringWindow& operator=(const CoveringWindow&) = delete;

  private:
    Display* display_;
    Window window_;
};

class HiddenWindow : public e2e::ViewerTest, public ::testing::WithParamInterface<Hiding> {};

TEST_P(HiddenWindow, StopsAskingForFramesAndDrawsAgainWhenShown) {
    const double visibleShare = coreShareOver(viewer().pid(), std::chrono::seconds(1));

    double hiddenShare = 0;
    if (GetParam() == Hiding::Unmapped) {
        ASSERT_TRUE(window().setMapped(false, kTimeout)) << "the window stays mapped";
        hiddenShare = coreShareOver(viewer().pid(), kHiddenTime);
        ASSERT_TRUE(window().setMapped(true, kTimeout)) << "the window stays unmapped";
    } else {
        const CoveringWindow cover(running().display().get());
        hiddenShare = coreShareOver(viewer().pid(), kHiddenTime);
    }
    RecordProperty("visible_core_share", std::to_string(visibleShare));
    RecordProperty("hidden_core_share", std::to_string(hiddenShare));
    EXPECT_GE(hiddenShare, 0) << "the viewer has gone";
    EXPECT_LT(hiddenShare, kMostCoreWhileHidden)
        << "while hidden it used " << hiddenShare << " of a core, while visible " << visibleShare;

    EXPECT_TRUE(window().waitForNewFrames(3, kTimeout)) << "no frames once shown again";
    EXPECT_GT(e2e::measure(grab()).litCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, HiddenWindow,
                         ::testing::Values(Hiding::Unmapped, Hiding::FullyCovered),
                         [](const auto& info) {
                             return info.param == Hiding::Unmapped ? "Unmapped" : "FullyCovered";
                         });

// Whether each line of the viewer's standard error belongs to one report of the display's
// error: its first line, then its indented details. Anything else is a message the viewer's
// end should not have written, such as the display library's "extension missing" lines that
// a teardown inside its error handler brings.
::testing::AssertionResult isOneDisplayErrorReport(const std::string& errors) {
    int reports = 0;
    for (const std::string_view line : lines(errors)) {
        if (line.rfind("X Error of failed request:", 0) == 0) {
            ++reports;
        } else if (!line.empty() && line.rfind("  ", 0) != 0) {
            return ::testing::AssertionFailure() << "a line besides the error's: " << line;
        }
    }
    if (reports != 1) return ::testing::AssertionFailure() << reports << " reports of the error";
    return ::testing::AssertionSuccess();
}

// A window destroyed by another client, while it is seen or while it is unmapped: the viewer
// notices within a few seconds and ends through its normal exit, with the display's error
// alone on standard error, status 1 and the teardown last.
class DestroyedWindow : public e2e::ViewerTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool hidden() const { return GetParam(); }
};

TEST_P(DestroyedWindow, EndsTheProgramWithTheErrorAloneAndTheTeardownLast) {
    double hiddenShare = 0;
    if (hidden()) {
        ASSERT_TRUE(window().setMapped(false, kTimeout)) << "the window stays mapped";
        hiddenShare = coreShareOver(viewer().pid(), std::chrono::seconds(1));
    }
    const auto destroyed = Clock::now();
    window().destroyLikeAnotherClient();
    const std::optional<ExitStatus> status = viewer().waitForExit(destroyed + kTimeout);
    ASSERT_TRUE(status) << "the viewer still waits for a window that is gone";
    const std::chrono::duration<double> took = Clock::now() - destroyed;
    RecordProperty("seconds_to_end", std::to_string(took.count()));
    if (hidden()) {
        RecordProperty("hidden_core_share", std::to_string(hiddenShare));
        EXPECT_LT(hiddenShare, kMostCoreWhileHidden);
    }
    EXPECT_TRUE(status->exited && status->code == 1) << describe(*status);
    const std::string& output = viewer().output();
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), kTeardownMessage.size())),
              kTeardownMessage);
    EXPECT_TRUE(isOneDisplayErrorReport(viewer().errors())) << viewer().errors();
}

INSTANTIATE_TEST_SUITE_P(Ways, DestroyedWindow, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "WhileHidden" : "WhileVisible";
                         });

}  // namespace
}  // namespace velmora::testing
