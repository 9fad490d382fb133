#include "viewer/callbacks.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdlib>

#include "viewer/keyboard.h"
#include "viewer/scene_setup.h"

namespace velmora {

ViewerState viewState;

void onReshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kCamera.fieldOfViewY, kCamera.aspect, kCamera.nearPlane, kCamera.farPlane);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const CameraSettings& c = kCamera;
    gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], c.up[0], c.up[1],
              c.up[2]);
    // Given under the camera alone, which fixes the light in the world.
    glLightfv(GL_LIGHT0, GL_POSITION, kLight.position);
}

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    const Point3 offset = viewState.viewOffset;
    glTranslatef(-offset.x, -offset.y, -offset.z);
    glRotatef(viewState.spinAngle, kSpin.axis[0], kSpin.axis[1], kSpin.axis[2]);
    scenePatch.draw();
    glPopMatrix();
    glFlush();
    glutSwapBuffers();
    // Tied to frames, not to time.
    viewState.spinAngle = nextSpinAngle(viewState.spinAngle);
}

void onIdle() {
    glutPostRedisplay();
}

void onWindowStatus(int status) {
    // No frames are asked for while nothing of the window can be seen, so that a hidden viewer
    // waits for events instead of spinning; the spin goes on from the same angle when it shows.
    const bool hidden = status == GLUT_HIDDEN || status == GLUT_FULLY_COVERED;
    glutIdleFunc(hidden ? nullptr : onIdle);
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/) {
    switch (applyKey(key, viewState, scenePatch)) {
        case KeyOutcome::Quit:
            std::exit(0);  // normal exit, so the patch's teardown runs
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
