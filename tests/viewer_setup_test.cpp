// The viewer's GL set-up and frames, call by call, run without a window through the recorders.
// The expected values are written out here rather than taken from viewer/scene.h, so that a
// wrong constant there fails as well as a wrong call or order.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/console.h"
#include "tests/support/viewer_recorder.h"
#include "viewer/callbacks.h"
#include "viewer/scene_setup.h"

namespace velmora {
namespace {

using testing::clearRecordedCalls;
using testing::printedBy;
using testing::recordedViewerCalls;
using Calls = std::vector<testing::ViewerCall>;

// The callbacks work on the viewer's one state and patch, so each test starts them afresh.
class ViewerSetUp : public ::testing::Test {
  protected:
    void SetUp() override {
        viewState = ViewerState{};
        printedBy(initRendering);
        clearRecordedCalls();
    }
};

TEST_F(ViewerSetUp, InitRenderingSetsTheDrawingStateThenTheLightWithLightingOff) {
    clearRecordedCalls();
    EXPECT_EQ(printedBy(initRendering), testing::kPatchGeneratedMessage);
    const Calls expected = {
        {"glClearColor", {0, 0, 0, 0.5f}},
        {"glEnable", {GL_DEPTH_TEST}},
        {"glColor3f", {0, 1, 0}},
        {"glLineWidth", {1}},
        {"glDisable", {GL_LIGHTING}},
        {"glEnable", {GL_LIGHT0}},
        {"glLightModelfv", {GL_LIGHT_MODEL_AMBIENT, 0, 0, 0, 0.5f}},
        {"glLightfv", {GL_LIGHT0, GL_AMBIENT, 0.4f, 0.4f, 0.4f, 0.5f}},
        {"glLightfv", {GL_LIGHT0, GL_DIFFUSE, 0.3f, 1, 0.3f, 0.5f}},
        {"glLightfv", {GL_LIGHT0, GL_SPECULAR, 0.3f, 0.8f, 0.3f, 0.5f}},
    };
    EXPECT_EQ(recordedViewerCalls(), expected);
}

// The aspect stays 1 whatever the window's shape, and the light is placed under the camera
// alone, which fixes it at the world's origin.
TEST_F(ViewerSetUp, ReshapeSetsTheViewportProjectionAndCameraThenPlacesTheLight) {
    const int sizes[][2] = {{400, 400}, {800, 400}, {250, 600}, {1, 1}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        clearRecordedCalls();
        onReshape(width, height);
        const Calls expected = {
            {"glViewport", {0, 0, double(width), double(height)}},
            {"glMatrixMode", {GL_PROJECTION}},
            {"glLoadIdentity", {}},
            {"gluPerspective", {60, 1, 0.1, 200}},
            {"glMatrixMode", {GL_MODELVIEW}},
            {"glLoadIdentity", {}},
            {"gluLookAt", {0, -10, 50, 0, -10, 0, 0, 1, 0}},
            {"glLightfv", {GL_LIGHT0, GL_POSITION, 0, 0, 0, 1}},
        };
        EXPECT_EQ(recordedViewerCalls(), expected);
    }
}

// A turn and a bit: the first frame at 0, then every half degree up to 360, then 0.5 again.
TEST_F(ViewerSetUp, EachFrameDrawsThePatchPlacedByTheOffsetAndTheSpinThenSwaps) {
    onReshape(400, 400);
    viewState.viewOffset = {1.5f, -2, 3};
    constexpr int kFrames = 722;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const float angle = frame <= 720 ? 0.5f * frame : 0.5f * (frame - 720);
        clearRecordedCalls();
        printedBy(onDisplay);
        const Calls expected = {
            {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
            {"glPushMatrix", {}},
            {"glTranslatef", {-1.5f, 2, -3}},
            {"glRotatef", {angle, 1, 0.8f, 0.2f}},
            {"glPointSize", {1}},
            {"glBegin", {GL_TRIANGLES}},
            {"vertices", {3 * 162, 0}},
            {"glEnd", {}},
            {"glPopMatrix", {}},
            {"glFlush", {}},
            {"glutSwapBuffers", {}},
        };
        ASSERT_EQ(recordedViewerCalls(), expected);
    }
}

// Frames are asked for only while some of the window can be seen, and by the same idle callback
// once it shows again.
TEST_F(ViewerSetUp, WindowStatusStopsTheIdleLoopWhileNothingCanBeSeen) {
    const double idle = double(reinterpret_cast<std::uintptr_t>(&onIdle));
    const struct {
        int status;
        double idleCallback;
    } cases[] = {
        {GLUT_HIDDEN, 0},
        {GLUT_FULLY_COVERED, 0},
        {GLUT_PARTIALLY_RETAINED, idle},
        {GLUT_FULLY_RETAINED, idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        clearRecordedCalls();
        onWindowStatus(c.status);
        const Calls expected = {{"glutIdleFunc", {c.idleCallback}}};
        EXPECT_EQ(recordedViewerCalls(), expected);
    }
}

}  // namespace
}  // namespace velmora
