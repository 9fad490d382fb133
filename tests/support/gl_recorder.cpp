// Stands in for the GL entry points the patch calls, so that a test sees exactly what draw sends:
// the values themselves, untouched by any transform, clipping or rasterisation.
#include "tests/support/gl_recorder.h"

namespace velmora::testing {

// The list is local to the function, so it is built on first use and exists even if a call is
// recorded while other static objects are still being set up. The reference is to the list itself:
// record appends through it, and clearing it empties the recording.
std::vector<GlCall>& recordedGlCalls() {
    static std::vector<GlCall> calls;
    return calls;
}

// Replays the calls as a small state machine. The normal is kept as GL keeps its current normal:
// it outlives glEnd and holds for each vertex until the next one replaces it. For Normal n, Begin,
// Vertex a, Vertex b, End, the result is one submission in which both a and b carry n.
std::vector<Submission> submissionsIn(const std::vector<GlCall>& calls) {
    std::vector<Submission> submissions;
    std::optional<Point3> normal;
    bool inside = false;
    for (const GlCall& call : calls) {
        const Point3 value{call.value[0], call.value[1], call.value[2]};
        switch (call.kind) {
            case GlCall::Kind::Begin:
                // A submission is added as soon as it begins, so a glBegin and glEnd with nothing
                // between them still count as one, with no vertices.
                submissions.push_back({call.mode, {}});
                inside = true;
                break;
            case GlCall::Kind::End:
                inside = false;
                break;
            case GlCall::Kind::Normal:
                normal = value;
                break;
            case GlCall::Kind::Vertex:
                // The flag is set only after a submission has been added, so back() has an element
                // to refer to here.
                if (inside) submissions.back().vertices.push_back({value, normal});
                break;
            case GlCall::Kind::PointSize:
                break;
        }
    }
    return submissions;
}

std::optional<std::vector<SentVertex>> triangleListIn(const std::vector<GlCall>& calls) {
    const std::vector<Submission> submissions = submissionsIn(calls);
    // No submissions at all gives nullopt, whereas a GL_TRIANGLES submission without vertices
    // gives an empty list; a test can tell the two apart.
    if (submissions.empty()) return std::nullopt;
    std::vector<SentVertex> list;
    for (const Submission& submission : submissions) {
        if (submission.mode != GL_TRIANGLES) return std::nullopt;
        list.insert(list.end(), submission.vertices.begin(), submission.vertices.end());
    }
    return list;
}

namespace {

void record(GlCall::Kind kind, float x = 0, float y = 0, float z = 0) {
    GlCall call{kind};
    call.value[0] = x;
    call.value[1] = y;
    call.value[2] = z;
    recordedGlCalls().push_back(call);
}

// The client arrays as glDrawArrays would read them: tightly packed floats only, which is all
// the patch gives.
struct ClientArray {
    bool enabled = false;
    const GLfloat* floats = nullptr;
};
// glDrawArrays reads this state, which lasts from one draw to the next. Clearing the recorded
// calls does not reset it.
ClientArray vertexArray, normalArray;

ClientArray* clientArray(GLenum array) {
    switch (array) {
        case GL_VERTEX_ARRAY:
            return &vertexArray;
        case GL_NORMAL_ARRAY:
            return &normalArray;
        default:
            // Other arrays have no entry, and the callers skip a null result, so switching them on
            // or off has no effect here.
            return nullptr;
    }
}

// A pointer of another layout is recorded as none, so that nothing is read from it.
const GLfloat* packedFloats(GLenum type, GLsizei stride, const GLvoid* pointer) {
    // Stride 0 is GL's way of saying tightly packed. A stride of 12 would describe the same layout
    // for three floats, yet it too is recorded as none.
    return type == GL_FLOAT && stride == 0 ? static_cast<const GLfloat*>(pointer) : nullptr;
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

void glEnableClientState(GLenum array) {
    if (auto* a = velmora::testing::clientArray(array)) a->enabled = true;
}
void glDisableClientState(GLenum array) {
    if (auto* a = velmora::testing::clientArray(array)) a->enabled = false;
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    // Only the pointer is kept, so the floats must still be there when glDrawArrays reads them.
    velmora::testing::vertexArray.floats =
        size == 3 ? velmora::testing::packedFloats(type, stride, pointer) : nullptr;
}
void glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    velmora::testing::normalArray.floats = velmora::testing::packedFloats(type, stride, pointer);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    using velmora::testing::normalArray;
    using velmora::testing::vertexArray;
    glBegin(mode);
    // Without a vertex array nothing is drawn.
    const bool drawn = vertexArray.enabled && vertexArray.floats != nullptr;
    const bool normals = normalArray.enabled && normalArray.floats != nullptr;
    // Both first and count are in vertices, three floats each: first = 2 and count = 3 read floats
    // 6 to 14. The normal goes ahead of its vertex because submissionsIn gives a vertex the latest
    // normal before it.
    for (GLint i = first; drawn && i < first + count; ++i) {
        if (normals) glNormal3fv(normalArray.floats + 3 * i);
        glVertex3fv(vertexArray.floats + 3 * i);
    }
    glEnd();
}

// Each function defined above has its line here. Off Windows the line becomes a
// static_assert(true), which defines nothing.
VELMORA_RECORDED_IMPORT(glBegin);
VELMORA_RECORDED_IMPORT(glEnd);
VELMORA_RECORDED_IMPORT(glPointSize);
VELMORA_RECORDED_IMPORT(glVertex3f);
VELMORA_RECORDED_IMPORT(glVertex3fv);
VELMORA_RECORDED_IMPORT(glNormal3f);
VELMORA_RECORDED_IMPORT(glNormal3fv);
VELMORA_RECORDED_IMPORT(glEnableClientState);
VELMORA_RECORDED_IMPORT(glDisableClientState);
VELMORA_RECORDED_IMPORT(glVertexPointer);
VELMORA_RECORDED_IMPORT(glNormalPointer);
VELMORA_RECORDED_IMPORT(glDrawArrays);
}
