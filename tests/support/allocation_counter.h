#pragma once

#include <cstddef>

namespace velmora::testing {

// Heap allocations made through operator new since the program started; linking
// allocation_counter.cpp replaces the global operator new to count them.
std::size_t allocationCount();

}  // namespace velmora::testing
