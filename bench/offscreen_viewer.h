#pragma once

#include <GL/osmesa.h>

#include <vector>

namespace velmora::bench {

// A Mesa context without a window, set up as the viewer sets up its window: same size,
// projection, camera, colour and light, and frames that clear, spin and draw as the viewer's do,
// each ended with glFinish so that the whole rasterisation is inside the frame.
class OffscreenViewer {
  public:
    // The one context of the process, made current on first use.
    static OffscreenViewer& instance();

    OffscreenViewer(const OffscreenViewer&) = delete;
    OffscreenViewer& operator=(const OffscreenViewer&) = delete;
    ~OffscreenViewer();

    void setLighting(bool on);
    // The angle the next frame is drawn at.
    void setSpinAngle(float degrees) { spinAngle_ = degrees; }
    // The last frame's picture, RGBA, bottom row first.
    const std::vector<unsigned char>& pixels() const { return pixels_; }

    template <typename Draw>
    void frame(Draw draw) {
        beginFrame();
        draw();
        endFrame();
    }

  private:
    OffscreenViewer();
    void beginFrame();
    void endFrame();

    OSMesaContext context_;
    std::vector<unsigned char> pixels_;  // RGBA
    float spinAngle_ = 0;
};

}  // namespace velmora::bench
