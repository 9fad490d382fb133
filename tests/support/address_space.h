#pragma once

#include <fstream>
#include <string>

namespace velmora::testing {

// The address space this process has mapped, in bytes (VmSize), which a limit on it (RLIMIT_AS)
// is set against; -1 when it cannot be read.
inline long long addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    }
    return -1;
}

}  // namespace velmora::testing
