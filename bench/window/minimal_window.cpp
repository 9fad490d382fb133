// What start-up is measured against: the least a freeglut program does before its first frame.
// It opens a window of the viewer's size, place and display mode, and in its first display
// callback says so on standard output, as the viewer prints its first count there, then clears
// and swaps.
#include <GL/freeglut.h>

#include <cstdio>

#include "viewer/scene.h"

namespace {

bool shown = false;

void display() {
    if (!shown) {
        std::printf("\nFirst frame");
        std::fflush(stdout);
        shown = true;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    using velmora::kWindow;
    glutInit(&argc, argv);
    glutInitWindowPosition(kWindow.x, kWindow.y);
    glutInitWindowSize(kWindow.width, kWindow.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(kWindow.title);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
