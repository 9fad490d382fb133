// The real viewer's start-up, with a probe preloaded that reports the toolkit's set-up calls in
// order among the program's messages and returns from the main loop at once.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/console.h"
#include "tests/support/viewer_launch.h"

namespace velmora::testing {
namespace {

constexpr std::string_view kReport = "\n[startup] ";
constexpr auto kTimeout = std::chrono::seconds(30);

// The output as the probe's reports, each as it is, and the program's messages between them.
struct Startup {
    std::vector<std::string> events;  // a report's call, or "messages" where the program printed
    std::vector<std::string> messages;
};

Startup split(std::string_view output) {
    Startup startup;
    auto addMessages = [&](std::string_view text) {
        if (text.empty()) return;
        startup.events.push_back("messages");
        startup.messages.emplace_back(text);
    };
    for (;;) {
        const std::size_t report = output.find(kReport);
        addMessages(output.substr(0, report));
        if (report == std::string_view::npos) return startup;
        output.remove_prefix(report + kReport.size());
        const std::size_t end = output.find('\n');
        startup.events.emplace_back(output.substr(0, end));
        output.remove_prefix(end == std::string_view::npos ? output.size() : end);
    }
}

bool startsWith(const std::string& text, std::string_view start) {
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The window is asked for with a depth buffer (GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH is 18) and
// gets one; the banner comes after the window, the scene and the fixed state after the banner,
// and the callbacks after both.
TEST(RealProgramStartUp, OpensTheWindowPrintsTheBannerSetsUpThenRegistersTheCallbacks) {
    const std::optional<std::string> display = testDisplayName();
    ASSERT_TRUE(display) << kNoTestDisplayMessage;
    EnvironmentChanges environment = viewerEnvironment(display);
    environment.merge(preloading({VELMORA_STARTUP_PROBE_PRELOAD}));
    // A toolkit option, to see the command line handed over.
    ChildProcess viewer({VELMORA_VIEWER_PATH, "-sync"}, environment);
    ASSERT_TRUE(endsNormally(viewer, Clock::now() + kTimeout)) << "after the main loop returned";

    const Startup startup = split(viewer.output());
    const std::vector<std::string> expected = {
        "glutInit(-sync)",
        "glutInitWindowPosition(100, 100)",
        "glutInitWindowSize(400, 400)",
        "glutInitDisplayMode(18)",
        "glutCreateWindow(\"Velmora - By Tarnwick\")",
        "messages",
        "glutDisplayFunc(set)",
        "glutKeyboardFunc(set)",
        "glutReshapeFunc(set)",
        "glutWindowStatusFunc(set)",
        // GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS: closing the window
        // ends the main loop, so that main's status is the program's.
        "glutSetOption(505, 1)",
        "glutMainLoop() with a depth buffer yes, depth test on, lighting off, light 0 on",
        "messages",
    };
    ASSERT_EQ(startup.events, expected) << viewer.output();
    const std::string& setUp = startup.messages[0];
    EXPECT_TRUE(startsWith(setUp, "\n\n\n-------------\nVelmora - By Tarnwick\n-------------"))
        << setUp;
    EXPECT_TRUE(endsWith(setUp, "\n-------------\n\n\n" + std::string(kPatchGeneratedMessage)))
        << setUp;
    EXPECT_EQ(startup.messages[1], kTeardownMessage);
}

}  // namespace
}  // namespace velmora::testing
