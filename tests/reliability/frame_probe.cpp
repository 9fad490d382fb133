// Preloaded into the real viewer by the reliability tests. It passes every call on to the real
// libraries and, after each buffer swap, prints one line about the frame just shown to the
// program's own standard output, so that the line falls in order among the program's messages:
//   "\nframe <n>: <vertices> vertices, <normals> normals, lighting <on|off>, <k> non-finite"
// It counts what is sent one call at a time and what glDrawArrays reads from the client arrays
// alike; a normal is counted for each vertex drawn from arrays with the normal array on. A frame
// begins at its glClear, so what a frame that a key ended early sent, unshown, is not counted.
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

// The client arrays as glDrawArrays reads them; the viewer gives tightly packed floats.
struct ClientArray {
    bool enabled = false;
    const GLfloat* floats = nullptr;
};
ClientArray vertexArray, normalArray;

ClientArray* clientArray(GLenum array) {
    return array == GL_VERTEX_ARRAY   ? &vertexArray
           : array == GL_NORMAL_ARRAY ? &normalArray
                                      : nullptr;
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

void glEnableClientState(GLenum array) {
    static const auto real = nextDefinition<void (*)(GLenum)>("glEnableClientState");
    if (ClientArray* a = clientArray(array)) a->enabled = true;
    real(array);
}

void glDisableClientState(GLenum array) {
    static const auto real = nextDefinition<void (*)(GLenum)>("glDisableClientState");
    if (ClientArray* a = clientArray(array)) a->enabled = false;
    real(array);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    static const auto real =
        nextDefinition<void (*)(GLint, GLenum, GLsizei, const GLvoid*)>("glVertexPointer");
    vertexArray.floats = size == 3 && type == GL_FLOAT && stride == 0
                             ? static_cast<const GLfloat*>(pointer)
                             : nullptr;
    real(size, type, stride, pointer);
}

void glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    static const auto real =
        nextDefinition<void (*)(GLenum, GLsizei, const GLvoid*)>("glNormalPointer");
    normalArray.floats =
        type == GL_FLOAT && stride == 0 ? static_cast<const GLfloat*>(pointer) : nullptr;
    real(type, stride, pointer);
}

void glClear(GLbitfield mask) {
    static const auto real = nextDefinition<void (*)(GLbitfield)>("glClear");
    tally = FrameTally{tally.frame};
    real(mask);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = nextDefinition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    for (GLint i = first; vertexArray.enabled && vertexArray.floats && i < first + count; ++i) {
        const GLfloat* v = vertexArray.floats + 3 * i;
        tallyValues(tally.vertices, v[0], v[1], v[2]);
        if (normalArray.enabled && normalArray.floats) {
            const GLfloat* n = normalArray.floats + 3 * i;
            tallyValues(tally.normals, n[0], n[1], n[2]);
        }
    }
    real(mode, first, count);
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
