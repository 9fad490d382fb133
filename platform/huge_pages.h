#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// Transparent huge pages, where the system offers them on request: a fresh array then costs
// one page fault per 2 MiB instead of one per 4 KiB, which is most of a large rebuild's time.
inline constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// Asks for huge pages on the whole huge pages inside the array; a smaller array is left alone,
// and so is every array where the system offers no such request.
void adviseHugePages(void* array, std::size_t bytes);

}  // namespace velmora
