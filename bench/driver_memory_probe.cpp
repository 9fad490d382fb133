// Preloaded into the real viewer by the driver-memory benchmark. After the first frame it passes
// the characters of VELMORA_PROBE_KEYS to the viewer's own keyboard callback, all before the next
// frame, so that one rebuild goes from the first mesh to the one measured. When that next frame's
// draw begins to submit the triangles (the new arrays allocated) it limits the address space to
// what is in use then plus VELMORA_PROBE_ROOM_KIB, and if the viewer draws that frame and two more
// under the limit it prints "\ndrawn within the room\n" and ends the viewer. A room too small for
// the driver ends the viewer some other way.
#include <GL/freeglut.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/address_space.h"
#include "tests/support/next_definition.h"

namespace {

using velmora::testing::addressSpaceInUse;
using velmora::testing::nextDefinition;

constexpr unsigned long kFramesUnderTheLimit = 3;

void (*keyboard)(unsigned char, int, int) = nullptr;
unsigned long frame = 0;
bool limited = false;

// In the frame after the keys: the new arrays are allocated by then.
void limitOnceTheNewMeshIsDrawn() {
    if (frame != 1 || limited) return;
    limited = true;
    const char* room = std::getenv("VELMORA_PROBE_ROOM_KIB");
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(addressSpaceInUse() + std::atoll(room ? room : "0") * 1024);
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace

extern "C" {

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    static const auto real =
        nextDefinition<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc");
    keyboard = callback;
    real(callback);
}

// However the patch submits its triangles, the limit is set once, as the first of them go.
void glBegin(GLenum mode) {
    static const auto real = nextDefinition<void (*)(GLenum)>("glBegin");
    limitOnceTheNewMeshIsDrawn();
    real(mode);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = nextDefinition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    limitOnceTheNewMeshIsDrawn();
    real(mode, first, count);
}

void glutSwapBuffers() {
    static const auto real = nextDefinition<void (*)()>("glutSwapBuffers");
    real();
    // The whole frame rasterised, so that every bin the driver filled for it counts.
    glFinish();
    if (++frame == 1) {
        const char* keys = std::getenv("VELMORA_PROBE_KEYS");
        for (const char* key = keys ? keys : ""; *key != '\0'; ++key)
            keyboard(static_cast<unsigned char>(*key), 0, 0);
    } else if (frame == 1 + kFramesUnderTheLimit) {
        // A draw the probe did not see was drawn without a limit, which proves nothing.
        if (!limited) std::exit(1);
        std::printf("\ndrawn within the room\n");
        std::fflush(stdout);
        std::exit(0);
    }
}
}
