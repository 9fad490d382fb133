#include "platform/huge_pages.h"

#include <sys/mman.h>

namespace velmora {

// Huge pages on request are Linux's; other systems of this kind leave arrays the allocator's
// pages as they come.
void adviseHugePages(void* array, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(array);
    const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)array;
    (void)bytes;
#endif
}

}  // namespace velmora
