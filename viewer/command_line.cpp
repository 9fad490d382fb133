/*
 * Removes -iconic from argv in place, keeping the other arguments in order and the list
 * null-terminated, and reports whether it was found.
 */
#include "viewer/command_line.h"

#include <cstring>

namespace velmora {

namespace {

bool takesAValue(const char* option) {
    return std::strcmp(option, "-display") == 0 || std::strcmp(option, "-geometry") == 0;
}

}  // namespace

bool takeIconicOption(int& argc, char** argv) {
    bool iconic = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-iconic") == 0) {
            iconic = true;
            continue;
        }
        argv[kept++] = argv[i];
        // The value is copied unexamined, so in "-display -iconic" the second word stays.
        if (takesAValue(argv[i]) && i + 1 < argc) argv[kept++] = argv[++i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return iconic;
}

}  // namespace velmora
