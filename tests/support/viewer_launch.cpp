#include "tests/support/viewer_launch.h"

#include <cstdlib>

namespace velmora::testing {

namespace {

constexpr char kRendererThreads[] = "1";

}  // namespace

const char kNoTestDisplayMessage[] =
    "VELMORA_TEST_DISPLAY is not set. Run the tests through scripts/test, which starts a "
    "private Xvfb server and sets VELMORA_TEST_DISPLAY to its display; the tests never open "
    "windows on your own desktop.";

std::optional<std::string> testDisplayName() {
    const char* name = std::getenv("VELMORA_TEST_DISPLAY");
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name);
}

EnvironmentChanges viewerEnvironment(const std::optional<std::string>& display) {
    return {{"DISPLAY", display}, {"LP_NUM_THREADS", kRendererThreads}};
}

}  // namespace velmora::testing
