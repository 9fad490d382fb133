#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace velmora::testing {

inline constexpr char kWindowTitle[] = "Velmora - By Tarnwick";

// Whether the viewer under test is, in a build configured with VELMORA_WINDOWS_VIEWER, that
// Windows build of it under Wine rather than the one built here.
#ifdef VELMORA_VIEWER_UNDER_WINE
inline constexpr bool kViewerUnderWine = true;
#else
inline constexpr bool kViewerUnderWine = false;
#endif

// The command that starts the viewer under test.
std::vector<std::string> viewerCommand();
// How the viewer under test ends its console lines.
LineEnds viewerLineEnds();
// What the viewer wrote to stderr, less what the platform writes there in its name: under Wine,
// freeglut's warning that it could not query the screen's size.
std::string viewersOwnErrors(const std::string& errors);

// The X display the tests may use, from VELMORA_TEST_DISPLAY; nothing when it is unset.
std::optional<std::string> testDisplayName();
extern const char kNoTestDisplayMessage[];

// The viewer's environment: DISPLAY set to the display, or unset when there is none. llvmpipe
// gets one thread, so that it does not take every core from the test and from other tests; under
// AddressSanitizer the viewer skips the leak check at exit.
EnvironmentChanges viewerEnvironment(const std::optional<std::string>& display);

}  // namespace velmora::testing
