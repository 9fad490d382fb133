#pragma once

namespace velmora {

// Asks the driver to make each buffer swap wait for the display's refresh, through whichever
// swap-interval extension it offers. Needs a current GL context. Many software drivers take the
// request and still do not wait, so the frame loop keeps its own pace as well.
void askForSwapsPacedByTheDisplay();

}  // namespace velmora
