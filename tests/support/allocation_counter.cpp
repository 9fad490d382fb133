/*
 * Replaces the global operator new and delete with malloc and free, counting each request and
 * refusing those above a settable limit. The counters are atomic because any thread may allocate,
 * and AllocationLimit only sets and reads them.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> limit{kNoLimit};
std::atomic<std::size_t> refused{0};
}  // namespace

std::size_t velmora::testing::allocationCount() {
    return allocations.load();
}

velmora::testing::AllocationLimit::AllocationLimit(std::size_t bytes) {
    refused.store(0);
    limit.store(bytes);
}

velmora::testing::AllocationLimit::~AllocationLimit() {
    limit.store(kNoLimit);
}

std::size_t velmora::testing::AllocationLimit::refusals() const {
    return refused.load();
}

void* operator new(std::size_t size) {
    // Counted before the limit is tested, so refused requests are included.
    allocations.fetch_add(1);
    // Each request is judged by its own size, not a running total: under a limit of 1024, 1024
    // passes and 1025 throws.
    if (size > limit.load()) {
        refused.fetch_add(1);
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would read as exhaustion here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
