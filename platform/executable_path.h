#pragma once

#include <filesystem>

namespace velmora {

// The running program's own file, as the system names it, with symbolic links resolved; empty
// where the system does not say.
std::filesystem::path executablePath();

}  // namespace velmora
