#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::e2e {

struct Rgb {
    std::uint8_t r, g, b;
};

// An RGB picture, rows from the top, as read back from a window.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row by row

    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Writes the image as an 8-bit RGB PNG; false if the file cannot be written.
bool savePng(const Image& image, const std::string& path);

// What the tests ask of a picture. A pixel is lit when any of its channels is not zero (the
// viewer clears to black).
struct PixelStats {
    std::size_t litCount = 0;
    double centroidX = 0;          // mean position of the lit pixels, in pixels from the left...
    double centroidY = 0;          // ...and from the top; 0 when nothing is lit
    bool anyRed = false;           // some pixel has red > 0
    bool allLitPureGreen = false;  // every lit pixel is (0, 255, 0); false when nothing is lit
    int marginToEdge = 0;          // fewest pixels between a lit pixel and the window's edge
};
PixelStats measure(const Image& image);
std::vector<PixelStats> measure(const std::vector<Image>& images);

}  // namespace velmora::e2e
