#include "tests/e2e/harness/viewer_test.h"

#include <filesystem>

namespace velmora::e2e {

using testing::kNoTestDisplayMessage;
using testing::testDisplayName;

std::string screenshotPath(const std::string& fileName) {
    std::filesystem::create_directories(VELMORA_SCREENSHOT_DIR);
    return (std::filesystem::path(VELMORA_SCREENSHOT_DIR) / fileName).string();
}

void ViewerTest::SetUp() {
    const std::optional<std::string> name = testDisplayName();
    if (!name) GTEST_FAIL() << kNoTestDisplayMessage;
    display_ = std::make_unique<TestDisplay>(*name);
    ASSERT_TRUE(display_->isOpen()) << "cannot open the test display " << *name;

    testing::EnvironmentChanges environment = testing::viewerEnvironment(name);
    environment.merge(extraEnvironment());
    viewer_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{VELMORA_VIEWER_PATH}, environment);
    const std::optional<Window> found = display_->waitForWindow(kWindowTitle, kTimeout);
    ASSERT_TRUE(found) << "no single window \"" << kWindowTitle << "\" appeared on " << *name
                       << "; the viewer wrote:\n"
                       << viewer_->output() << viewer_->errors();
    window_ = std::make_unique<ViewerWindow>(display_->get(), *found);
    ASSERT_TRUE(window_->canCountFrames()) << "the test display has no DAMAGE extension";
    ASSERT_TRUE(viewer_->waitForOutput(
        [](const std::string& output) {
            return output.find("\nNumber of triangles: 162") != std::string::npos;
        },
        Clock::now() + kTimeout))
        << "the first frame was not drawn; the viewer wrote:\n"
        << viewer_->output() << viewer_->errors();
    // The count is printed while the first frame is drawn, before it is shown.
    ASSERT_TRUE(window_->waitForNewFrames(3, kTimeout)) << "the window shows no frames";
}

std::string ViewerTest::viewerState() {
    const std::optional<ExitStatus> status = viewer_->waitForExit(Clock::now());
    std::string state = status ? "the viewer has ended with " + describe(*status)
                               : std::string("the viewer is still running");
    if (!viewer_->errors().empty()) state += "; its standard error:\n" + viewer_->errors();
    return state;
}

void ViewerTest::pressAndWaitForFrames(KeySym key) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window_->pressKey(key)) << "no key for keysym " << key;
    ASSERT_TRUE(waitForFramesBroughtByKeys(3)) << "no new frames; " << viewerState();
}

std::string ViewerTest::pressAndWaitForOutput(KeySym key, const std::string& text) {
    if (HasFatalFailure()) return {};
    const std::size_t mark = viewer_->output().size();
    // FAIL in a lambda: a fatal failure that ends only the lambda.
    if (!window_->pressKey(key)) [&] { FAIL() << "no key for keysym " << key; }();
    const auto printed = [&](const std::string& output) {
        return output.find(text, mark) != std::string::npos;
    };
    if (!viewer_->waitForOutput(printed, Clock::now() + kTimeout)) {
        [&] {
            FAIL() << "no \"" << text << "\" after the key; the viewer wrote:\n"
                   << viewer_->output().substr(mark);
        }();
    }
    return viewer_->output().substr(mark);
}

void ViewerTest::expectNormalExitWithTeardownLast(const std::string& cause) {
    const std::optional<ExitStatus> status = viewer_->waitForExit(Clock::now() + kTimeout);
    ASSERT_TRUE(status) << "the viewer is still running after " << cause;
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
    const std::string teardown = "\nDeallocating memory for patch\n";
    const std::string& output = viewer_->output();
    ASSERT_GE(output.size(), teardown.size()) << output;
    EXPECT_EQ(output.substr(output.size() - teardown.size()), teardown) << output;
    EXPECT_EQ(output.find(teardown), output.size() - teardown.size()) << "printed twice";
}

Image ViewerTest::grab() {
    if (HasFatalFailure()) return {};
    std::optional<Image> image = window_->grab();
    if (!image) [] { FAIL() << "cannot read the window"; }();
    return image ? std::move(*image) : Image{};
}

bool ViewerTest::waitForFramesBroughtByKeys(int count) {
    constexpr KeySym kRedrawOnly = 'b';
    for (int frame = 0; frame < count; ++frame) {
        if (!window_->pressKey(kRedrawOnly) || !window_->waitForNewFrames(1, kTimeout)) {
            return false;
        }
    }
    return true;
}

std::vector<Image> ViewerTest::takePictures(int count, int framesApart) {
    std::vector<Image> pictures;
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
        if (i > 0 && !waitForFramesBroughtByKeys(framesApart)) {
            [&] { FAIL() << "no new frames; " << viewerState(); }();
            break;
        }
        pictures.push_back(grab());
    }
    return pictures;
}

}  // namespace velmora::e2e
