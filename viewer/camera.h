#pragma once

namespace velmora {

// The scene's projection and camera, and the light's position given under the camera alone,
// which fixes the light in the world. Leaves the model-view matrix current. Needs a current GL
// context and GLU, and no window toolkit, so that the window and the icon share one view.
void applyCamera();

}  // namespace velmora
