#pragma once

namespace velmora {

// Takes the display's errors and the loss of its connection from the display library's default
// handlers, which write to standard error directly, and so wait for a reader that does not read,
// and end the process from inside the handler. Every text they write goes through the console
// instead, in the library's own words:
// - an error (a request about a window that another program destroyed, say): the first is said,
//   and the program then notices displayFailed() and ends through its own path;
// - the connection lost (the display server gone, or the program's connection killed): said,
//   then `endProgram` is called, which must not return, since nothing more can be asked of the
//   display; displayFailed() holds from then on;
// - the extension library's notes that an extension is missing: said, but not once the
//   connection is lost, when every extension seems missing.
// Call before the toolkit opens the display. Does nothing where the display has no such errors.
void catchDisplayErrors(void (*endProgram)());

// Whether the display has reported an error, or its connection was lost, since
// catchDisplayErrors().
bool displayFailed();

}  // namespace velmora
