#pragma once

#include "surface/bezier_patch.h"

namespace velmora {

// The one patch of the scene, alive from before main until endScene, or else until exit, so that
// its teardown runs however the process ends.
extern BezierPatch& scenePatch;
// Tears the scene's patch down, which says so on the console; scenePatch is gone after it.
void endScene();

// Hands the scene's control grid to the patch.
void buildScene();
// Fixed GL state, the scene and the light. Needs a current GL context.
void initRendering();

}  // namespace velmora
