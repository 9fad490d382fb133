/*
 * Loads, saves, compares and measures RGB pictures held as rows from the top. Because a pixel in
 * memory has the same three bytes as in both file formats, pixels go to PNG and come from PPM
 * without conversion. The comparisons pair pixels by index, so they are meaningful only for
 * pictures of equal width. The measurements describe the pixels that are not black.
 */
#include "tests/e2e/harness/image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace velmora::e2e {

bool savePng(const Image& image, const std::string& path) {
    // Closes the file on each way out, including the early returns. A null file never reaches it,
    // since unique_ptr skips the deleter then.
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Close> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        // Serves both failures: png may itself be null here, which this call accepts.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its errors by a long jump back here.
    if (setjmp(png_jmpbuf(png))) {
        // The jump skips the rest of the function, so both structures are released here. No object
        // with a destructor may be created between the setjmp and the libpng calls below, because
        // the jump would bypass it.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // Rgb is three bytes with no padding, so a row of pixels is a PNG row.
        const Rgb* row = &image.pixels[static_cast<std::size_t>(y) * image.width];
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<Image> loadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Image image;
    file >> magic >> image.width >> image.height >> maximum;
    file.get();  // the one white-space byte before the pixels
    // A failed extraction leaves the stream in error, so this one check covers a missing file, a
    // short header and a header with a comment in it. The sizes must be positive before they are
    // multiplied and used for the allocation.
    if (!file || magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    // Rgb is three bytes with no padding, like a PPM pixel.
    file.read(reinterpret_cast<char*>(image.pixels.data()),
              static_cast<std::streamsize>(3 * image.pixels.size()));
    // A read that ends early sets the error state, so a truncated picture is refused; bytes after
    // the last pixel are ignored.
    if (!file) return std::nullopt;
    return image;
}

namespace {

// The bytes are promoted to int before subtracting, so 10 - 250 is -240 and counts as 240 rather
// than wrapping.
int largestChannelDifference(const Rgb& p, const Rgb& q) {
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
}

}  // namespace

ImageDifference compare(const Image& a, const Image& b) {
    ImageDifference difference;
    // The smaller size bounds the loop, so pixels that only one picture has are not counted as
    // differences.
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        const int largest = largestChannelDifference(a.pixels[i], b.pixels[i]);
        if (largest == 0) continue;
        ++difference.differingPixels;
        difference.largestChannelDifference =
            std::max(difference.largestChannelDifference, largest);
    }
    return difference;
}

Image differenceImage(const Image& a, const Image& b) {
    Image picture = a;
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        const Rgb& p = a.pixels[i];
        // Dimming divides by four, so 200 becomes 50 and values below 4 turn black, while magenta
        // keeps full strength and stands out.
        picture.pixels[i] =
            largestChannelDifference(p, b.pixels[i]) > 0
                ? Rgb{255, 0, 255}
                : Rgb{static_cast<std::uint8_t>(p.r / 4), static_cast<std::uint8_t>(p.g / 4),
                      static_cast<std::uint8_t>(p.b / 4)};
    }
    return picture;
}

PixelStats measure(const Image& image) {
    PixelStats stats;
    double sumX = 0;
    double sumY = 0;
    bool allPureGreen = true;
    // Each bound starts beyond the opposite edge, so the first lit pixel replaces all four.
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            if (p.r > 0) stats.anyRed = true;
            if (p.r == 0 && p.g == 0 && p.b == 0) continue;
            ++stats.litCount;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            sumX += x;
            sumY += y;
            if (p.r != 0 || p.g != 255 || p.b != 0) allPureGreen = false;
            const int margin = std::min({x, y, image.width - 1 - x, image.height - 1 - y});
            // The first lit pixel sets the margin outright, because the initial 0 would win every
            // later minimum.
            stats.marginToEdge =
                stats.litCount == 1 ? margin : std::min(stats.marginToEdge, margin);
        }
    }
    // Avoids dividing by zero, and leaves allLitPureGreen false for a black picture although the
    // local flag is still true. Both end pixels count: columns 4 to 6 are 3 wide.
    if (stats.litCount > 0) {
        stats.centroidX = sumX / static_cast<double>(stats.litCount);
        stats.centroidY = sumY / static_cast<double>(stats.litCount);
        stats.allLitPureGreen = allPureGreen;
        stats.litWidth = right - left + 1;
        stats.litHeight = bottom - top + 1;
    }
    return stats;
}

std::vector<PixelStats> measure(const std::vector<Image>& images) {
    std::vector<PixelStats> stats;
    for (const Image& image : images)
        stats.push_back(measure(image));
    return stats;
}

}  // namespace velmora::e2e
