#include <GL/freeglut.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "viewer/allocator_settings.h"
#include "viewer/callbacks.h"
#include "viewer/scene.h"
#include "viewer/scene_setup.h"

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

// A launcher may start the program with a standard descriptor closed. The toolkit's display
// connection would then take it, and the console's output would go into the display's stream;
// /dev/null in its place keeps the two apart.
void openClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // The lowest free descriptor is this one, as those below it are open.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

void printBanner() {
    for (const char* line : kBanner) {
        std::printf("%s", line);
        if (std::fflush(stdout) != 0) std::clearerr(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    applyAllocatorSettings();
    openClosedStandardDescriptors();
    // A console reader that has gone away makes a message fail to be written instead of ending
    // the program; the message is lost, and the viewer goes on.
    std::signal(SIGPIPE, SIG_IGN);
    // The toolkit takes its own options; the program has none.
    glutInit(&argc, argv);
    glutInitWindowPosition(kWindow.x, kWindow.y);
    glutInitWindowSize(kWindow.width, kWindow.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(kWindow.title);
    printBanner();
    initRendering();

    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKeyboard);
    glutReshapeFunc(onReshape);
    glutIdleFunc(onIdle);
    glutWindowStatusFunc(onWindowStatus);
    glutMainLoop();
    return 0;
}
