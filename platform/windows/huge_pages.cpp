#include "platform/huge_pages.h"

namespace velmora {

// Windows' large pages are no equivalent of huge pages on request: they need a privilege that
// users do not hold, and memory of their own rather than the heap's. Arrays take the heap's
// pages as they come.
void adviseHugePages(void*, std::size_t) {}

}  // namespace velmora
