/*
 * Gives each test its own running viewer and the steps to drive it. SetUp creates the viewer that
 * the other helpers reach through running_, so it must succeed before they are called. Keys and
 * pictures go through the viewer's window, while text answers are read from its accumulated
 * output. Failures are recorded as fatal, and the key and picture helpers check for one on entry.
 */
#include "tests/e2e/harness/viewer_test.h"

#include <filesystem>

#include "tests/support/console.h"

namespace velmora::e2e {

std::string screenshotPath(const std::string& fileName) {
    std::filesystem::create_directories(VELMORA_SCREENSHOT_DIR);
    return (std::filesystem::path(VELMORA_SCREENSHOT_DIR) / fileName).string();
}

void ViewerTest::SetUp() {
    running_ = std::make_unique<RunningViewer>(launch());
    ASSERT_TRUE(running_->start());
    // The count is printed while the first frame is drawn, before it is shown.
    const std::string firstCount = testing::rebuildMessages(162);
    ASSERT_TRUE(viewer().waitForOutput(
        [&](const std::string& output) { return output.find(firstCount) != std::string::npos; },
        Clock::now() + kTimeout))
        << "the first frame printed no count; the viewer wrote:\n"
        << viewer().output() << viewer().errors();
}

void ViewerTest::pressAndWaitForFrames(KeySym key) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window().pressKey(key)) << "no key for keysym " << key;
    ASSERT_TRUE(running_->bringFrames(3));
}

std::string ViewerTest::pressAndWaitForOutput(KeySym key, const std::string& text) {
    if (HasFatalFailure()) return {};
    // Taken before the key is sent, so that text printed earlier cannot count as the answer: 'p'
    // prints the count for 162 triangles again, which SetUp has already seen once.
    const std::size_t mark = viewer().output().size();
    // FAIL in a lambda: a fatal failure that ends only the lambda.
    if (!window().pressKey(key)) [&] { FAIL() << "no key for keysym " << key; }();
    const auto printed = [&](const std::string& output) {
        return output.find(text, mark) != std::string::npos;
    };
    if (!viewer().waitForOutput(printed, Clock::now() + kTimeout)) {
        [&] {
            FAIL() << "no \"" << text << "\" after the key; the viewer wrote:\n"
                   << viewer().output().substr(mark);
        }();
    }
    return viewer().output().substr(mark);
}

void ViewerTest::expectNormalExitWithTeardownLast(const std::string& cause) {
    EXPECT_TRUE(running_->endsNormally()) << "after " << cause;
}

Image ViewerTest::grab() {
    if (HasFatalFailure()) return {};
    std::optional<Image> image = window().grab();
    if (!image) [] { FAIL() << "cannot read the window"; }();
    // After a failure the caller gets an empty image and carries on, since the failure does not
    // unwind it.
    return image ? std::move(*image) : Image{};
}

std::vector<Image> ViewerTest::takePictures(int count, int framesApart) {
    std::vector<Image> pictures;
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
        // The first picture needs no wait, so 20 pictures 5 frames apart span at least 19 * 5 = 95
        // frames. A failure leaves fewer pictures than asked for.
        if (i > 0) {
            const ::testing::AssertionResult drawn = running_->bringFrames(framesApart);
            if (!drawn) {
                [&] { FAIL() << drawn.message(); }();
                break;
            }
        }
        pictures.push_back(grab());
    }
    return pictures;
}

}  // namespace velmora::e2e
