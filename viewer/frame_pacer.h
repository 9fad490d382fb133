#pragma once

#include <chrono>
#include <optional>

namespace velmora {

// Keeps frames to a steady rate: each is due one period after the one before. After a frame that
// ends late (a swap that already waited for the display, a slow rebuild) the next is due at once,
// and the schedule goes on from there, so that no burst of frames follows to catch up.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit constexpr FramePacer(Clock::duration period) : period_(period) {}

    // Called as a frame ends at `now`: how long to wait before the next one.
    Clock::duration delayAfterFrame(Clock::time_point now) {
        Clock::time_point due = due_ ? *due_ + period_ : now + period_;
        if (due < now) due = now;
        due_ = due;
        return due - now;
    }

  private:
    Clock::duration period_;
    std::optional<Clock::time_point> due_;
};

}  // namespace velmora
