#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
// Reads a binary 8-bit PPM (P6); nothing if the file is missing or not one.
std::optional<Image> loadPpm(const std::string& path);

// How far two pictures of the same size are apart.
struct ImageDifference {
    std::size_t differingPixels = 0;  // pixels where any channel differs
    int largestChannelDifference = 0;
};
ImageDifference compare(const Image& a, const Image& b);
// A picture of where they differ: magenta where any channel differs, `a` dimmed elsewhere.
Image differenceImage(const Image& a, const Image& b);

// What the tests ask of a picture. A pixel is lit when any of its channels is not zero (the
// viewer clears to black).
struct PixelStats {
    std::size_t litCount = 0;
    double centroidX = 0;          // mean position of the lit pixels, in pixels from the left...
    double centroidY = 0;          // ...and from the top; 0 when nothing is lit
    bool anyRed = false;           // some pixel has red > 0
    bool allLitPureGreen = false;  // every lit pixel is (0, 255, 0); false when nothing is lit
    int marginToEdge = 0;          // fewest pixels between a lit pixel and the window's edge
    int litWidth = 0;              // extent of the lit pixels across...
    int litHeight = 0;             // ...and down, counting both end pixels; 0 when nothing is lit
};
PixelStats measure(const Image& image);
std::vector<PixelStats> measure(const std::vector<Image>& images);

}  // namespace velmora::e2e
