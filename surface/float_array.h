#pragma once

// Huge pages on request are Linux's (MADV_HUGEPAGE below); elsewhere arrays take the allocator's
// pages as they come. Windows' large pages are no equivalent: they need a privilege that users
// do not hold, and memory of their own rather than the heap's.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace velmora {

// Transparent huge pages, where the system offers them on request: a fresh array then costs
// one page fault per 2 MiB instead of one per 4 KiB, which is most of a large rebuild's time.
inline constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// Asks for huge pages on the whole huge pages inside the array; a smaller array is left alone.
inline void adviseHugePages(void* array, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(array);
    const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)array;
    (void)bytes;
#endif
}

// Floats that their writer overwrites whole, so they are never zeroed first. The patch's arrays
// are these, and so are the buffers of the memory-floor benchmark, so that both meet the same
// allocator and the same page faults.
class FloatArray {
  public:
    FloatArray() = default;
    FloatArray(FloatArray&& other) noexcept { *this = std::move(other); }
    FloatArray& operator=(FloatArray&& other) noexcept {
        floats_ = std::move(other.floats_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    float* get() const { return floats_.get(); }
    float& operator[](std::size_t index) const { return floats_[index]; }
    std::size_t size() const { return size_; }
    // The floats its storage holds, size() or more.
    std::size_t capacity() const { return capacity_; }

    // True when resize(count) keeps the storage: it holds that many floats already and no more
    // than twice as many, so that a mesh that shrinks a little is written where it lies, with no
    // fresh page to fault in, while one that came down far gives most of its memory back.
    bool resizesInPlace(std::size_t count) const {
        return floats_ && count <= capacity_ && capacity_ / 2 <= count;
    }

    // Makes it hold `count` floats, their values unspecified: in place when resizesInPlace says
    // so; otherwise the old storage is freed before the new is allocated, so that the two never
    // take memory at once. Throws std::bad_alloc, leaving it empty.
    void resize(std::size_t count) {
        if (resizesInPlace(count)) {
            size_ = count;
            return;
        }
        reset();
        floats_.reset(new float[count]);
        adviseHugePages(floats_.get(), count * sizeof(float));
        size_ = capacity_ = count;
    }

    void reset() {
        floats_.reset();
        size_ = capacity_ = 0;
    }

    friend bool operator==(const FloatArray& array, std::nullptr_t) { return !array.floats_; }
    friend bool operator!=(const FloatArray& array, std::nullptr_t) { return !(array == nullptr); }

  private:
    std::unique_ptr<float[]> floats_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// `count` fresh floats.
inline FloatArray uninitializedFloats(std::size_t count) {
    FloatArray floats;
    floats.resize(count);
    return floats;
}

}  // namespace velmora
