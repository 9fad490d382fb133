#pragma once

#include <ostream>

#include "surface/tessellation.h"

namespace velmora {

// How the tests name an instruction set, in their names and their messages.
inline void PrintTo(InstructionSet instructions, std::ostream* out) {
    switch (instructions) {
        case InstructionSet::Baseline:
            *out << "Baseline";
            return;
        case InstructionSet::Avx2:
            *out << "Avx2";
            return;
        case InstructionSet::Avx512:
            *out << "Avx512";
            return;
    }
}

}  // namespace velmora
