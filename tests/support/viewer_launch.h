#pragma once

#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace velmora::testing {

inline constexpr char kWindowTitle[] = "Velmora - By Tarnwick";

// The X display the tests may use, from VELMORA_TEST_DISPLAY; nothing when it is unset.
std::optional<std::string> testDisplayName();
extern const char kNoTestDisplayMessage[];

// The viewer's environment: DISPLAY set to the display, or unset when there is none. llvmpipe
// gets one thread, so that it does not take every core from the test and from other tests; under
// AddressSanitizer the viewer skips the leak check at exit.
EnvironmentChanges viewerEnvironment(const std::optional<std::string>& display);

}  // namespace velmora::testing
