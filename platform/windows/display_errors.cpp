#include "platform/display_errors.h"

namespace velmora {

// Windows sends no display errors of X11's kind, which come apart from the request: none to catch.
void catchDisplayErrors() {}

bool displayFailed() {
    return false;
}

}  // namespace velmora
