// Stands in for the GL, GLU and GLUT entry points the viewer's callbacks and set-up call, beside
// the patch's recorder, so that a test sees what they ask for without a window or a context.
#include "tests/support/viewer_recorder.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <utility>

#include "platform/pending_input.h"
#include "tests/support/gl_recorder.h"

namespace velmora::testing {

namespace {

// A call of the viewer's, and where it fell among the patch's calls.
struct Recorded {
    ViewerCall call;
    // The length of the patch's list when this call was made, which is also the index of the first
    // patch call after it.
    std::size_t patchCallsBefore;
};

std::vector<Recorded>& recorded() {
    static std::vector<Recorded> calls;
    return calls;
}

// For keyOrCloseIsWaiting: negative while nothing is waiting.
int noesBeforeAKeyOrClose = -1;

void record(const char* name, std::vector<double> args = {}) {
    // The two recorders keep separate lists, and this count is what ties their order together. A
    // glFlush made after five patch calls is stored with 5, so recordedViewerCalls places it after
    // patch calls 0 to 4.
    recorded().push_back({{name, std::move(args)}, recordedGlCalls().size()});
}

void appendPatchCall(const GlCall& patchCall, std::vector<ViewerCall>& calls) {
    switch (patchCall.kind) {
        case GlCall::Kind::PointSize:
            calls.push_back({"glPointSize", {patchCall.value[0]}});
            return;
        case GlCall::Kind::Begin:
            calls.push_back({"glBegin", {double(patchCall.mode)}});
            return;
        case GlCall::Kind::End:
            calls.push_back({"glEnd", {}});
            return;
        case GlCall::Kind::Vertex:
        case GlCall::Kind::Normal:
            // A run of vertices and normals is folded into one entry that holds their two counts,
            // vertices first. A triangle sent with a normal before each vertex becomes glBegin,
            // vertices(3, 3), glEnd. Any other call in between ends the run, and the next vertex
            // or normal starts a new entry.
            if (calls.empty() || calls.back().name != "vertices") {
                calls.push_back({"vertices", {0, 0}});
            }
            calls.back().args[patchCall.kind == GlCall::Kind::Vertex ? 0 : 1] += 1;
            return;
    }
}

// How many values glLightfv reads for the parameter.
int lightValueCount(GLenum parameter) {
    switch (parameter) {
        case GL_AMBIENT:
        case GL_DIFFUSE:
        case GL_SPECULAR:
        case GL_POSITION:
            return 4;
        case GL_SPOT_DIRECTION:
            return 3;
        default:
            // The other light parameters, such as GL_SPOT_EXPONENT, are single values, and reading
            // more could run past the end of the caller's data.
            return 1;
    }
}

}  // namespace

// Arguments are compared exactly, as doubles. A recorded 0.1f differs from 0.1, so an expected
// value must be written as the float it was passed as.
bool operator==(const ViewerCall& a, const ViewerCall& b) {
    return a.name == b.name && a.args == b.args;
}

void PrintTo(const ViewerCall& call, std::ostream* out) {
    // Enough digits that a float argument shows apart from the double nearest its decimal.
    *out << std::setprecision(9) << call.name << "(";
    for (std::size_t k = 0; k < call.args.size(); ++k)
        *out << (k ? ", " : "") << call.args[k];
    *out << ")";
}

// Merges the two lists into one in the order the calls were made, with the patch's calls in their
// folded form. The result is built afresh each time and leaves the recordings as they are.
std::vector<ViewerCall> recordedViewerCalls() {
    const std::vector<GlCall>& patchCalls = recordedGlCalls();
    std::vector<ViewerCall> calls;
    std::size_t next = 0;
    // Moves on through the patch's calls up to the given index. Both lists only grow between
    // clears, so the indices never go down and each patch call is taken once.
    auto catchUp = [&](std::size_t end) {
        for (; next < end; ++next)
            appendPatchCall(patchCalls[next], calls);
    };
    for (const Recorded& r : recorded()) {
        catchUp(r.patchCallsBefore);
        calls.push_back(r.call);
    }
    // Takes the patch's calls made after the viewer's last one, or all of them if the viewer made
    // none.
    catchUp(patchCalls.size());
    return calls;
}

// Both lists must be emptied together: a count left in the viewer's list would point past the end
// of an emptied patch list. The answer set for keyOrCloseIsWaiting is not reset.
void clearRecordedCalls() {
    recorded().clear();
    recordedGlCalls().clear();
}

// With 2, the next two questions are answered no and every later one yes, until this is called
// again. With 0 the answer is yes at once, and with a negative number it stays no.
void answerKeyOrCloseWaitingAfter(int noes) {
    noesBeforeAKeyOrClose = noes;
}

}  // namespace velmora::testing

using velmora::testing::record;

// Takes the place of the program's own function, and records each question so that a test can see
// when it was asked.
bool velmora::keyOrCloseIsWaiting() {
    record("keyOrCloseIsWaiting");
    int& noes = velmora::testing::noesBeforeAKeyOrClose;
    if (noes < 0) return false;
    if (noes == 0) return true;
    --noes;
    return false;
}

extern "C" {

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    record("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) {
    // Integers are cast because a braced list of doubles does not accept them unconverted, while
    // floats widen by themselves. A double holds every 32-bit integer exactly.
    record("glClear", {double(mask)});
}
void glEnable(GLenum capability) {
    record("glEnable", {double(capability)});
}
void glDisable(GLenum capability) {
    record("glDisable", {double(capability)});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    record("glColor3f", {r, g, b});
}
void glLineWidth(GLfloat width) {
    record("glLineWidth", {width});
}
void glPolygonMode(GLenum face, GLenum mode) {
    record("glPolygonMode", {double(face), double(mode)});
}
void glLightModelfv(GLenum parameter, const GLfloat* v) {
    // The viewer sets only the ambient colour, four values.
    record("glLightModelfv", {double(parameter), v[0], v[1], v[2], v[3]});
}
void glLightfv(GLenum light, GLenum parameter, const GLfloat* v) {
    std::vector<double> args{double(light), double(parameter)};
    // The values are copied during the call, so the caller may reuse its array afterwards.
    args.insert(args.end(), v, v + velmora::testing::lightValueCount(parameter));
    record("glLightfv", std::move(args));
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    record("glViewport", {double(x), double(y), double(width), double(height)});
}
void glMatrixMode(GLenum mode) {
    record("glMatrixMode", {double(mode)});
}
void glLoadIdentity() {
    record("glLoadIdentity");
}
void glPushMatrix() {
    record("glPushMatrix");
}
void glPopMatrix() {
    record("glPopMatrix");
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    record("glTranslatef", {x, y, z});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    record("glRotatef", {angle, x, y, z});
}
void glFlush() {
    record("glFlush");
}
void glFinish() {
    record("glFinish");
}

void gluPerspective(GLdouble fieldOfViewY, GLdouble aspect, GLdouble nearPlane, GLdouble farPlane) {
    record("gluPerspective", {fieldOfViewY, aspect, nearPlane, farPlane});
}
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble targetX, GLdouble targetY,
               GLdouble targetZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    record("gluLookAt", {eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ});
}

void glutSwapBuffers() {
    record("glutSwapBuffers");
}
void glutPostRedisplay() {
    record("glutPostRedisplay");
}
// Nothing is scheduled: the callback is noted but not called from here.
void glutTimerFunc(unsigned int milliseconds, void (*callback)(int), int value) {
    // User-space addresses fit a double's 53 bits, so the callback is recorded exactly.
    record("glutTimerFunc", {double(milliseconds),
                             double(reinterpret_cast<std::uintptr_t>(callback)), double(value)});
}
// Returns to its caller like any other recorded call, with no loop to leave.
void glutLeaveMainLoop() {
    record("glutLeaveMainLoop");
}
// The one window, never recorded: the callbacks only ask whether it is still there.
int glutGetWindow() {
    return 1;
}
// The answer is 0 whatever is asked, so code that reads a size or a state from here gets 0.
int glutGet(GLenum what) {
    record("glutGet", {double(what)});
    return 0;
}

// Each gl function defined above has its line here, and a new one needs its own for the Windows
// build.
VELMORA_RECORDED_IMPORT(glClearColor);
VELMORA_RECORDED_IMPORT(glClear);
VELMORA_RECORDED_IMPORT(glEnable);
VELMORA_RECORDED_IMPORT(glDisable);
VELMORA_RECORDED_IMPORT(glColor3f);
VELMORA_RECORDED_IMPORT(glLineWidth);
VELMORA_RECORDED_IMPORT(glPolygonMode);
VELMORA_RECORDED_IMPORT(glLightModelfv);
VELMORA_RECORDED_IMPORT(glLightfv);
VELMORA_RECORDED_IMPORT(glViewport);
VELMORA_RECORDED_IMPORT(glMatrixMode);
VELMORA_RECORDED_IMPORT(glLoadIdentity);
VELMORA_RECORDED_IMPORT(glPushMatrix);
VELMORA_RECORDED_IMPORT(glPopMatrix);
VELMORA_RECORDED_IMPORT(glTranslatef);
VELMORA_RECORDED_IMPORT(glRotatef);
VELMORA_RECORDED_IMPORT(glFlush);
VELMORA_RECORDED_IMPORT(glFinish);
}
