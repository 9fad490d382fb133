/*
 * Renders the viewer's scene into memory through OSMesa. The constructor makes the context current
 * and then sets state, camera and light; each frame turns the scene by the stored angle, draws,
 * waits for the rasterisation and advances the angle. GL calls made elsewhere need instance() to
 * have run first, since it is what makes the context current.
 */
#include "bench/offscreen_viewer.h"

#include <GL/gl.h>

#include <cmath>

#include "viewer/rendering_state.h"
#include "viewer/scene.h"
#include "viewer/viewer_state.h"

namespace velmora::bench {

namespace {

constexpr int kDepthBits = 24;

// loadCamera turns gluLookAt into a translation, which holds only while the camera looks along
// -z with +y up.
static_assert(kCamera.eye[0] == kCamera.target[0] && kCamera.eye[1] == kCamera.target[1] &&
                  kCamera.eye[2] > kCamera.target[2],
              "the camera no longer looks along -z: derive the view's rotation");
static_assert(kCamera.up[0] == 0 && kCamera.up[1] > 0 && kCamera.up[2] == 0,
              "the camera's up is no longer +y: derive the view's rotation");

// What gluPerspective and gluLookAt give for the viewer's camera, without linking GLU, whose
// libGL would clash with the context's own entry points.
void loadCamera() {
    const CameraSettings& c = kCamera;
    // Half the field of view in radians is degrees * pi / 360: 60 degrees would give tan(30
    // degrees), about 0.577 times the near distance.
    const double halfHeight = c.nearPlane * std::tan(c.fieldOfViewY * M_PI / 360.0);
    const double halfWidth = halfHeight * c.aspect;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, c.nearPlane, c.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(-c.eye[0], -c.eye[1], -c.eye[2]);
}

}  // namespace

OffscreenViewer& OffscreenViewer::instance() {
    static OffscreenViewer viewer;
    return viewer;
}

OffscreenViewer::OffscreenViewer()
    : context_(OSMesaCreateContextExt(OSMESA_RGBA, kDepthBits, 0, 0, nullptr)),
      pixels_(std::size_t{4} * kWindow.width * kWindow.height) {
    // OSMesa draws straight into pixels_, so the vector must keep its size and storage while the
    // context lives. No GL call may come before this one.
    OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, kWindow.width, kWindow.height);
    glViewport(0, 0, kWindow.width, kWindow.height);
    applyDrawingState();
    applyLightingState();
    loadCamera();
    // GL transforms a light's position by the modelview matrix of the moment, so this has to
    // follow loadCamera; being set outside the frames, the light does not turn with the spin.
    glLightfv(GL_LIGHT0, GL_POSITION, kLight.position);
}

OffscreenViewer::~OffscreenViewer() {
    OSMesaDestroyContext(context_);
}

void OffscreenViewer::setLighting(bool on) {
    if (on) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
}

void OffscreenViewer::beginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Saves the camera's matrix, which endFrame restores; without the pair each rotation would add
    // to the last.
    glPushMatrix();
    glRotatef(spinAngle_, kSpin.axis[0], kSpin.axis[1], kSpin.axis[2]);
}

void OffscreenViewer::endFrame() {
    glPopMatrix();
    glFinish();
    // The angle moves on after every frame, so one given to setSpinAngle holds for a single frame
    // and must be set again to repeat a picture.
    spinAngle_ = nextSpinAngle(spinAngle_);
}

}  // namespace velmora::bench
