#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness/image.h"
#include "tests/e2e/harness/reference_scene.h"
#include "tests/e2e/harness/viewer_test.h"

namespace velmora::e2e {

// A frame that the capture probe preloaded into the viewer read back before the swap.
struct CapturedFrame {
    unsigned long frame = 0;  // counted from 1, the first frame drawn
    int width = 0;
    int height = 0;
    bool wireframe = false;
    bool lighting = false;

    bool shows(DrawStyle style) const;
};
// The probe's lines in the viewer's output, in order; other lines are skipped.
std::vector<CapturedFrame> capturedFrames(std::string_view output);

// The spin angle frame n is drawn at: 0 first, then 0.5 more each frame, and 360 followed by
// 0.5 since the angle wraps only after it has reached 360.
float spinAngleOfFrame(unsigned long frame);

// A viewer with the capture probe preloaded, capturing every kFramesBetweenCaptures-th frame
// from the first into a temporary folder of its own.
class FrameCaptureTest : public ViewerTest {
  protected:
    static constexpr unsigned long kFramesBetweenCaptures = 45;  // 22.5 degrees of spin

    void SetUp() override;
    void TearDown() override;
    ViewerLaunch launch() const override;

    // The first `count` captures, since the viewer started, that satisfy `wanted`; fails the
    // test and returns fewer if they do not come within `timeout`.
    std::vector<CapturedFrame> waitForCaptures(
        std::size_t count, const std::function<bool(const CapturedFrame&)>& wanted,
        std::chrono::milliseconds timeout = kTimeout);
    // The picture of a capture; fails the test and returns an empty one if it cannot be read.
    Image picture(const CapturedFrame& capture);

  private:
    std::string folder_;
};

}  // namespace velmora::e2e
