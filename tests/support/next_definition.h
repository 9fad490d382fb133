#pragma once

#include <dlfcn.h>

namespace velmora::testing {

// The definition of `name` that an interposed one stands in front of, in the library after the
// one calling: what a preloaded probe or a test's stand-in passes a call on to.
template <typename Function>
Function nextDefinition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace velmora::testing
