// The committed icons against what their program draws now, and the Windows icon against them:
// a change to the scene, the viewer's GL state or the patch's draw that changes the picture
// shows here, and so does an icon drawn but not committed.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

std::optional<RgbaImage> loadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result{static_cast<int>(image.width), static_cast<int>(image.height),
                     std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
    if (png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return result;
}

// Colour weighted by alpha, so that the colour of a transparent pixel counts for nothing.
int premultiplied(const RgbaImage& image, std::size_t pixel, int channel) {
    const unsigned char* p = &image.rgba[4 * pixel];
    return channel == 3 ? p[3] : p[channel] * p[3] / 255;
}

struct Difference {
    std::size_t pixels = 0;  // where a channel differs by more than kChannelTolerance
    double meanChannel = 0;
};
// Another Mesa may round an edge or a shade a step apart; a changed picture moves far more.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.01;
constexpr double kMeanChannelTolerance = 1.0;

Difference difference(const RgbaImage& a, const RgbaImage& b) {
    Difference result;
    const std::size_t count = static_cast<std::size_t>(a.width) * a.height;
    double sum = 0;
    for (std::size_t pixel = 0; pixel < count; ++pixel) {
        int largest = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const int d =
                std::abs(premultiplied(a, pixel, channel) - premultiplied(b, pixel, channel));
            sum += d;
            largest = std::max(largest, d);
        }
        if (largest > kChannelTolerance) ++result.pixels;
    }
    result.meanChannel = sum / (4.0 * count);
    return result;
}

// The share of the picture that the patch covers, partly covered pixels in part.
double coverage(const RgbaImage& image) {
    double sum = 0;
    for (std::size_t k = 3; k < image.rgba.size(); k += 4)
        sum += image.rgba[k] / 255.0;
    return sum / (image.rgba.size() / 4);
}

class IconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-icon-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
    }
    void TearDown() override { fs::remove_all(work_); }

    // Runs a program to its end, which must be a success.
    static void run(const std::vector<std::string>& argv) {
        ChildProcess child(argv, {});
        const auto status = child.waitForExit(testing::Clock::now() + std::chrono::seconds(60));
        ASSERT_TRUE(status) << argv[0] << " did not end";
        ASSERT_TRUE(status->exited && status->code == 0)
            << argv[0] << ": " << testing::describe(*status) << "\n"
            << child.errors();
    }

    fs::path work_;
};

const fs::path kCommitted = VELMORA_ICON_DIR;
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

std::string iconName(int size) {
    return std::to_string(size) + "x" + std::to_string(size) + ".png";
}

TEST_F(IconTest, CommittedIconsAreWhatTheProgramDrawsNow) {
    run({VELMORA_PATCH_ICON, work_.string()});
    for (const int size : kIconSizes) {
        SCOPED_TRACE(iconName(size));
        const std::optional<RgbaImage> committed = loadPng(kCommitted / iconName(size));
        const std::optional<RgbaImage> drawn = loadPng(work_ / iconName(size));
        ASSERT_TRUE(committed && drawn);
        ASSERT_EQ(committed->width, size);
        ASSERT_EQ(committed->height, size);
        ASSERT_EQ(drawn->width, size);
        ASSERT_EQ(drawn->height, size);
        // The patch fills its frame, on a background that lets the desktop's show through.
        EXPECT_GT(coverage(*committed), 0.25);
        EXPECT_LT(coverage(*committed), 0.75);
        EXPECT_EQ(committed->rgba[3], 0) << "the top left corner is not transparent";
        const Difference d = difference(*committed, *drawn);
        EXPECT_LE(d.pixels, kDifferingShare * size * size) << d.pixels << " pixels differ";
        EXPECT_LE(d.meanChannel, kMeanChannelTolerance);
    }
}

TEST_F(IconTest, WindowsIconHoldsTheCommittedIconsPixelForPixel) {
    run({"icotool", "--extract", "--output=" + work_.string(), VELMORA_WINDOWS_ICON});
    std::vector<fs::path> extracted;
    for (const auto& entry : fs::directory_iterator(work_))
        extracted.push_back(entry.path());
    EXPECT_EQ(extracted.size(), std::size(kIconSizes));
    for (const int size : kIconSizes) {
        SCOPED_TRACE(iconName(size));
        // icotool names each image <icon>_<index>_<width>x<height>x<bits>.png.
        const std::string suffix =
            "_" + std::to_string(size) + "x" + std::to_string(size) + "x32.png";
        std::optional<RgbaImage> image;
        for (const fs::path& path : extracted) {
            const std::string name = path.filename().string();
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                image = loadPng(path);
            }
        }
        const std::optional<RgbaImage> committed = loadPng(kCommitted / iconName(size));
        ASSERT_TRUE(image) << "no 32-bit image of this size in " << VELMORA_WINDOWS_ICON;
        ASSERT_TRUE(committed);
        EXPECT_EQ(image->rgba, committed->rgba);
    }
}

}  // namespace
}  // namespace velmora
