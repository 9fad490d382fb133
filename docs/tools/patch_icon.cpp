// Draws the program's icon: the scene's patch lit, as the viewer draws it, by the viewer's own
// GL state and the patch's own draw, off screen, on a transparent background and framed to the
// patch. Writes one PNG for each icon size into the folder given, as <size>x<size>.png.
//
//   velmora_patch_icon FOLDER
//
// Each picture is drawn larger and averaged down, so that its edges are smooth and its alpha is
// how much of a pixel the patch covers.
#include <GL/osmesa.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "surface/bezier_patch.h"
#include "viewer/camera.h"
#include "viewer/rendering_state.h"
#include "viewer/scene.h"

namespace {

using namespace velmora;

// The usual sizes of a desktop's icon themes and of a Windows icon.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kSamplesAcross = 4;  // of each icon pixel, in each direction
// Where in its turn the patch shows its bulge and its fold, and fills a square best.
constexpr float kSpinAngle = 150;
// The patch is framed with this much of the icon's side free around it.
constexpr double kMargin = 0.04;
constexpr int kDepthBits = 24;
// The scene is looked for in a picture this large before it is framed.
constexpr int kFramingSide = 1024;

struct Rgba8 {
    unsigned char r, g, b, a;
};

// A square part of the viewer's picture, in fractions of its side from the bottom left.
struct Frame {
    double left = 0, bottom = 0, side = 1;
};

// The scene lit at kSpinAngle, the part `frame` of the viewer's picture filling a picture
// `pixels` wide, rows from the bottom. A pixel the patch covers is opaque; the rest keep the
// clear colour's alpha, which is not.
std::vector<Rgba8> render(int pixels, Frame frame) {
    std::vector<Rgba8> picture(static_cast<std::size_t>(pixels) * pixels);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, kDepthBits, 0, 0, nullptr);
    if (context == nullptr ||
        !OSMesaMakeCurrent(context, picture.data(), GL_UNSIGNED_BYTE, pixels, pixels)) {
        std::fprintf(stderr, "velmora_patch_icon: no offscreen GL context\n");
        std::exit(1);
    }
    const double scale = pixels / frame.side;
    glViewport(static_cast<GLint>(std::lround(-frame.left * scale)),
               static_cast<GLint>(std::lround(-frame.bottom * scale)),
               static_cast<GLsizei>(std::lround(scale)), static_cast<GLsizei>(std::lround(scale)));
    applyDrawingState();
    applyLightingState();
    glEnable(GL_LIGHTING);
    applyCamera();

    {
        BezierPatch patch;
        patch.setControlGrid(defaultGrid);
        patch.toggleNormals();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        glRotatef(kSpinAngle, kSpin.axis[0], kSpin.axis[1], kSpin.axis[2]);
        patch.draw();
        glPopMatrix();
        glFinish();
    }
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(context);
    return picture;
}

bool covered(Rgba8 pixel) {
    return pixel.a == 255;
}

// The square around the patch in the viewer's picture, with the margin.
Frame framePatch() {
    const std::vector<Rgba8> picture = render(kFramingSide, {});
    int left = kFramingSide, right = -1, bottom = kFramingSide, top = -1;
    for (int y = 0; y < kFramingSide; ++y) {
        for (int x = 0; x < kFramingSide; ++x) {
            if (!covered(picture[static_cast<std::size_t>(y) * kFramingSide + x])) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    if (right < 0) {
        std::fprintf(stderr, "velmora_patch_icon: the patch is not in the picture\n");
        std::exit(1);
    }
    const double side = std::max(right + 1 - left, top + 1 - bottom) / (1 - 2 * kMargin);
    const double centreX = (left + right + 1) / 2.0, centreY = (bottom + top + 1) / 2.0;
    return {(centreX - side / 2) / kFramingSide, (centreY - side / 2) / kFramingSide,
            side / kFramingSide};
}

// Each icon pixel the mean of its samples, in colour over those the patch covers, in alpha
// over all; rows from the top, as PNG has them.
std::vector<Rgba8> averageDown(const std::vector<Rgba8>& samples, int size) {
    const int across = size * kSamplesAcross;
    std::vector<Rgba8> icon(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int count = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamplesAcross; ++sy) {
                for (int sx = 0; sx < kSamplesAcross; ++sx) {
                    const Rgba8 s =
                        samples[static_cast<std::size_t>(y * kSamplesAcross + sy) * across +
                                x * kSamplesAcross + sx];
                    if (!covered(s)) continue;
                    ++count;
                    r += s.r;
                    g += s.g;
                    b += s.b;
                }
            }
            Rgba8& pixel = icon[static_cast<std::size_t>(size - 1 - y) * size + x];
            if (count == 0) {
                pixel = {0, 0, 0, 0};
                continue;
            }
            const auto mean = [count](int sum) {
                return static_cast<unsigned char>((sum + count / 2) / count);
            };
            const int all = kSamplesAcross * kSamplesAcross;
            pixel = {mean(r), mean(g), mean(b),
                     static_cast<unsigned char>((255 * count + all / 2) / all)};
        }
    }
    return icon;
}

bool writePng(const std::vector<Rgba8>& pixels, int size, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_patch_icon FOLDER\n");
        return 2;
    }
    const Frame frame = framePatch();
    for (const int size : kIconSizes) {
        const std::vector<Rgba8> icon = averageDown(render(size * kSamplesAcross, frame), size);
        const std::string path =
            std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!writePng(icon, size, path)) {
            std::fprintf(stderr, "velmora_patch_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Read by the leak checker of the sanitizer build, whose tests run this program. OSMesa leaves
// about a kilobyte of its own allocations behind however its contexts are destroyed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOSMesa.so\n";
}
