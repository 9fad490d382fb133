/*
 * Launches the viewer as a child process on the test display, finds its window, and drives it with
 * keys while counting the frames it draws. start() has to succeed before keys are typed or frames
 * awaited, because those calls go through the window object it creates. After that type() sends
 * keys, waitForFrames() watches for drawing, and bringFrames() alternates the two. Outcomes come
 * back as assertion results, and a failed wait for frames adds state() to its message.
 */
#include "tests/e2e/harness/running_viewer.h"

#include <X11/keysym.h>

#include <optional>
#include <utility>

namespace velmora::e2e {

namespace {

constexpr unsigned char kEscapeCharacter = 27;

// The X keysym of a key the viewer reads as this character.
KeySym keysymOf(unsigned char key) {
    // The keysyms of printable ASCII characters are their codes.
    return key == kEscapeCharacter ? XK_Escape : KeySym{key};
}

}  // namespace

RunningViewer::RunningViewer(ViewerLaunch launch) : launch_(std::move(launch)) {}

::testing::AssertionResult RunningViewer::start() {
    const std::optional<std::string> name = testing::testDisplayName();
    if (!name) return ::testing::AssertionFailure() << testing::kNoTestDisplayMessage;
    display_ = std::make_unique<TestDisplay>(*name);
    if (!display_->isOpen()) {
        return ::testing::AssertionFailure() << "cannot open the test display " << *name;
    }

    testing::EnvironmentChanges environment = testing::viewerEnvironment(name);
    if (!launch_.preload.empty()) environment.merge(testing::preloading(launch_.preload));
    environment.merge(launch_.environment);
    // The runner comes first, so that it is the program executed and takes the viewer's command as
    // its arguments: {"valgrind"} gives valgrind, the viewer's command, then the viewer's own
    // arguments.
    std::vector<std::string> argv = launch_.runner;
    const std::vector<std::string> command = testing::viewerCommand();
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), launch_.arguments.begin(), launch_.arguments.end());
    process_ = std::make_unique<ChildProcess>(argv, environment, testing::viewerLineEnds());

    // Nothing comes back both on a timeout and when two windows share the title, hence "no single
    // window" in the message. This wait and the one for frames each get the full timeout, so with
    // 15 s the two can take 30 s together.
    const std::optional<Window> found = display_->waitForWindow(kWindowTitle, launch_.timeout);
    if (!found) {
        return ::testing::AssertionFailure()
               << "no single window \"" << kWindowTitle << "\" appeared on " << *name
               << "; the viewer wrote:\n"
               << process_->output() << process_->errors();
    }
    // The window borrows the connection that display_ owns. window_ is declared after display_, so
    // it is destroyed first, while the connection is still open.
    window_ = std::make_unique<ViewerWindow>(display_->get(), *found);
    // Asked before the wait, which without DAMAGE returns false at once and would be reported as a
    // window without frames.
    if (!window_->canCountFrames()) {
        return ::testing::AssertionFailure() << "the test display has no DAMAGE extension";
    }
    if (!window_->waitForNewFrames(3, launch_.timeout)) {
        return ::testing::AssertionFailure() << "the window shows no frames; " << state();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RunningViewer::waitForFrames(int count) {
    if (window_->waitForNewFrames(count, launch_.timeout)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no new frames; " << state();
}

::testing::AssertionResult RunningViewer::bringFrames(int count) {
    constexpr std::string_view kRedrawOnly = "b";
    for (int frame = 0; frame < count; ++frame) {
        // One key, then one frame: keys sent in a burst could be answered by fewer redraws than
        // keys.
        const ::testing::AssertionResult typed = type(kRedrawOnly);
        if (!typed) return typed;
        const ::testing::AssertionResult drawn = waitForFrames(1);
        if (!drawn) return drawn;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RunningViewer::type(std::string_view keys) {
    // Unsigned, so that a character above 127 does not turn negative on its way to a keysym.
    for (unsigned char key : keys) {
        if (!window_->pressKey(keysymOf(key))) {
            return ::testing::AssertionFailure() << "no key on the keyboard for '" << key << "'";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RunningViewer::endsNormally(bool withTeardownLast) {
    return testing::endsNormally(*process_, Clock::now() + launch_.timeout, withTeardownLast);
}

std::string RunningViewer::state() {
    // The deadline is the present moment, so composing a failure message does not wait for the
    // viewer to end.
    const std::optional<ExitStatus> status = process_->waitForExit(Clock::now());
    std::string state = status ? "the viewer has ended with " + describe(*status)
                               : std::string("the viewer is still running");
    if (!process_->errors().empty()) state += "; its standard error:\n" + process_->errors();
    return state;
}

}  // namespace velmora::e2e
