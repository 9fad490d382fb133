#pragma once

#include <ostream>

#include "surface/tessellation.h"

namespace velmora {

// How the tests name an instruction set, in their names and their messages.
inline void PrintTo(InstructionSet instructions, std::ostream* out) {
    *out << (instructions == InstructionSet::Avx2 ? "Avx2" : "Baseline");
}

}  // namespace velmora
