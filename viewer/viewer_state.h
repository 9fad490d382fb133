#pragma once

#include "geometry/point3.h"
#include "viewer/scene.h"

namespace velmora {

// What the viewer's keys change, besides the patch's own settings.
struct ViewerState {
    Point3 viewOffset{0, 0, 0};  // the patch is drawn shifted by minus this
    float spinAngle = 0;         // degrees
    bool wireframeOn = false;
    bool lightingOn = false;
};

// The angle for the next frame: wraps once it has reached a full turn, then steps, so 360 is
// drawn once a turn and 0 only in the very first frame.
inline float nextSpinAngle(float angle) {
    if (angle >= 360) angle -= 360;
    return angle + kSpin.degreesPerFrame;
}

}  // namespace velmora
