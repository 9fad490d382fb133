#pragma once

#include <cstddef>

namespace velmora::testing {

// Heap allocations made through operator new since the program started; linking
// allocation_counter.cpp replaces the global operator new to count them.
std::size_t allocationCount();

// While one lives, every allocation through operator new of more than `bytes` throws
// std::bad_alloc, as in a process whose memory is nearly used up; the refused ones are counted.
// One at a time.
class AllocationLimit {
  public:
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // Allocations refused since this limit was set.
    std::size_t refusals() const;
};

}  // namespace velmora::testing
