#pragma once

#include "surface/bezier_patch.h"

namespace velmora {

// The one patch of the scene, alive from before main until exit, so that its teardown runs
// during the normal process exit.
extern BezierPatch scenePatch;

// Hands the scene's control grid to the patch.
void buildScene();
// Fixed GL state, the scene and the light. Needs a current GL context.
void initRendering();

}  // namespace velmora
