#pragma once

namespace velmora {

// Makes the standard descriptors safe for the console before anything else opens a descriptor:
// a closed one is taken by /dev/null, or where that cannot be opened, by a descriptor that takes
// no output and gives no input; and signals from a console that is gone or full (SIGPIPE,
// SIGXFSZ) make the write fail instead of ending the program.
void guardStandardStreams();

}  // namespace velmora
