#include <GL/freeglut.h>

#include "platform/allocator_settings.h"
#include "platform/console.h"
#include "platform/display_errors.h"
#include "platform/executable_path.h"
#include "platform/standard_streams.h"
#include "platform/swap_interval.h"
#include "platform/window_class.h"
#include "viewer/callbacks.h"
#include "viewer/command_line.h"
#include "viewer/more_info.h"
#include "viewer/scene.h"
#include "viewer/scene_setup.h"
#include "viewer/toolkit_messages.h"

namespace velmora {
namespace {

// Printed one string at a time, and then the line that says where to read more; each
// "-------------" is 13 hyphens.
constexpr const char* kBanner[] = {
    "\n\n\n-------------\nVelmora - By Tarnwick\n-------------",
    "\n'a' and 'd':\t x axis movement",
    "\n'w' and 's':\t y axis movement",
    "\n'e' and 'r':\t z axis movement",
    "\n'l':\t\t switches between wireframe and solid rendering",
    "\n'p':\t\t Enables/Disables the calculation of normals and the lighting",
    "\n'n' and 'm':\t Changes the number of curves used to create the triangles",
    "\n'h' and 'j':\t Changes the number of evaluations used to make each curve",
};

// Where the build puts the documents, relative to the program's folder (set by CMake).
const DocumentPlaces kDocumentPlaces{VELMORA_INSTALLED_NOTES, VELMORA_MANUAL_PAGES,
                                     VELMORA_SOURCE_TREE, VELMORA_VERSION};

void printBanner() {
    for (const char* line : kBanner) {
        report(ConsoleStream::Output, "%s", line);
    }
    // The copy that runs may be a build folder, an installation or an unpacked zip: the place
    // is looked up from where the program itself is.
    const std::string place = moreInfoPlace(executablePath().parent_path(), kDocumentPlaces);
    report(ConsoleStream::Output, "\n-------------\nMore info at %s\n-------------\n\n\n",
           place.c_str());
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    applyAllocatorSettings();
    guardStandardStreams();
    // The toolkit takes its own options, but for one; the program has none.
    const bool iconic = takeIconicOption(argc, argv);
    // Every text of the toolkit and the display goes through the console, from the start. A
    // window that another program destroys ends the program once the frame loop has noticed; a
    // lost connection to the display ends it at once, with nothing more to ask of the display.
    sendToolkitMessagesToTheConsole(argv[0]);
    catchDisplayErrors([] { endProgram(); });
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
    glutMainLoop();
    endProgram();
}
