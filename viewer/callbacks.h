#pragma once

#include "viewer/viewer_state.h"

namespace velmora {

// What the keys have changed, kept from before main until exit.
extern ViewerState viewState;

// Draws and shows a frame, but for one that a key or a close ends early: that one is not shown.
void onDisplay();
void onReshape(int width, int height);
// The frame loop's timer: asks for the next frame while the window can be seen, and while it
// cannot, checks now and then that the window is still there. Once the display has refused a
// request for the window, it leaves the main loop instead.
void onFrameDue(int generation);
// Stops the frames while the window is hidden or fully covered, and starts them again on show.
void onWindowStatus(int status);
void onKeyboard(unsigned char key, int x, int y);

enum class ProgramEnd { Normal, ToolkitFailed };

// Ends the program on its own path: the patch's teardown, what the console still holds, then
// status 0, or 1 when the toolkit failed, console output was lost (the teardown's own included)
// or the display failed.
[[noreturn]] void endProgram(ProgramEnd end = ProgramEnd::Normal);

}  // namespace velmora
