/*
 * Reads the running program's own path from Linux's /proc link.
 */
#include "platform/executable_path.h"

#include <system_error>

namespace velmora {

std::filesystem::path executablePath() {
    std::error_code error;
    // Given `error`, a failed read yields an empty path instead of throwing.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace velmora
