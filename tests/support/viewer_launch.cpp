#include "tests/support/viewer_launch.h"

#include <cstdlib>
#include <string>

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

}  // namespace velmora::testing
