#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/huge_pages.h"

namespace velmora {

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
    // take memory at once, and the new holds `spare` floats more, up to a quarter of `count`, for
    // growth in place: so bounded, fresh storage still takes a shrink to 5/8 of it in place.
    // Spare floats are written only once the array grows into them; until then they take
    // address space but no memory. Throws std::bad_alloc, leaving it empty.
    void resize(std::size_t count, std::size_t spare = 0) {
        if (resizesInPlace(count)) {
            size_ = count;
            return;
        }
        reset();
        const std::size_t capacity = count + std::min(spare, count / 4);
        floats_.reset(new float[capacity]);
        adviseHugePages(floats_.get(), capacity * sizeof(float));
        size_ = count;
        capacity_ = capacity;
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
