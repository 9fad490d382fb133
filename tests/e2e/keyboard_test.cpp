// The keys, each checked by what the viewer prints and draws in answer.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <vector>

#include "tests/e2e/harness/viewer_test.h"
#include "tests/support/console.h"

namespace velmora::e2e {
namespace {

using testing::rebuildMessages;

// What a few key presses do to the picture, while the spin goes on: pictures are taken in
// turns before and after the presses (before, after, before, ..., before; the keys of `undo`
// lead back), each picture after is set against the mean of the two pictures before taken
// around it, and the median over all of them is kept. The spin turns the patch a little
// between two pictures, which the mean of the two neighbours mostly cancels; the median drops
// the few pairs where the patch turned edge-on or out of the window in between.
struct KeyEffect {
    double shiftX = 0;     // pixels to the right
    double shiftY = 0;     // pixels down
    double sizeRatio = 0;  // lit pixels after / before
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string describeEffect(const KeyEffect& effect) {
    std::ostringstream text;
    text << "the picture moved by (" << effect.shiftX << ", " << effect.shiftY
         << ") pixels and its lit pixels changed by a factor " << effect.sizeRatio;
    return text.str();
}

class KeyboardTest : public ViewerTest {
  protected:
    KeyEffect effectOf(KeySym key, KeySym undo, int presses) {
        constexpr int kPairs = 16;
        std::vector<PixelStats> before{measure(grab())};
        std::vector<PixelStats> after;
        for (int pair = 0; pair < kPairs; ++pair) {
            for (int i = 0; i < presses; ++i) {
                pressAndWaitForFrames(key);
            }
            after.push_back(measure(grab()));
            for (int i = 0; i < presses; ++i) {
                pressAndWaitForFrames(undo);
            }
            before.push_back(measure(grab()));
        }
        std::vector<double> shiftsX, shiftsY, sizeRatios;
        for (int i = 0; i < kPairs; ++i) {
            const PixelStats& a = after[i];
            const PixelStats& b0 = before[i];
            const PixelStats& b1 = before[i + 1];
            if (a.litCount == 0 || b0.litCount == 0 || b1.litCount == 0) continue;
            shiftsX.push_back(a.centroidX - (b0.centroidX + b1.centroidX) / 2);
            shiftsY.push_back(a.centroidY - (b0.centroidY + b1.centroidY) / 2);
            sizeRatios.push_back(static_cast<double>(a.litCount) * 2 /
                                 static_cast<double>(b0.litCount + b1.litCount));
        }
        EXPECT_GE(sizeRatios.size(), kPairs / 2u) << "the patch was mostly out of view";
        if (sizeRatios.empty()) return {};
        return {median(shiftsX), median(shiftsY), median(sizeRatios)};
    }
};

TEST_F(KeyboardTest, MThenJRaiseTheTriangleCountTo180Then200) {
    EXPECT_EQ(pressAndWaitForOutput('m', rebuildMessages(180)), rebuildMessages(180));
    EXPECT_EQ(pressAndWaitForOutput('j', rebuildMessages(200)), rebuildMessages(200));
}

TEST_F(KeyboardTest, LDrawsLinesAndASecondLFillsAgain) {
    // Every second 'l' fills again, so the pictures before include those after a second 'l'.
    const KeyEffect effect = effectOf('l', 'l', 1);
    EXPECT_LT(effect.sizeRatio, 0.6) << describeEffect(effect);
}

TEST_F(KeyboardTest, PLightsThePatchAndASecondPPutsItBack) {
    const auto expectUnlit = [](const Image& picture) {
        const PixelStats stats = measure(picture);
        EXPECT_TRUE(stats.allLitPureGreen);
        EXPECT_FALSE(stats.anyRed);
    };
    for (const Image& picture : takePictures(3, 3)) {
        expectUnlit(picture);
    }

    EXPECT_EQ(pressAndWaitForOutput('p', rebuildMessages(162)), rebuildMessages(162));
    ASSERT_TRUE(window().waitForNewFrames(3, kTimeout));
    for (const Image& picture : takePictures(3, 3)) {
        // Shaded: the light's white ambient part gives every lit pixel some red.
        const PixelStats stats = measure(picture);
        EXPECT_GT(stats.litCount, 0u);
        EXPECT_TRUE(stats.anyRed);
        EXPECT_FALSE(stats.allLitPureGreen);
    }

    EXPECT_EQ(pressAndWaitForOutput('p', rebuildMessages(162)), rebuildMessages(162));
    ASSERT_TRUE(window().waitForNewFrames(3, kTimeout));
    for (const Image& picture : takePictures(3, 3)) {
        expectUnlit(picture);
    }
}

// Five presses move the patch five units. At the depth of the spin's centre (50 units in front
// of the camera, where the 400 pixels of the window span 2 * 50 * tan 30° = 57.7 units) a unit
// is 6.9 pixels, so five presses move the picture by some 35 pixels; the window's edge clips
// part of it. Nearer the camera the picture grows: five units nearer, by a quarter, less the
// part the edge clips.
constexpr int kPresses = 5;
constexpr double kMinShift = 10;  // pixels

// A movement key, its opposite, and what must follow in the picture: the measure of the effect
// beyond a lower bound, or short of an upper one.
enum class BoundKind { Lower, Upper };
struct MovementCase {
    const char* name;
    KeySym key, undo;
    int pressesBefore;  // of `undo`, before the pictures are taken
    double KeyEffect::*measure;
    BoundKind kind;
    double bound;
};

std::ostream& operator<<(std::ostream& out, const MovementCase& c) {
    return out << c.name;
}

class MovementKey : public KeyboardTest, public ::testing::WithParamInterface<MovementCase> {};

TEST_P(MovementKey, HasItsEffectOnThePicture) {
    const MovementCase c = GetParam();
    for (int i = 0; i < c.pressesBefore; ++i) {
        pressAndWaitForFrames(c.undo);
    }
    const KeyEffect effect = effectOf(c.key, c.undo, kPresses);
    if (c.kind == BoundKind::Lower) {
        EXPECT_GT(effect.*c.measure, c.bound) << describeEffect(effect);
    } else {
        EXPECT_LT(effect.*c.measure, c.bound) << describeEffect(effect);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MovementKey,
    ::testing::Values(MovementCase{"AMovesThePictureRight", 'a', 'd', 0, &KeyEffect::shiftX,
                                   BoundKind::Lower, kMinShift},
                      MovementCase{"DMovesThePictureLeft", 'd', 'a', 0, &KeyEffect::shiftX,
                                   BoundKind::Upper, -kMinShift},
                      MovementCase{"SMovesThePictureUp", 's', 'w', 0, &KeyEffect::shiftY,
                                   BoundKind::Upper, -kMinShift},
                      MovementCase{"WMovesThePictureDown", 'w', 's', 0, &KeyEffect::shiftY,
                                   BoundKind::Lower, kMinShift},
                      // From five units back, where nearer it does not yet outgrow the window
                      // as much.
                      MovementCase{"EMovesThePatchTowardTheCamera", 'e', 'r', kPresses,
                                   &KeyEffect::sizeRatio, BoundKind::Lower, 1.05},
                      MovementCase{"RMovesThePatchAway", 'r', 'e', 0, &KeyEffect::sizeRatio,
                                   BoundKind::Upper, 0.95}),
    [](const ::testing::TestParamInfo<MovementCase>& info) { return info.param.name; });

TEST_F(KeyboardTest, EscapeEndsTheProgramNormallyWithTheTeardownLast) {
    ASSERT_TRUE(window().pressKey(XK_Escape));
    expectNormalExitWithTeardownLast("Esc");
}

}  // namespace
}  // namespace velmora::e2e
