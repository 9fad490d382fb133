#include "platform/executable_path.h"

#include <windows.h>

#include <string>

namespace velmora {

std::filesystem::path executablePath() {
    // The name is cut short, without an error, where the buffer is too small for it.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(2 * name.size());
    }
}

}  // namespace velmora
