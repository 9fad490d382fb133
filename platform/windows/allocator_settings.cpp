#include "platform/allocator_settings.h"

namespace velmora {

// The C runtime's allocator takes none of glibc's settings; it keeps its own.
void applyAllocatorSettings() {}

void releaseFreeHeap() {}

}  // namespace velmora
