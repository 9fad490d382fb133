#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/e2e/harness/image.h"

namespace velmora::e2e {

enum class DrawStyle { Filled, Wireframe, Lit };

// One picture of the scene: the patch at samples x samples, 10 x 10 at the start, turned by the
// spin angle, in a window of this size.
struct SceneView {
    int width = 400;
    int height = 400;
    float spinAngle = 0;
    DrawStyle style = DrawStyle::Filled;
    std::uint32_t samples = 10;
};

// The scene rendered offscreen by Mesa from the scene's own description, with none of the
// viewer's code: the yardstick for the viewer's frames. Nothing if no offscreen context can be
// made.
std::optional<Image> renderReferenceScene(const SceneView& view);

// Checks that a picture of the viewer matches the reference rendering of the same view, and
// keeps the picture, the reference and a picture of where they differ as screenshots.
void expectMatchesReference(const Image& frame, const SceneView& view, const std::string& name);

}  // namespace velmora::e2e
