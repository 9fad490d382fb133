#include "platform/address_space.h"

#include <windows.h>

namespace velmora {

bool addressSpaceAvailable(std::size_t bytes) {
    // Committed, so that it counts against the system's commit limit as the driver's memory does.
    void* reserved = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (reserved == nullptr) return false;
    VirtualFree(reserved, 0, MEM_RELEASE);
    return true;
}

}  // namespace velmora
