#include "viewer/callbacks.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>

#include "platform/allocator_settings.h"
#include "platform/console.h"
#include "platform/display_errors.h"
#include "platform/pending_input.h"
#include "viewer/camera.h"
#include "viewer/frame_pacer.h"
#include "viewer/keyboard.h"
#include "viewer/scene_setup.h"

namespace velmora {

ViewerState viewState;

namespace {

// One timer at a time drives the frames. A change of the window's visibility starts a new
// generation, so that a timer set before it is ignored when it comes.
struct FrameLoop {
    FramePacer pacer{kFrameLoop.framePeriod};
    int generation = 0;
    bool timerSet = false;
    bool hidden = false;
};
FrameLoop frameLoop;
std::size_t trianglesLastDrawn = 0;

void setFrameTimer(std::chrono::steady_clock::duration delay) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    glutTimerFunc(static_cast<unsigned>(milliseconds), onFrameDue, frameLoop.generation);
    frameLoop.timerSet = true;
}

}  // namespace

void onReshape(int width, int height) {
    glViewport(0, 0, width, height);
    applyCamera();
}

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    const Point3 offset = viewState.viewOffset;
    glTranslatef(-offset.x, -offset.y, -offset.z);
    glRotatef(viewState.spinAngle, kSpin.axis[0], kSpin.axis[1], kSpin.axis[2]);
    const bool drawnWhole = scenePatch.draw(keyOrCloseIsWaiting);
    glPopMatrix();
    // A key or a close that came while a large mesh was drawn ends the frame unshown, so that the
    // toolkit hands it over now rather than after the whole frame; the spin waits for a frame that
    // is shown, and the next is drawn as soon as the input has been handled. The slices already
    // sent are finished first: a frame drawn while the driver still rasterises them makes it
    // hold the memory of two frames, which it then keeps.
    if (!drawnWhole) {
        glFinish();
        glutPostRedisplay();
        return;
    }
    glFlush();
    glutSwapBuffers();
    // After the swap, when the larger mesh and the driver's blocks for its frames are free.
    if (scenePatch.triangleCount() < trianglesLastDrawn) releaseFreeHeap();
    trianglesLastDrawn = scenePatch.triangleCount();
    // Tied to frames, not to time.
    viewState.spinAngle = nextSpinAngle(viewState.spinAngle);
    // Frames drawn for a key or an exposure come between the timer's, which keep their pace.
    if (!frameLoop.timerSet) {
        setFrameTimer(frameLoop.pacer.delayAfterFrame(std::chrono::steady_clock::now()));
    }
}

void onFrameDue(int generation) {
    // The display refused a request for the window: it is gone. The program ends as it does when
    // the window is closed, out of the main loop.
    if (displayFailed()) {
        glutLeaveMainLoop();
        return;
    }
    // A timer from before the window's last change; or no window, closed, and the main loop
    // ends after this pass.
    if (generation != frameLoop.generation || glutGetWindow() == 0) return;
    frameLoop.timerSet = false;
    if (!frameLoop.hidden) {
        glutPostRedisplay();
        return;
    }
    // Nothing else touches a hidden window, so a window destroyed meanwhile would go unnoticed
    // forever. Asking for its place is a round trip that fails for a window that is gone.
    glutGet(GLUT_WINDOW_X);
    if (displayFailed()) {
        glutLeaveMainLoop();
        return;
    }
    setFrameTimer(kFrameLoop.hiddenWindowCheck);
}

void onWindowStatus(int status) {
    // No frames are asked for while nothing of the window can be seen, so that a hidden viewer
    // waits instead of drawing; the spin goes on from the same angle when it shows.
    frameLoop.hidden = status == GLUT_HIDDEN || status == GLUT_FULLY_COVERED;
    ++frameLoop.generation;
    frameLoop.timerSet = false;
    if (frameLoop.hidden) {
        setFrameTimer(kFrameLoop.hiddenWindowCheck);
    } else {
        glutPostRedisplay();
    }
}

void endProgram(ProgramEnd end) {
    endScene();
    Console& console = Console::standard();
    console.finish();
    const bool failed = end == ProgramEnd::ToolkitFailed || console.outputLost() || displayFailed();
    std::exit(failed ? EXIT_FAILURE : EXIT_SUCCESS);
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/) {
    switch (applyKey(key, viewState, scenePatch)) {
        case KeyOutcome::Quit:
            endProgram();
        case KeyOutcome::ApplyPolygonMode:
            glPolygonMode(GL_FRONT_AND_BACK, viewState.wireframeOn ? GL_LINE : GL_FILL);
            break;
        case KeyOutcome::ApplyLighting:
            if (viewState.lightingOn) {
                glEnable(GL_LIGHTING);
            } else {
                glDisable(GL_LIGHTING);
            }
            break;
        case KeyOutcome::Redraw:
            break;
    }
    glutPostRedisplay();
}

}  // namespace velmora
