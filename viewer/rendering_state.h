#pragma once

namespace velmora {

// The fixed GL state of the scene, in two parts because the viewer builds the scene between
// them. Both need a current GL context, and neither needs a window toolkit.

// Clear colour, depth test, the patch's colour and the line width.
void applyDrawingState();
// Lighting off, as the viewer starts, and light 0 on with the scene's colours. No material is
// set: with lighting on, the default material applies.
void applyLightingState();

}  // namespace velmora
