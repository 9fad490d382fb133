#include "platform/allocator_settings.h"

// The allocator's settings are glibc's; other C libraries keep their own. Any header of the C
// library tells which it is: glibc's each define __GLIBC__.
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora {

namespace {

// Mesa's drawing allocates and frees blocks of a few hundred KiB to tens of MiB every frame.
// With glibc's defaults each such block is mapped and unmapped, or the heap grown and trimmed,
// around every draw, and the kernel's page work becomes a large part of a frame. Blocks up to
// the largest mapping threshold glibc takes come from the heap instead, and the heap keeps up to
// kHeapKeptBytes free at its top for the next frame rather than handing it back.
[[maybe_unused]] constexpr int kHeapBlockBytes = 32 << 20;
[[maybe_unused]] constexpr int kHeapKeptBytes = 128 << 20;
// glibc gives each thread that allocates while others do an arena of its own, up to eight a
// core, each reserving 64 MiB of address space; llvmpipe starts a thread a core, which took the
// idle viewer to 2.5 GB of address space, more than many limits on it allow. Its threads
// allocate little, and one arena costs neither the frames nor the rebuild any time measured.
[[maybe_unused]] constexpr int kArenas = 1;

}  // namespace

void applyAllocatorSettings() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, kArenas);
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes);
#endif
}

void releaseFreeHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace velmora
