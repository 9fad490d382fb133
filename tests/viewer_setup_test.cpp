// The viewer's GL set-up and frames, call by call, run without a window through the recorders.
// The expected values are written out here rather than taken from viewer/scene.h, so that a
// wrong constant there fails as well as a wrong call or order.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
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
using testing::ViewerCall;
using Calls = std::vector<ViewerCall>;

constexpr int kSamplesAtStart = 10;

// The callbacks work on the viewer's one state and patch, so each test starts them afresh.
class ViewerSetUp : public ::testing::Test {
  protected:
    void SetUp() override {
        viewState = ViewerState{};
        // Back to the counts at start, with nothing waiting in the window system's queue.
        scenePatch.changeResolution(Curves, kSamplesAtStart - int(scenePatch.curveCount()));
        scenePatch.changeResolution(Evaluations,
                                    kSamplesAtStart - int(scenePatch.evaluationsPerCurve()));
        testing::answerKeyOrCloseWaitingAfter(-1);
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

// The frame loop's timer, as the callbacks set it: {delay in ms, callback, generation}.
Calls timersIn(const Calls& calls) {
    Calls timers;
    for (const ViewerCall& call : calls) {
        if (call.name == "glutTimerFunc") timers.push_back(call);
    }
    return timers;
}

Calls withoutTimers(Calls calls) {
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const ViewerCall& c) { return c.name == "glutTimerFunc"; }),
                calls.end());
    return calls;
}

const double frameDue = double(reinterpret_cast<std::uintptr_t>(&onFrameDue));

// A turn and a bit: the first frame at 0, then every half degree up to 360, then 0.5 again.
// The first frame sets the timer for the next at about 60 a second; while it has not come, the
// frames drawn for keys set no other.
TEST_F(ViewerSetUp, EachFrameDrawsThePatchPlacedByTheOffsetAndTheSpinThenSwaps) {
    onReshape(400, 400);
    onWindowStatus(GLUT_FULLY_RETAINED);
    viewState.viewOffset = {1.5f, -2, 3};
    constexpr int kFrames = 722;
    Calls timers;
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
        const Calls calls = recordedViewerCalls();
        ASSERT_EQ(withoutTimers(calls), expected);
        for (const ViewerCall& timer : timersIn(calls))
            timers.push_back(timer);
    }
    ASSERT_EQ(timers.size(), 1u) << "one timer at a time";
    EXPECT_LE(timers[0].args[0], 17) << "milliseconds to the next frame";
    EXPECT_EQ(timers[0].args[1], frameDue);
}

// A large mesh goes in slices of 2^17 triangles, and between two the frame asks whether a key or
// a close waits. One that does ends the frame there, unshown: what was sent is finished, with no
// swap and no timer, the spin kept for the next frame, which is asked for at once. The frames
// shown turn as ever.
TEST_F(ViewerSetUp, AKeyOrCloseWaitingEndsALargeFrameUnshownAndTheSpinGoesOnWithTheShownOnes) {
    onReshape(400, 400);
    onWindowStatus(GLUT_FULLY_RETAINED);
    // 400 x 400 samples, 318,402 triangles: two whole slices and part of a third.
    scenePatch.changeResolution(Curves, 400 - kSamplesAtStart);
    scenePatch.changeResolution(Evaluations, 400 - kSamplesAtStart);
    const int sliceTriangles[] = {131072, 131072, 56258};
    const struct {
        int noes;        // before the answer that a key or a close waits; -1: none waits
        int slicesSent;  // and so the slices drawn
    } frames[] = {{-1, 3}, {0, 1}, {1, 2}, {-1, 3}, {0, 1}, {0, 1}, {1, 2}, {-1, 3}, {-1, 3}};
    float angle = 0;
    for (std::size_t frame = 0; frame < std::size(frames); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        clearRecordedCalls();
        testing::answerKeyOrCloseWaitingAfter(frames[frame].noes);
        printedBy(onDisplay);
        Calls expected = {
            {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
            {"glPushMatrix", {}},
            {"glTranslatef", {0, 0, 0}},
            {"glRotatef", {angle, 1, 0.8f, 0.2f}},
            {"glPointSize", {1}},
        };
        for (int slice = 0; slice < frames[frame].slicesSent; ++slice) {
            if (slice > 0) expected.push_back({"keyOrCloseIsWaiting", {}});
            expected.push_back({"glBegin", {GL_TRIANGLES}});
            expected.push_back({"vertices", {3.0 * sliceTriangles[slice], 0}});
            expected.push_back({"glEnd", {}});
        }
        const bool shown = frames[frame].slicesSent == 3;
        if (shown) {
            expected.insert(expected.end(),
                            {{"glPopMatrix", {}}, {"glFlush", {}}, {"glutSwapBuffers", {}}});
            angle += 0.5f;
        } else {
            expected.insert(expected.end(), {{"keyOrCloseIsWaiting", {}},
                                             {"glPopMatrix", {}},
                                             {"glFinish", {}},
                                             {"glutPostRedisplay", {}}});
        }
        const Calls calls = recordedViewerCalls();
        ASSERT_EQ(withoutTimers(calls), expected);
        if (!shown) {
            EXPECT_EQ(timersIn(calls), Calls{}) << "a frame not shown sets no timer";
        }
    }
}

// Frames are asked for only while some of the window can be seen. While nothing can, a slow
// timer asks for the window's place, which the display refuses for a window that is gone; a
// timer set before the window's last change is ignored.
TEST_F(ViewerSetUp, WindowStatusStopsTheFramesAndChecksAHiddenWindowNowAndThen) {
    const struct {
        int status;
        bool hidden;
    } cases[] = {
        {GLUT_HIDDEN, true},
        {GLUT_FULLY_COVERED, true},
        {GLUT_PARTIALLY_RETAINED, false},
        {GLUT_FULLY_RETAINED, false},
    };
    double lastGeneration = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        // Whatever a timer left from before: the change of status starts afresh.
        clearRecordedCalls();
        onWindowStatus(c.status);
        Calls calls = recordedViewerCalls();
        if (c.hidden) {
            ASSERT_EQ(calls.size(), 1u);
            ASSERT_EQ(calls[0].name, "glutTimerFunc");
            EXPECT_EQ(calls[0].args[0], 250);
            EXPECT_EQ(calls[0].args[1], frameDue);
            const int generation = int(calls[0].args[2]);
            EXPECT_NE(generation, lastGeneration);
            lastGeneration = generation;

            clearRecordedCalls();
            onFrameDue(generation - 1);
            EXPECT_EQ(recordedViewerCalls(), Calls{}) << "a timer from before the change";
            onFrameDue(generation);
            const Calls check = {{"glutGet", {GLUT_WINDOW_X}},
                                 {"glutTimerFunc", {250, frameDue, double(generation)}}};
            EXPECT_EQ(recordedViewerCalls(), check);
        } else {
            EXPECT_EQ(calls, (Calls{{"glutPostRedisplay", {}}}));
            // The next frame sets the timer; when it comes, it asks for a frame.
            clearRecordedCalls();
            printedBy(onDisplay);
            const Calls timers = timersIn(recordedViewerCalls());
            ASSERT_EQ(timers.size(), 1u);
            const int generation = int(timers[0].args[2]);
            EXPECT_NE(generation, lastGeneration);
            lastGeneration = generation;
            clearRecordedCalls();
            onFrameDue(generation);
            EXPECT_EQ(recordedViewerCalls(), (Calls{{"glutPostRedisplay", {}}}));
        }
    }
}

}  // namespace
}  // namespace velmora
