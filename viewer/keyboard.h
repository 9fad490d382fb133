#pragma once

#include "surface/bezier_patch.h"
#include "viewer/viewer_state.h"

namespace velmora {

// What the toolkit side has to do after a key has changed the state.
enum class KeyOutcome {
    Redraw,            // only a new frame
    ApplyPolygonMode,  // wireframeOn changed
    ApplyLighting,     // lightingOn (and the patch's normals) changed
    Quit,
};

inline constexpr unsigned char kEscapeKey = 27;
inline constexpr float kMoveStep = 1.0f;

// The keyboard's effect on the viewer state and the patch, with no window or GL involved.
// Keys are case-sensitive; an unlisted key changes nothing and asks only for a redraw.
KeyOutcome applyKey(unsigned char key, ViewerState& view, BezierPatch& patch);

}  // namespace velmora
