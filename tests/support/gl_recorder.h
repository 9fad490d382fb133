#pragma once

#include <vector>

#include "tests/support/recorded_gl.h"

namespace velmora::testing {

// One GL call the patch made, as the recorder linked in place of libGL saw it.
struct GlCall {
    enum class Kind { Begin, End, Normal, Vertex, PointSize };
    Kind kind;
    GLenum mode = 0;             // Begin
    float value[3] = {0, 0, 0};  // Normal, Vertex; PointSize in value[0]
};

// Every call recorded since the last clear, in order.
std::vector<GlCall>& recordedGlCalls();

}  // namespace velmora::testing
