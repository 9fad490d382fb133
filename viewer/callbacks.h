#pragma once

#include "viewer/viewer_state.h"

namespace velmora {

// What the keys have changed, kept from before main until exit.
extern ViewerState viewState;

void onDisplay();
void onReshape(int width, int height);
void onIdle();
// Stops the idle loop while the window is hidden or fully covered, and restarts it on show.
void onWindowStatus(int status);
void onKeyboard(unsigned char key, int x, int y);

}  // namespace velmora
