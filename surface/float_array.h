#pragma once

#include <cstddef>
#include <memory>

#include "platform/huge_pages.h"

namespace velmora {

// Owned storage that its writer overwrites whole, so it is not zeroed first. The patch's arrays
// come from here, and so do the buffers of the memory-floor benchmark, so that both meet the
// same allocator and the same page faults.
inline std::unique_ptr<float[]> uninitializedFloats(std::size_t count) {
    std::unique_ptr<float[]> floats(new float[count]);
    adviseHugePages(floats.get(), count * sizeof(float));
    return floats;
}

}  // namespace velmora
