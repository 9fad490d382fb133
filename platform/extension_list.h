#pragma once

#include <cstring>

namespace velmora {

// Whether a driver's space-separated list of extensions names `name` as a whole word, not as the
// start of a longer name.
inline bool listsExtension(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool whole =
            (at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0');
        if (whole) return true;
    }
    return false;
}

}  // namespace velmora
