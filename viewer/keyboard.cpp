/*
 * Turns one key press into a change of the viewer state or the patch, and returns what GL work the
 * caller owes for it. The state changes first, so the caller can apply the new values from it.
 */
#include "viewer/keyboard.h"

namespace velmora {

KeyOutcome applyKey(unsigned char key, ViewerState& view, BezierPatch& patch) {
    switch (key) {
        case kEscapeKey:
            return KeyOutcome::Quit;
        case 'a':
            // The patch is drawn shifted by minus the offset, so the signs look reversed: from 0,
            // 'a' makes x -1 and the patch appears at +1.
            view.viewOffset.x -= kMoveStep;
            break;
        case 'd':
            view.viewOffset.x += kMoveStep;
            break;
        case 's':
            view.viewOffset.y -= kMoveStep;
            break;
        case 'w':
            view.viewOffset.y += kMoveStep;
            break;
        case 'e':
            view.viewOffset.z -= kMoveStep;
            break;
        case 'r':
            view.viewOffset.z += kMoveStep;
            break;
        case 'l':
            view.wireframeOn = !view.wireframeOn;
            return KeyOutcome::ApplyPolygonMode;
        case 'p':
            // Lighting and normals flip together, so lighting is on exactly when normals are sent.
            patch.toggleNormals();
            view.lightingOn = !view.lightingOn;
            return KeyOutcome::ApplyLighting;
        case 'n':
            patch.changeResolution(Curves, -1);
            break;
        case 'm':
            patch.changeResolution(Curves, +1);
            break;
        case 'h':
            patch.changeResolution(Evaluations, -1);
            break;
        case 'j':
            patch.changeResolution(Evaluations, +1);
            break;
        default:
            break;
    }
    // Offset and resolution keys end here, as they alter no GL mode.
    return KeyOutcome::Redraw;
}

}  // namespace velmora
