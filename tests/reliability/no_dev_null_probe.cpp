// Preloaded into the real viewer by the reliability tests: /dev/null cannot be opened, as in a
// sandbox that leaves it out or locks it.
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "tests/support/next_definition.h"

namespace {

int openUnlessDevNull(const char* realName, const char* path, int flags, va_list rest) {
    using Open = int (*)(const char*, int, ...);
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(rest, mode_t) : 0;
    if (std::strcmp(path, "/dev/null") == 0) {
        errno = EACCES;
        return -1;
    }
    return velmora::testing::nextDefinition<Open>(realName)(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int result = openUnlessDevNull("open", path, flags, rest);
    va_end(rest);
    return result;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int result = openUnlessDevNull("open64", path, flags, rest);
    va_end(rest);
    return result;
}
