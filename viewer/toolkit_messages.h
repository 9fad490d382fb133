#pragma once

namespace velmora {

// Sends the toolkit's warnings and errors through the console, in the toolkit's own layout,
// "freeglut (<program>): <text>", instead of writing them to standard error itself, which would
// wait for a reader that does not read. The toolkit cannot go on after an error (no display to
// open, say): the program then ends through its own path with status 1. Call before glutInit,
// with the name glutInit will be given.
void sendToolkitMessagesToTheConsole(const char* programName);

}  // namespace velmora
