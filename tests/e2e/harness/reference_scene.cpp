#include "tests/e2e/harness/reference_scene.h"

#include <GL/osmesa.h>
// After osmesa.h, whose gl.h the one of GLU reuses.
#include <GL/glu.h>

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/support/reference_tessellation.h"
#include "viewer/scene.h"

namespace velmora::e2e {
namespace {

// Both renderers are Mesa's llvmpipe, the window's through GLX and the reference's through
// OSMesa, and they rasterise the same calls with the same code; so the pictures agree pixel for
// pixel, and any difference is a fault.
constexpr std::size_t kAllowedDifferingPixels = 0;

// The scene as the viewer's user is promised it, written out here once more.
constexpr GLfloat kClearColor[4] = {0, 0, 0, 0.5f};
constexpr GLfloat kPatchColor[3] = {0, 1, 0};
constexpr GLfloat kLineWidth = 1;
constexpr GLfloat kGlobalAmbient[4] = {0, 0, 0, 0.5f};
constexpr GLfloat kLightAmbient[4] = {0.4f, 0.4f, 0.4f, 0.5f};
constexpr GLfloat kLightDiffuse[4] = {0.3f, 1.0f, 0.3f, 0.5f};
constexpr GLfloat kLightSpecular[4] = {0.3f, 0.8f, 0.3f, 0.5f};
constexpr GLfloat kLightPosition[4] = {0, 0, 0, 1};  // at the world origin
constexpr GLdouble kFieldOfViewY = 60;
constexpr GLdouble kAspect = 1;  // whatever the window's shape
constexpr GLdouble kNearPlane = 0.1;
constexpr GLdouble kFarPlane = 200;
constexpr GLdouble kEye[3] = {0, -10, 50};
constexpr GLdouble kTarget[3] = {0, -10, 0};
constexpr GLdouble kUp[3] = {0, 1, 0};
constexpr GLfloat kViewOffset[3] = {0, 0, 0};  // until a key moves the patch
constexpr GLfloat kSpinAxis[3] = {1, 0.8f, 0.2f};
constexpr GLint kDepthBits = 24;

struct DestroyContext {
    void operator()(osmesa_context* context) const { OSMesaDestroyContext(context); }
};

void setUpScene(const SceneView& view) {
    glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    glEnable(GL_DEPTH_TEST);
    glColor3fv(kPatchColor);
    glLineWidth(kLineWidth);
    glPolygonMode(GL_FRONT_AND_BACK, view.style == DrawStyle::Wireframe ? GL_LINE : GL_FILL);
    if (view.style == DrawStyle::Lit) glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kGlobalAmbient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);

    glViewport(0, 0, view.width, view.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewY, kAspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(kEye[0], kEye[1], kEye[2], kTarget[0], kTarget[1], kTarget[2], kUp[0], kUp[1],
              kUp[2]);
    // Under the camera alone: fixed in the world, not to the eye.
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
}

void drawPatch(const SceneView& view) {
    // The tests' own step-by-step tessellation rather than the patch's rebuild, so that no code
    // of the program goes into the reference; the rebuild is held to it bit for bit elsewhere.
    // The grid is the scene's own data, held to its mesh digests by mesh_digest_test.
    const testing::ReferenceTessellation mesh =
        testing::referenceTessellation(defaultGrid, view.samples, view.samples);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(-kViewOffset[0], -kViewOffset[1], -kViewOffset[2]);
    glRotatef(view.spinAngle, kSpinAxis[0], kSpinAxis[1], kSpinAxis[2]);
    glBegin(GL_TRIANGLES);
    for (std::size_t k = 0; k < mesh.triangles.size() / 9; ++k) {
        // One flat normal before each triangle, and only when lit: the one its first vertex
        // carries, as all three carry the same.
        if (view.style == DrawStyle::Lit) glNormal3fv(&mesh.normals[9 * k]);
        for (std::size_t vertex = 0; vertex < 3; ++vertex) {
            glVertex3fv(&mesh.triangles[9 * k + 3 * vertex]);
        }
    }
    glEnd();
    glPopMatrix();
    glFinish();
}

}  // namespace

std::optional<Image> renderReferenceScene(const SceneView& view) {
    const std::unique_ptr<osmesa_context, DestroyContext> context(
        OSMesaCreateContextExt(OSMESA_RGBA, kDepthBits, 0, 0, nullptr));
    if (!context) return std::nullopt;
    std::vector<GLubyte> rgba(4 * static_cast<std::size_t>(view.width) * view.height);
    if (!OSMesaMakeCurrent(context.get(), rgba.data(), GL_UNSIGNED_BYTE, view.width, view.height)) {
        return std::nullopt;
    }
    setUpScene(view);
    drawPatch(view);

    Image image;
    image.width = view.width;
    image.height = view.height;
    image.pixels.reserve(rgba.size() / 4);
    // OpenGL's rows run from the bottom.
    for (int y = view.height - 1; y >= 0; --y) {
        for (int x = 0; x < view.width; ++x) {
            const GLubyte* p = &rgba[4 * (static_cast<std::size_t>(y) * view.width + x)];
            image.pixels.push_back({p[0], p[1], p[2]});
        }
    }
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    return image;
}

void expectMatchesReference(const Image& frame, const SceneView& view, const std::string& name) {
    const std::optional<Image> reference = renderReferenceScene(view);
    ASSERT_TRUE(reference) << "no offscreen context for the reference";
    ASSERT_EQ(frame.width, reference->width) << name;
    ASSERT_EQ(frame.height, reference->height) << name;
    for (const auto& [suffix, picture] :
         {std::pair{"viewer", &frame}, std::pair{"reference", &*reference}}) {
        const std::string path = screenshotPath(name + "-" + suffix + ".png");
        EXPECT_TRUE(savePng(*picture, path)) << "cannot write " << path;
    }
    const std::string differencePath = screenshotPath(name + "-difference.png");
    EXPECT_TRUE(savePng(differenceImage(frame, *reference), differencePath));

    const ImageDifference difference = compare(frame, *reference);
    std::cout << name << " at " << view.spinAngle << " degrees: " << difference.differingPixels
              << " pixels differ, by " << difference.largestChannelDifference
              << " at most in a channel\n";
    EXPECT_LE(difference.differingPixels, kAllowedDifferingPixels)
        << name << " at " << view.spinAngle << " degrees, by up to "
        << difference.largestChannelDifference << " in a channel; see " << differencePath;
}

}  // namespace velmora::e2e

// Read by the leak checker of the sanitizer build. OSMesa leaves about a kilobyte of its own
// allocations behind however its contexts are destroyed; what the tests allocate stays checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOSMesa.so\n";
}
