#pragma once

#include <optional>
#include <vector>

#include "geometry/point3.h"
#include "tests/support/recorded_gl.h"

namespace velmora::testing {

// One GL call the patch made, as the recorder linked in place of libGL saw it. A glDrawArrays is
// recorded as what OpenGL defines it to be: glBegin, then for each vertex its normal (when the
// normal array is on) and its vertex, read from the arrays at the time of the call, then glEnd.
struct GlCall {
    enum class Kind { Begin, End, Normal, Vertex, PointSize };
    Kind kind;
    GLenum mode = 0;             // Begin
    float value[3] = {0, 0, 0};  // Normal, Vertex; PointSize in value[0]
};

// Every call recorded since the last clear, in order.
std::vector<GlCall>& recordedGlCalls();

// A vertex as it was sent, with the normal in effect for it if the calls gave one before it.
struct SentVertex {
    Point3 position;
    std::optional<Point3> normal;
};

// One glBegin .. glEnd of the calls, however the draw submitted it: what a draw's submission is,
// independent of the calls around it.
struct Submission {
    GLenum mode;
    std::vector<SentVertex> vertices;
};

// Every submission among the calls, in order; a vertex outside glBegin .. glEnd is not sent.
std::vector<Submission> submissionsIn(const std::vector<GlCall>& calls);

// The one triangle list the calls sent, joined from their GL_TRIANGLES submissions in order, as
// a large mesh goes in slices; nothing if any submission is of another mode, or there is none.
std::optional<std::vector<SentVertex>> triangleListIn(const std::vector<GlCall>& calls);

}  // namespace velmora::testing
