#include "platform/huge_pages.h"

// Huge pages on request are Linux's (MADV_HUGEPAGE below); elsewhere arrays take the allocator's
// pages as they come. Windows' large pages are no equivalent: they need a privilege that users
// do not hold, and memory of their own rather than the heap's.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace velmora {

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
