#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace velmora {

// The affinity mask is Linux's; elsewhere, and on a machine of more processors than the mask
// holds, the count of those online.
unsigned availableProcessors() {
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&allowed), 1));
    }
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace velmora
