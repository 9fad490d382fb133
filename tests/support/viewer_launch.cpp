#include "tests/support/viewer_launch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/console.h"

namespace velmora::testing {

namespace {

constexpr char kRendererThreads[] = "1";

// Mesa unloads its driver before AddressSanitizer's leak check at exit runs, so the blocks the
// driver keeps until then are reported with no module left to suppress them by. The viewer's
// leaks are left to memcheck (memcheck_test.cpp), which still names the driver; the patch's stay
// checked by the unit tests of the sanitizer build. The options the tests run with are kept, and
// a viewer built without the sanitizer ignores them.
std::string sanitizerOptionsWithoutLeakCheck() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string options = inherited == nullptr ? "" : inherited;
    if (!options.empty()) options += ':';
    return options + "detect_leaks=0";
}

}  // namespace

const char kNoTestDisplayMessage[] =
    "VELMORA_TEST_DISPLAY is not set. Run the tests through scripts/test, which starts a "
    "private Xvfb server and sets VELMORA_TEST_DISPLAY to its display; the tests never open "
    "windows on your own desktop.";

std::string missingDisplay() {
    for (int number = 4711;; ++number) {
        const std::string n = std::to_string(number);
        std::error_code error;
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n, error) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock", error)) {
            return ":" + n;
        }
    }
}

std::vector<std::string> viewerCommand() {
    if (kViewerUnderWine) return {"wine", VELMORA_VIEWER_PATH};
    return {VELMORA_VIEWER_PATH};
}

LineEnds viewerLineEnds() {
    return kViewerUnderWine ? LineEnds::WindowsConsole : LineEnds::LineFeed;
}

std::string viewersOwnErrors(const std::string& errors) {
    if (!kViewerUnderWine) return errors;
    // "freeglut (<program>): fgPlatformInitialize: CreateDC failed, Screen size info may be
    // incorrect", and a second line blaming the -display option.
    const std::string first =
        "): fgPlatformInitialize: CreateDC failed, Screen size info may be "
        "incorrect\nThis is quite likely caused by a bad '-display' "
        "parameter\n";
    const std::size_t found = errors.find(first);
    if (errors.rfind("freeglut (", 0) != 0 || found == std::string::npos) return errors;
    return errors.substr(found + first.size());
}

std::optional<std::string> testDisplayName() {
    const char* name = std::getenv("VELMORA_TEST_DISPLAY");
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name);
}

EnvironmentChanges viewerEnvironment(const std::optional<std::string>& display) {
    return {{"DISPLAY", display},
            {"LP_NUM_THREADS", kRendererThreads},
            {"ASAN_OPTIONS", sanitizerOptionsWithoutLeakCheck()}};
}

EnvironmentChanges preloading(const std::vector<std::string>& modules) {
    std::vector<std::filesystem::path> paths;
    if (*VELMORA_SANITIZER_RUNTIME != '\0') paths.emplace_back(VELMORA_SANITIZER_RUNTIME);
    paths.insert(paths.end(), modules.begin(), modules.end());
    std::string names, folders;
    const auto append = [](std::string& list, const std::string& item) {
        list += (list.empty() ? "" : ":") + item;
    };
    for (const std::filesystem::path& path : paths) {
        append(names, path.filename().string());
        append(folders, path.parent_path().string());
    }
    // An empty entry would stand for the current folder.
    const char* inherited = std::getenv("LD_LIBRARY_PATH");
    if (inherited != nullptr && *inherited != '\0') append(folders, inherited);
    return {{"LD_PRELOAD", names}, {"LD_LIBRARY_PATH", folders}};
}

::testing::AssertionResult endsNormally(ChildProcess& viewer, Clock::time_point deadline,
                                        bool withTeardownLast) {
    const std::optional<ExitStatus> status = viewer.waitForExit(deadline);
    if (!status) return ::testing::AssertionFailure() << "the viewer is still running";
    if (!status->exited || status->code != 0) {
        return ::testing::AssertionFailure()
               << "the viewer ended with " << describe(*status) << "\n"
               << viewer.errors();
    }
    if (!withTeardownLast) return ::testing::AssertionSuccess();
    const std::string_view output = viewer.output();
    const std::size_t teardown = output.find(kTeardownMessage);
    if (teardown == std::string_view::npos || teardown + kTeardownMessage.size() != output.size()) {
        return ::testing::AssertionFailure()
               << "the teardown is not the last output, or is printed twice:\n"
               << output.substr(output.size() - std::min<std::size_t>(output.size(), 200));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::testing
