// Preloaded into a program that draws in a GLUT window: the real viewer, or the array program
// beside it. It times each frame's own work, from the frame's glClear to the return of its buffer
// swap, with a glFinish before the swap so that all of the frame's rasterisation is inside; what
// happens between frames (waiting for the next redisplay) is not counted, so no pacing of frames
// can cap the figure. Each frame after the first kSkippedFrames is written to descriptor 3 as
// one line, its time in seconds.
//
// VELMORA_PROBE_KEYS, if set, is typed into the program's keyboard callback after the first
// frame, all between two frames, so that the program rebuilds once and then draws the cached
// mesh: the second frame rebuilds, the third is the first cached one.
#include <GL/freeglut.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/next_definition.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::testing::nextDefinition;
using KeyboardCallback = void (*)(unsigned char, int, int);

// The first frame, the rebuild's and the first cached one, whose caches are still cold.
constexpr unsigned long kSkippedFrames = 3;
constexpr int kTimesDescriptor = 3;

KeyboardCallback keyboard = nullptr;
unsigned long framesSwapped = 0;
bool inFrame = false;
Clock::time_point frameStart;

void typeKeys() {
    const char* keys = std::getenv("VELMORA_PROBE_KEYS");
    if (keyboard == nullptr || keys == nullptr) return;
    for (const char* key = keys; *key != '\0'; ++key) {
        keyboard(static_cast<unsigned char>(*key), 0, 0);
    }
}

void reportFrame(double seconds) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%.9f\n", seconds);
    // A reader that has gone away is no reason to stop the program; it is stopped from outside.
    if (write(kTimesDescriptor, line, static_cast<std::size_t>(length)) < 0) return;
}

}  // namespace

extern "C" {

void glutKeyboardFunc(KeyboardCallback callback) {
    static const auto real = nextDefinition<void (*)(KeyboardCallback)>("glutKeyboardFunc");
    keyboard = callback;
    real(callback);
}

void glClear(GLbitfield mask) {
    static const auto real = nextDefinition<void (*)(GLbitfield)>("glClear");
    if (!inFrame) {
        inFrame = true;
        frameStart = Clock::now();
    }
    real(mask);
}

void glutSwapBuffers() {
    static const auto real = nextDefinition<void (*)()>("glutSwapBuffers");
    glFinish();
    real();
    const Clock::time_point end = Clock::now();
    inFrame = false;
    ++framesSwapped;
    if (framesSwapped > kSkippedFrames) {
        reportFrame(std::chrono::duration<double>(end - frameStart).count());
    }
    if (framesSwapped == 1) typeKeys();
}
}
