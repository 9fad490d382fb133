#include "platform/processors.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

namespace velmora {

// The process's affinity mask covers its processor group, all of a machine of up to 64.
unsigned availableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::bitset<8 * sizeof process>(process).count());
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace velmora
