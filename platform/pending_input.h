#pragma once

namespace velmora {

// Whether a key press or a request to close the window waits in the window system's queue for
// the toolkit, looked at without taking anything from it; other events (the pointer's moves,
// a key's release, exposures) do not count. Asked while a frame is drawn, on the thread that
// draws. On X11 it looks at the display of the current GL context, and says no without one.
bool keyOrCloseIsWaiting();

}  // namespace velmora
