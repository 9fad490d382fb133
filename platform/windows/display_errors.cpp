#include "platform/display_errors.h"

namespace velmora {

// Windows answers a failed window call to its caller, not later to a handler as X11 does: there
// is nothing to catch.
void catchDisplayErrors(void (*)()) {}

bool displayFailed() {
    return false;
}

}  // namespace velmora
