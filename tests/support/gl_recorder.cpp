// Stands in for the GL entry points the patch calls, so that a test sees exactly what draw sends:
// the values themselves, untouched by any transform, clipping or rasterisation.
#include "tests/support/gl_recorder.h"

namespace velmora::testing {

std::vector<GlCall>& recordedGlCalls() {
    static std::vector<GlCall> calls;
    return calls;
}

namespace {

void record(GlCall::Kind kind, float x = 0, float y = 0, float z = 0) {
    GlCall call{kind};
    call.value[0] = x;
    call.value[1] = y;
    call.value[2] = z;
    recordedGlCalls().push_back(call);
}

}  // namespace
}  // namespace velmora::testing

using velmora::testing::GlCall;
using velmora::testing::record;

extern "C" {

void glBegin(GLenum mode) {
    GlCall call{GlCall::Kind::Begin};
    call.mode = mode;
    velmora::testing::recordedGlCalls().push_back(call);
}
void glEnd() {
    record(GlCall::Kind::End);
}
void glPointSize(GLfloat size) {
    record(GlCall::Kind::PointSize, size);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    record(GlCall::Kind::Vertex, x, y, z);
}
void glVertex3fv(const GLfloat* v) {
    record(GlCall::Kind::Vertex, v[0], v[1], v[2]);
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    record(GlCall::Kind::Normal, x, y, z);
}
void glNormal3fv(const GLfloat* v) {
    record(GlCall::Kind::Normal, v[0], v[1], v[2]);
}

VELMORA_RECORDED_IMPORT(glBegin);
VELMORA_RECORDED_IMPORT(glEnd);
VELMORA_RECORDED_IMPORT(glPointSize);
VELMORA_RECORDED_IMPORT(glVertex3f);
VELMORA_RECORDED_IMPORT(glVertex3fv);
VELMORA_RECORDED_IMPORT(glNormal3f);
VELMORA_RECORDED_IMPORT(glNormal3fv);
}
