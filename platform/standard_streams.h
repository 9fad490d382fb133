#pragma once

namespace velmora {

// Makes the standard descriptors safe for the console before anything else opens a descriptor:
// a closed one is taken by the system's null device, or where that cannot be opened, on Linux,
// by a descriptor that takes no output and gives no input.
void guardStandardStreams();

}  // namespace velmora
