#pragma once

namespace velmora {

// Sets the allocator for the frames' large short-lived blocks and the driver's threads, where
// the allocator takes settings (glibc's); elsewhere it keeps its own.
void applyAllocatorSettings();

// What the heap keeps free for the next frame grows with the largest mesh drawn, and would stay
// resident for good after a smaller one; it is handed back when a frame draws fewer triangles.
void releaseFreeHeap();

}  // namespace velmora
