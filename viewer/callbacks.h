#pragma once

#include "viewer/viewer_state.h"

namespace velmora {

// What the keys have changed, kept from before main until exit.
extern ViewerState viewState;

void onDisplay();
void onReshape(int width, int height);
void onIdle();
void onKeyboard(unsigned char key, int x, int y);

}  // namespace velmora
