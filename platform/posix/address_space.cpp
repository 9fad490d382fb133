#include "platform/address_space.h"

#include <sys/mman.h>

namespace velmora {

bool addressSpaceAvailable(std::size_t bytes) {
    // Writable and not marked MAP_NORESERVE, so that a limit on committed memory counts it too.
    void* reserved =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) return false;
    munmap(reserved, bytes);
    return true;
}

}  // namespace velmora
