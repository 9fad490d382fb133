#pragma once

#include <ostream>
#include <string>
#include <vector>

// First, so that GL's functions are declared the way the recorder defines them before freeglut's
// header declares them.
#include "tests/support/recorded_gl.h"

namespace velmora::testing {

// One call the viewer made to GL, GLU or GLUT, with its arguments widened to double: floats and
// enums keep their exact values.
struct ViewerCall {
    std::string name;
    std::vector<double> args;
};
bool operator==(const ViewerCall& a, const ViewerCall& b);
void PrintTo(const ViewerCall& call, std::ostream* out);

// Every call since the last clear, in order, the patch's own among them. A run of the patch's
// vertices and normals is one entry, {"vertices", {glVertex calls, glNormal calls}}, since the
// values themselves are the patch's tests' part.
std::vector<ViewerCall> recordedViewerCalls();
// Forgets the viewer's calls and the patch's.
void clearRecordedCalls();

// What the stand-in for keyOrCloseIsWaiting, recorded as {"keyOrCloseIsWaiting", {}}, answers
// from now on: no to the first `noes` questions, then yes; with `noes` negative, always no, as
// at the start.
void answerKeyOrCloseWaitingAfter(int noes);

}  // namespace velmora::testing
