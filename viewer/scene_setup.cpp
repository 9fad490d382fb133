/*
 * Owns the scene's patch and sets it up between the two halves of the GL state.
 */
#include "viewer/scene_setup.h"

#include <optional>

#include "viewer/rendering_state.h"
#include "viewer/scene.h"

namespace velmora {

namespace {
std::optional<BezierPatch> patch(std::in_place);
}  // namespace

BezierPatch& scenePatch = *patch;

void endScene() {
    // A repeated call finds the optional empty and does nothing.
    patch.reset();
}

void buildScene() {
    scenePatch.setControlGrid(defaultGrid);
}

void initRendering() {
    applyDrawingState();
    buildScene();
    applyLightingState();
}

}  // namespace velmora
