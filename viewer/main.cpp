#include <GL/freeglut.h>

#include "platform/allocator_settings.h"
#include "platform/console.h"
#include "platform/display_errors.h"
#include "platform/standard_streams.h"
#include "platform/swap_interval.h"
#include "platform/window_class.h"
#include "viewer/callbacks.h"
#include "viewer/command_line.h"
#include "viewer/scene.h"
#include "viewer/scene_setup.h"

namespace velmora {
namespace {

// Printed one string at a time; each "-------------" is 13 hyphens.
constexpr const char* kBanner[] = {
    "\n\n\n-------------\nVelmora - By Tarnwick\n-------------",
    "\n'a' and 'd':\t x axis movement",
    "\n'w' and 's':\t y axis movement",
    "\n'e' and 'r':\t z axis movement",
    "\n'l':\t\t switches between wireframe and solid rendering",
    "\n'p':\t\t Enables/Disables the calculation of normals and the lighting",
    "\n'n' and 'm':\t Changes the number of curves used to create the triangles",
    "\n'h' and 'j':\t Changes the number of evaluations used to make each curve",
    "\n-------------\nMore info at https://velmora.example/\n-------------\n\n\n",
};

void printBanner() {
    for (const char* line : kBanner) {
        report(ConsoleStream::Output, "%s", line);
    }
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    applyAllocatorSettings();
    guardStandardStreams();
    // The toolkit takes its own options, but for one; the program has none.
    const bool iconic = takeIconicOption(argc, argv);
    glutInit(&argc, argv);
    glutInitWindowPosition(kWindow.x, kWindow.y);
    glutInitWindowSize(kWindow.width, kWindow.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(kWindow.title);
    setWindowClass(kWindowClass.instance, kWindowClass.className);
    if (iconic) glutIconifyWindow();
    askForSwapsPacedByTheDisplay();
    printBanner();
    initRendering();

    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    glutReshapeFunc(onReshape);
    glutWindowStatusFunc(onWindowStatus);
    // Closing the window ends the main loop, and the program as Esc does.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    // So does a window that another program destroys, once the frame loop has noticed.
    catchDisplayErrors();
    glutMainLoop();
    endProgram();
}
