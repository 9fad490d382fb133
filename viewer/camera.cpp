/*
 * Sets the projection, view and light position afresh on each call; gluPerspective and gluLookAt
 * multiply into the current matrix, so without glLoadIdentity repeated reshapes would compound.
 */
#include "viewer/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "viewer/scene.h"

namespace velmora {

void applyCamera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kCamera.fieldOfViewY, kCamera.aspect, kCamera.nearPlane, kCamera.farPlane);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const CameraSettings& c = kCamera;
    gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], c.up[0], c.up[1],
              c.up[2]);
    glLightfv(GL_LIGHT0, GL_POSITION, kLight.position);
}

}  // namespace velmora
