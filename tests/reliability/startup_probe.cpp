// Preloaded into the real viewer by the start-up test. It passes the toolkit's set-up calls on
// to the real library and reports each on the program's own standard output, so that the reports
// fall in order among the program's messages:
//   "\n[startup] <call>"
// The main loop is not entered: the probe reports the GL state the window's context holds and
// returns, so that the program goes on to its normal exit.
#include <GL/freeglut.h>

#include <cstdio>
#include <string>

#include "tests/support/next_definition.h"

namespace {

using velmora::testing::nextDefinition;

void report(const std::string& call) {
    std::printf("\n[startup] %s", call.c_str());
    std::fflush(stdout);
}

template <typename Callback>
const char* whetherSet(Callback* callback) {
    return callback != nullptr ? "set" : "null";
}

const char* onOrOff(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE ? "on" : "off";
}

}  // namespace

extern "C" {

void glutInit(int* argc, char** argv) {
    static const auto real = nextDefinition<void (*)(int*, char**)>("glutInit");
    // Before the toolkit takes its own options out of the command line.
    std::string arguments;
    for (int k = 1; k < *argc; ++k)
        arguments += (k > 1 ? " " : "") + std::string(argv[k]);
    report("glutInit(" + arguments + ")");
    real(argc, argv);
}

void glutInitWindowPosition(int x, int y) {
    static const auto real = nextDefinition<void (*)(int, int)>("glutInitWindowPosition");
    report("glutInitWindowPosition(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    real(x, y);
}

void glutInitWindowSize(int width, int height) {
    static const auto real = nextDefinition<void (*)(int, int)>("glutInitWindowSize");
    report("glutInitWindowSize(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    real(width, height);
}

void glutInitDisplayMode(unsigned int mode) {
    static const auto real = nextDefinition<void (*)(unsigned int)>("glutInitDisplayMode");
    report("glutInitDisplayMode(" + std::to_string(mode) + ")");
    real(mode);
}

int glutCreateWindow(const char* title) {
    static const auto real = nextDefinition<int (*)(const char*)>("glutCreateWindow");
    report("glutCreateWindow(\"" + std::string(title) + "\")");
    return real(title);
}

void glutDisplayFunc(void (*callback)()) {
    static const auto real = nextDefinition<void (*)(void (*)())>("glutDisplayFunc");
    report(std::string("glutDisplayFunc(") + whetherSet(callback) + ")");
    real(callback);
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    static const auto real =
        nextDefinition<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc");
    report(std::string("glutKeyboardFunc(") + whetherSet(callback) + ")");
    real(callback);
}

void glutReshapeFunc(void (*callback)(int, int)) {
    static const auto real = nextDefinition<void (*)(void (*)(int, int))>("glutReshapeFunc");
    report(std::string("glutReshapeFunc(") + whetherSet(callback) + ")");
    real(callback);
}

void glutWindowStatusFunc(void (*callback)(int)) {
    static const auto real = nextDefinition<void (*)(void (*)(int))>("glutWindowStatusFunc");
    report(std::string("glutWindowStatusFunc(") + whetherSet(callback) + ")");
    real(callback);
}

void glutSetOption(GLenum option, int value) {
    static const auto real = nextDefinition<void (*)(GLenum, int)>("glutSetOption");
    report("glutSetOption(" + std::to_string(option) + ", " + std::to_string(value) + ")");
    real(option, value);
}

void glutMainLoop() {
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    report(std::string("glutMainLoop() with a depth buffer ") + (depthBits > 0 ? "yes" : "no") +
           ", depth test " + onOrOff(GL_DEPTH_TEST) + ", lighting " + onOrOff(GL_LIGHTING) +
           ", light 0 " + onOrOff(GL_LIGHT0));
}
}
