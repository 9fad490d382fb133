#include "platform/address_space.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace velmora {

#ifdef _WIN32
bool addressSpaceAvailable(std::size_t bytes) {
    // Committed, so that it counts against the system's commit limit as the driver's memory does.
    void* reserved = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (reserved == nullptr) return false;
    VirtualFree(reserved, 0, MEM_RELEASE);
    return true;
}
#else
bool addressSpaceAvailable(std::size_t bytes) {
    // Writable and not marked MAP_NORESERVE, so that a limit on committed memory counts it too.
    void* reserved =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) return false;
    munmap(reserved, bytes);
    return true;
}
#endif

}  // namespace velmora
