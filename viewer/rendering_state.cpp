/*
 * Sets the GL state that stays fixed, with drawing and lighting kept apart so that other setup can
 * run between them.
 */
#include "viewer/rendering_state.h"

#include <GL/gl.h>

#include "viewer/scene.h"

namespace velmora {

void applyDrawingState() {
    glClearColor(kClearColor.r, kClearColor.g, kClearColor.b, kClearColor.a);
    glEnable(GL_DEPTH_TEST);
    glColor3f(kPatchColor.r, kPatchColor.g, kPatchColor.b);
    glLineWidth(kLineWidth);
}

void applyLightingState() {
    glDisable(GL_LIGHTING);
    // Light 0 has no effect until GL_LIGHTING is enabled, so that one switch suffices later.
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kLight.globalAmbient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLight.ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLight.diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLight.specular);
}

}  // namespace velmora
