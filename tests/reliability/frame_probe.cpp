// Preloaded into the real viewer by the reliability tests. It passes every call on to the real
// libraries and, after each buffer swap, prints one line about the frame just drawn to the
// program's own standard output, so that the line falls in order among the program's messages:
//   "\nframe <n>: <vertices> vertices, <normals> normals, lighting <on|off>, <k> non-finite"
#include <GL/freeglut.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "tests/support/next_definition.h"

namespace {

using velmora::testing::nextDefinition;

struct FrameTally {
    unsigned long frame = 0;
    std::size_t vertices = 0;
    std::size_t normals = 0;
    std::size_t nonFinite = 0;  // coordinates that are NaN or infinite
};
FrameTally tally;

void tallyValues(std::size_t& counter, GLfloat x, GLfloat y, GLfloat z) {
    ++counter;
    for (GLfloat value : {x, y, z}) {
        if (!std::isfinite(value)) ++tally.nonFinite;
    }
}

}  // namespace

extern "C" {

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    static const auto real = nextDefinition<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    tallyValues(tally.vertices, x, y, z);
    real(x, y, z);
}

void glVertex3fv(const GLfloat* v) {
    static const auto real = nextDefinition<void (*)(const GLfloat*)>("glVertex3fv");
    tallyValues(tally.vertices, v[0], v[1], v[2]);
    real(v);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    static const auto real = nextDefinition<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
    tallyValues(tally.normals, x, y, z);
    real(x, y, z);
}

void glNormal3fv(const GLfloat* v) {
    static const auto real = nextDefinition<void (*)(const GLfloat*)>("glNormal3fv");
    tallyValues(tally.normals, v[0], v[1], v[2]);
    real(v);
}

void glutSwapBuffers() {
    static const auto real = nextDefinition<void (*)()>("glutSwapBuffers");
    real();
    // Asked after the frame, while the state the frame was drawn with still holds: keys change
    // it only between frames.
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    std::printf("\nframe %lu: %zu vertices, %zu normals, lighting %s, %zu non-finite",
                ++tally.frame, tally.vertices, tally.normals, lighting ? "on" : "off",
                tally.nonFinite);
    std::fflush(stdout);
    tally = FrameTally{tally.frame};
}
}
