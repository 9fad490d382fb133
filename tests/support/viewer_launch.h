#pragma once

#include <gtest/gtest.h>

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

// A local display name with no server: neither its socket nor its lock file exists.
std::string missingDisplay();

// The viewer's environment: DISPLAY set to the display, or unset when there is none. llvmpipe
// gets one thread, so that it does not take every core from the test and from other tests; under
// AddressSanitizer the viewer skips the leak check at exit.
EnvironmentChanges viewerEnvironment(const std::optional<std::string>& display);

// What loads these modules, given by their paths, into the viewer, in this order and after the
// sanitizer's runtime where the build has one of its own. The loader splits LD_PRELOAD at
// spaces, which the path of a checkout may hold, so the modules are named there by their file
// names alone, and their folders go before the inherited LD_LIBRARY_PATH.
EnvironmentChanges preloading(const std::vector<std::string>& modules);

// Waits for the viewer to end, and tells whether it exited with status 0 and, when its output
// was read to the end, with the patch's teardown message as its last, printed once.
::testing::AssertionResult endsNormally(ChildProcess& viewer, Clock::time_point deadline,
                                        bool withTeardownLast = true);

}  // namespace velmora::testing
