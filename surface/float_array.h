#pragma once

// Huge pages on request are Linux's (MADV_HUGEPAGE below); elsewhere arrays take the allocator's
// pages as they come. Windows' large pages are no equivalent: they need a privilege that users
// do not hold, and memory of their own rather than the heap's.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora {

// Transparent huge pages, where the system offers them on request: a fresh array then costs
// one page fault per 2 MiB instead of one per 4 KiB, which is most of a large rebuild's time.
inline constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// Asks for huge pages on the whole huge pages inside the array; a smaller array is left alone.
inline void adviseHugePages(void* array, std::size_t bytes) {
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

// Owned storage that its writer overwrites whole, so it is not zeroed first. The patch's arrays
// come from here, and so do the buffers of the memory-floor benchmark, so that both meet the
// same allocator and the same page faults.
inline std::unique_ptr<float[]> uninitializedFloats(std::size_t count) {
    std::unique_ptr<float[]> floats(new float[count]);
    adviseHugePages(floats.get(), count * sizeof(float));
    return floats;
}

}  // namespace velmora
