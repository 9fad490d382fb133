// The limit the viewer's frames are measured against: the scene's patch drawn in the same kind
// of window (same size, display mode, GL state, camera, light and spin) as the triangle list it
// is, in one glDrawArrays from client arrays, with the triangle's normal on each of its vertices
// when lit. Usage: velmora_array_window SAMPLES LIT (LIT is 0 or 1). With a third
// argument, "strips", it draws the same unlit picture as one triangle strip a row instead.
#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/row_strips.h"
#include "platform/allocator_settings.h"
#include "viewer/callbacks.h"
#include "viewer/scene_setup.h"
#include "viewer/viewer_state.h"

namespace {

using namespace velmora;

float spinAngle = 0;
GLsizei vertexCount = 0;
std::vector<float> strips;  // when drawn as strips

void setUpArrays(int samples, bool lit) {
    const int step = samples - static_cast<int>(scenePatch.curveCount());
    scenePatch.changeResolution(Curves, step);
    scenePatch.changeResolution(Evaluations, step);
    if (lit) {
        scenePatch.toggleNormals();
        glEnable(GL_LIGHTING);
    }
    scenePatch.draw();  // builds the mesh
    const std::size_t triangles = scenePatch.triangleCount();
    vertexCount = static_cast<GLsizei>(3 * triangles);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scenePatch.triangles());
    if (!lit) return;
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, scenePatch.normals());
}

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glRotatef(spinAngle, kSpin.axis[0], kSpin.axis[1], kSpin.axis[2]);
    if (strips.empty()) {
        glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    } else {
        bench::drawRowStrips(strips, scenePatch.evaluationsPerCurve());
    }
    glPopMatrix();
    glutSwapBuffers();
    spinAngle = nextSpinAngle(spinAngle);
}

}  // namespace

int main(int argc, char** argv) {
    applyAllocatorSettings();
    glutInit(&argc, argv);
    const bool asStrips = argc == 4 && std::strcmp(argv[3], "strips") == 0;
    if (argc != 3 && !asStrips) return 2;
    glutInitWindowPosition(kWindow.x, kWindow.y);
    glutInitWindowSize(kWindow.width, kWindow.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(kWindow.title);
    initRendering();
    const bool lit = std::atoi(argv[2]) != 0;
    if (asStrips && lit) return 2;
    setUpArrays(std::atoi(argv[1]), lit);
    if (asStrips) strips = bench::rowStrips(scenePatch);
    glutDisplayFunc(display);
    glutReshapeFunc(onReshape);
    // Frame after frame, unpaced: only each frame's own time is measured.
    glutIdleFunc([] { glutPostRedisplay(); });
    glutMainLoop();
    return 0;
}
