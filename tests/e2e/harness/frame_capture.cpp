/*
 * Turns the lines the capture probe prints into records, and runs a viewer that produces them.
 * SetUp makes the folder before the viewer starts, because launch hands its name to the probe
 * through the environment. waitForCaptures then reads the viewer's growing output until enough
 * wanted frames appear, and picture loads the file that belongs to one of them. TearDown ends the
 * viewer before it removes the folder.
 */
#include "tests/e2e/harness/frame_capture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace velmora::e2e {
namespace {

constexpr char kCaptureLine[] = "\ncaptured frame ";

}  // namespace

// Each style fixes both flags, so a wireframe frame with lighting on matches none of them.
bool CapturedFrame::shows(DrawStyle style) const {
    switch (style) {
        case DrawStyle::Filled:
            return !wireframe && !lighting;
        case DrawStyle::Wireframe:
            return wireframe && !lighting;
        case DrawStyle::Lit:
            return !wireframe && lighting;
    }
    return false;
}

std::vector<CapturedFrame> capturedFrames(std::string_view output) {
    std::vector<CapturedFrame> frames;
    // The search resumes just after the match, not after the line's end, because the line feed
    // that ends one capture line may be the one that begins the next.
    for (std::size_t at = output.find(kCaptureLine); at != std::string_view::npos;
         at = output.find(kCaptureLine, at + 1)) {
        // Up to the next line feed; a line still being written is left for later.
        const std::size_t end = output.find('\n', at + 1);
        if (end == std::string_view::npos) break;
        const std::string line(output.substr(at + 1, end - at - 1));
        CapturedFrame frame;
        // Seven letters and the terminating zero, matching the %7 widths in the format below.
        char polygons[8] = {};
        char lighting[8] = {};
        if (std::sscanf(line.c_str(),
                        "captured frame %lu: %dx%d, polygons %7[a-z], lighting %7[a-z]",
                        &frame.frame, &frame.width, &frame.height, polygons, lighting) != 5) {
            continue;
        }
        frame.wireframe = std::string_view(polygons) == "line";
        frame.lighting = std::string_view(lighting) == "on";
        frames.push_back(frame);
    }
    return frames;
}

float spinAngleOfFrame(unsigned long frame) {
    // Also keeps the unsigned subtraction below from wrapping for 0 and 1. Frame 2 gives 0.5,
    // frame 721 gives 720 halves, which is 360, and frame 722 is back at 0.5.
    if (frame <= 1) return 0;
    return 0.5f * static_cast<float>((frame - 2) % 720 + 1);
}

void FrameCaptureTest::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-capture-XXXXXX").string();
    // mkdtemp writes the chosen name into the pattern itself. folder_ is set only after success,
    // so TearDown has nothing to remove when this fails.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot make a folder for the captures";
    folder_ = pattern;
    ViewerTest::SetUp();
}

void FrameCaptureTest::TearDown() {
    endViewer();  // so that nothing writes to the folder any more
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

ViewerLaunch FrameCaptureTest::launch() const {
    ViewerLaunch launch;
    launch.preload = {VELMORA_CAPTURE_PROBE_PRELOAD};
    launch.environment = {{"VELMORA_CAPTURE_DIR", folder_},
                          {"VELMORA_CAPTURE_EVERY", std::to_string(kFramesBetweenCaptures)}};
    return launch;
}

std::vector<CapturedFrame> FrameCaptureTest::waitForCaptures(
    std::size_t count, const std::function<bool(const CapturedFrame&)>& wanted,
    std::chrono::milliseconds timeout) {
    std::vector<CapturedFrame> found;
    if (HasFatalFailure()) return found;
    const auto enough = [&](const std::string& output) {
        // Each call receives the whole output again, so the list is rebuilt from the start rather
        // than extended.
        found.clear();
        for (const CapturedFrame& frame : capturedFrames(output)) {
            if (found.size() < count && wanted(frame)) found.push_back(frame);
        }
        return found.size() == count;
    };
    // Frames brought by keys that only redraw, since by themselves they come about 60 a second.
    constexpr int kFramesBroughtAtOnce = 5;
    const auto deadline = Clock::now() + timeout;
    // The short wait mostly just checks the output; the loop then asks for more frames. With 45
    // frames between captures and five a round, a capture takes about nine rounds at most.
    while (!viewer().waitForOutput(enough, Clock::now() + 1ms)) {
        if (Clock::now() >= deadline || !running().bringFrames(kFramesBroughtAtOnce)) {
            ADD_FAILURE() << "only " << found.size() << " of " << count
                          << " wanted frames captured; the viewer wrote:\n"
                          << viewer().output() << viewer().errors();
            break;
        }
    }
    return found;
}

Image FrameCaptureTest::picture(const CapturedFrame& capture) {
    const std::string path = folder_ + "/frame-" + std::to_string(capture.frame) + ".ppm";
    std::optional<Image> image = loadPpm(path);
    if (!image) ADD_FAILURE() << "cannot read the capture " << path;
    return image ? std::move(*image) : Image{};
}

}  // namespace velmora::e2e
