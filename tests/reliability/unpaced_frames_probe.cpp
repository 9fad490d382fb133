// Preloaded into the real viewer by the long run: every timer fires at once, as the frame timer
// would on a display far faster than 60 frames a second, so that the run reaches its many frames
// in seconds. Nothing else of the viewer changes.
#include <GL/freeglut.h>

#include "tests/support/next_definition.h"

extern "C" void glutTimerFunc(unsigned int /*milliseconds*/, void (*callback)(int), int value) {
    static const auto real =
        velmora::testing::nextDefinition<void (*)(unsigned int, void (*)(int), int)>(
            "glutTimerFunc");
    real(0, callback, value);
}
