#include "viewer/scene_setup.h"

#include "viewer/rendering_state.h"
#include "viewer/scene.h"

namespace velmora {

BezierPatch scenePatch;

void buildScene() {
    scenePatch.setControlGrid(defaultGrid);
}

void initRendering() {
    applyDrawingState();
    buildScene();
    applyLightingState();
}

}  // namespace velmora
