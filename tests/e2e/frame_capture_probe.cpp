// Preloaded into the real viewer by the tests that compare its pictures and by the script that
// makes the animated picture. When VELMORA_CAPTURE_DIR names a folder, it reads the back buffer
// of frames 1, 1 + k, 1 + 2k, ... (k from VELMORA_CAPTURE_EVERY, 1 when unset) just before they
// are swapped to the screen, writes each to <folder>/frame-<n>.ppm (binary PPM, rows from the
// top) and then prints one line among the program's messages:
//   "\ncaptured frame <n>: <width>x<height>, polygons <fill|line>, lighting <on|off>"
// The file is complete when its line appears. Every call goes on to the real libraries.
#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/next_definition.h"

namespace {

struct CaptureSettings {
    std::string folder;  // empty: capture nothing
    unsigned long every = 1;
};

CaptureSettings captureSettings() {
    CaptureSettings settings;
    if (const char* folder = std::getenv("VELMORA_CAPTURE_DIR")) settings.folder = folder;
    if (const char* every = std::getenv("VELMORA_CAPTURE_EVERY")) {
        settings.every = std::strtoul(every, nullptr, 10);
        if (settings.every == 0) settings.every = 1;
    }
    return settings;
}

struct Viewport {
    GLint x, y, width, height;
};

// The back buffer inside the viewport, as RGB rows from the top.
std::vector<unsigned char> readBackBuffer(const Viewport& viewport) {
    GLint readBuffer = 0;
    GLint alignment = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(viewport.width);
    std::vector<unsigned char> bottomUp(rowBytes * viewport.height);
    glReadPixels(viewport.x, viewport.y, viewport.width, viewport.height, GL_RGB, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glReadBuffer(static_cast<GLenum>(readBuffer));

    std::vector<unsigned char> topDown(bottomUp.size());
    for (GLint row = 0; row < viewport.height; ++row) {
        std::copy_n(
            bottomUp.begin() + static_cast<std::ptrdiff_t>(rowBytes * row), rowBytes,
            topDown.begin() + static_cast<std::ptrdiff_t>(rowBytes * (viewport.height - 1 - row)));
    }
    return topDown;
}

// Written under a temporary name and renamed, so that a reader never sees half a file.
bool writePpm(const std::string& path, const Viewport& viewport,
              const std::vector<unsigned char>& pixels) {
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", viewport.width, viewport.height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed && std::rename(partial.c_str(), path.c_str()) == 0;
}

void capture(const std::string& folder, unsigned long frame) {
    Viewport viewport{};
    glGetIntegerv(GL_VIEWPORT, &viewport.x);
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;

    const std::string path = folder + "/frame-" + std::to_string(frame) + ".ppm";
    if (!writePpm(path, viewport, readBackBuffer(viewport))) {
        std::fprintf(stderr, "frame capture: cannot write %s\n", path.c_str());
        return;
    }
    std::printf("\ncaptured frame %lu: %dx%d, polygons %s, lighting %s", frame, viewport.width,
                viewport.height, polygonMode[0] == GL_LINE ? "line" : "fill",
                lighting ? "on" : "off");
    std::fflush(stdout);
}

}  // namespace

extern "C" void glutSwapBuffers() {
    static const auto real = velmora::testing::nextDefinition<void (*)()>("glutSwapBuffers");
    static const CaptureSettings settings = captureSettings();
    static unsigned long frame = 0;
    ++frame;
    if (!settings.folder.empty() && (frame - 1) % settings.every == 0) {
        capture(settings.folder, frame);
    }
    real();
}
