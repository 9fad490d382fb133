#pragma once

// The allocator's settings are glibc's; elsewhere the allocator keeps its own.
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora {

// Mesa's drawing allocates and frees blocks of a few hundred KiB to tens of MiB every frame.
// With glibc's defaults each such block is mapped and unmapped, or the heap grown and trimmed,
// around every draw, and the kernel's page work becomes a large part of a frame. Blocks up to
// the largest mapping threshold glibc takes come from the heap instead, and the heap keeps up to
// kHeapKeptBytes free at its top for the next frame rather than handing it back.
inline constexpr int kHeapBlockBytes = 32 << 20;
inline constexpr int kHeapKeptBytes = 128 << 20;

inline void applyAllocatorSettings() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes);
#endif
}

}  // namespace velmora
