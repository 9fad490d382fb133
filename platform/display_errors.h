#pragma once

namespace velmora {

// Takes the display's errors (a request about a window that another program destroyed, say)
// from the display library's default handler, which ends the process from inside the handler.
// The first error is written to standard error; the program then notices displayFailed() and
// ends through its own path. Call once the window is up. Does nothing where there is no X11.
void catchDisplayErrors();

// Whether the display has reported an error since catchDisplayErrors().
bool displayFailed();

}  // namespace velmora
