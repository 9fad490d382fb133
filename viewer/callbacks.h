#pragma once

#include "surface/bezier_patch.h"
#include "viewer/viewer_state.h"

namespace velmora {

// The one patch of the scene and the viewer's state, alive from before main until exit, so
// that the patch's teardown runs during the normal process exit.
extern BezierPatch scenePatch;
extern ViewerState viewState;

void buildScene();
// Fixed GL state, the scene and the light. Needs a current GL context.
void initRendering();

void onDisplay();
void onReshape(int width, int height);
void onIdle();
// Stops the idle loop while the window is hidden or fully covered, and restarts it on show.
void onWindowStatus(int status);
void onKeyboard(unsigned char key, int x, int y);

}  // namespace velmora
