/*
 * Checks what key presses do to the view state and the patch, and how the spin angle steps, by
 * calling the viewer's functions directly. The keyboard tests send key codes to applyKey, then
 * read back the offset, switches, counts and pending rebuild. Some draw again and compare the
 * printed messages, whose triangle count tells which mesh was built.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "surface/bezier_patch.h"
#include "tests/support/console.h"
#include "viewer/keyboard.h"
#include "viewer/scene.h"
#include "viewer/viewer_state.h"

namespace velmora {
namespace {

using testing::printedBy;
using testing::rebuildMessages;

class Keyboard : public ::testing::Test {
  protected:
    // The draw uses up the rebuild that a new control grid asks for, so needsRebuild() starts
    // false and a later true comes from a key. printedBy keeps the messages out of the test's
    // output.
    void SetUp() override {
        printedBy([&] {
            patch.setControlGrid(defaultGrid);
            patch.draw();
        });
    }

    KeyOutcome press(unsigned char key) { return applyKey(key, view, patch); }

    ViewerState view;
    BezierPatch patch;
};

struct KeyCase {
    unsigned char key;
    KeyOutcome outcome;
    // onDisplay translates by the negated offset, so the -1 on x from 'a' moves the patch by +1.
    Point3 offset;
    bool wireframeOn, lightingOn;
    // Totals after the press, not steps: both start at 10, so 'n' gives 9 curves.
    std::uint32_t curves, evaluations;
};

// Names the case by its code in failure messages, since Escape has no printable character; int
// keeps the key from being written as a character.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << "key code " << int{c.key};
}

class EveryListedKey : public Keyboard, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EveryListedKey, HasItsOwnEffectAndNoOther) {
    const KeyCase c = GetParam();
    EXPECT_EQ(press(c.key), c.outcome);
    EXPECT_EQ(view.viewOffset, c.offset);
    EXPECT_EQ(view.spinAngle, 0);
    EXPECT_EQ(view.wireframeOn, c.wireframeOn);
    EXPECT_EQ(view.lightingOn, c.lightingOn);
    EXPECT_EQ(patch.normalsEnabled(), c.lightingOn);
    EXPECT_EQ(patch.curveCount(), c.curves);
    EXPECT_EQ(patch.evaluationsPerCurve(), c.evaluations);
    // Only what changes the mesh, or how it is sent, asks for a rebuild.
    const bool changesMesh = c.curves != 10 || c.evaluations != 10 || c.lightingOn;
    EXPECT_EQ(patch.needsRebuild(), changesMesh);
}

// The suffix becomes part of the test's name, which must be unique and printable, hence a word for
// code 27.
INSTANTIATE_TEST_SUITE_P(
    Keys, EveryListedKey,
    ::testing::Values(KeyCase{27, KeyOutcome::Quit, {0, 0, 0}, false, false, 10, 10},
                      KeyCase{'a', KeyOutcome::Redraw, {-1, 0, 0}, false, false, 10, 10},
                      KeyCase{'d', KeyOutcome::Redraw, {1, 0, 0}, false, false, 10, 10},
                      KeyCase{'s', KeyOutcome::Redraw, {0, -1, 0}, false, false, 10, 10},
                      KeyCase{'w', KeyOutcome::Redraw, {0, 1, 0}, false, false, 10, 10},
                      KeyCase{'e', KeyOutcome::Redraw, {0, 0, -1}, false, false, 10, 10},
                      KeyCase{'r', KeyOutcome::Redraw, {0, 0, 1}, false, false, 10, 10},
                      KeyCase{'l', KeyOutcome::ApplyPolygonMode, {0, 0, 0}, true, false, 10, 10},
                      KeyCase{'p', KeyOutcome::ApplyLighting, {0, 0, 0}, false, true, 10, 10},
                      KeyCase{'n', KeyOutcome::Redraw, {0, 0, 0}, false, false, 9, 10},
                      KeyCase{'m', KeyOutcome::Redraw, {0, 0, 0}, false, false, 11, 10},
                      KeyCase{'h', KeyOutcome::Redraw, {0, 0, 0}, false, false, 10, 9},
                      KeyCase{'j', KeyOutcome::Redraw, {0, 0, 0}, false, false, 10, 11}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        return info.param.key == 27 ? std::string("Escape") : std::string(1, info.param.key);
    });

TEST_F(Keyboard, SwitchesComeBackOnTheSecondPress) {
    press('l');
    EXPECT_EQ(press('l'), KeyOutcome::ApplyPolygonMode);
    EXPECT_FALSE(view.wireframeOn);

    press('p');
    EXPECT_EQ(press('p'), KeyOutcome::ApplyLighting);
    EXPECT_FALSE(view.lightingOn);
    EXPECT_FALSE(patch.normalsEnabled());
    // Two presses restore the switch but do not withdraw the rebuild asked for on the way.
    EXPECT_TRUE(patch.needsRebuild());
}

TEST_F(Keyboard, OffsetsAccumulateWithoutBounds) {
    for (int i = 0; i < 100; ++i)
        press('a');
    for (int i = 0; i < 3; ++i)
        press('w');
    press('r');
    press('r');
    EXPECT_EQ(view.viewOffset, (Point3{-100, 3, 2}));
}

TEST_F(Keyboard, EightFewerCurvesReachTheFloorAndMoreStayThere) {
    for (int i = 0; i < 8; ++i)
        press('n');
    EXPECT_EQ(patch.curveCount(), 2u);
    printedBy([&] { patch.draw(); });

    press('n');
    EXPECT_EQ(patch.curveCount(), 2u);
    // A press at the floor leaves the count at 2 but still causes a rebuild: 2 curves by 10
    // evaluations make 1 x 9 cells of two triangles, 18.
    EXPECT_EQ(printedBy([&] { patch.draw(); }), rebuildMessages(18));
}

// From 10, 2100 presses are enough only while kMaxSamples is at most 2110. Nothing is drawn here,
// so no mesh is built at the cap.
TEST_F(Keyboard, CountsStopAtTheCap) {
    for (int i = 0; i < 2100; ++i)
        press('j');
    EXPECT_EQ(patch.evaluationsPerCurve(), BezierPatch::kMaxSamples);
    for (int i = 0; i < 2100; ++i)
        press('m');
    EXPECT_EQ(patch.curveCount(), BezierPatch::kMaxSamples);
}

TEST_F(Keyboard, MoreCurvesThenMoreEvaluationsReportTheNewCounts) {
    press('m');
    // 11 curves by 10 evaluations give 2 x 10 x 9 = 180 triangles; the next press makes it 11 by
    // 11, 2 x 10 x 10 = 200.
    EXPECT_EQ(printedBy([&] { patch.draw(); }), rebuildMessages(180));
    press('j');
    EXPECT_EQ(printedBy([&] { patch.draw(); }), rebuildMessages(200));
}

TEST_F(Keyboard, EveryOtherKeyOnlyAsksForARedraw) {
    // The literal is split because a hex escape takes every hex digit after it, and the 'a' and
    // 'd' that follow would be read as part of it.
    const std::string listed =
        "\x1b"
        "adswerlpnmhj";
    for (int code = 0; code < 256; ++code) {
        const auto key = static_cast<unsigned char>(code);
        if (listed.find(static_cast<char>(key)) != std::string::npos) continue;
        SCOPED_TRACE("key code " + std::to_string(code));
        EXPECT_EQ(press(key), KeyOutcome::Redraw);
        EXPECT_EQ(view.viewOffset, (Point3{0, 0, 0}));
        EXPECT_FALSE(view.wireframeOn);
        EXPECT_FALSE(view.lightingOn);
        EXPECT_FALSE(patch.needsRebuild());
        EXPECT_EQ(patch.curveCount(), 10u);
        EXPECT_EQ(patch.evaluationsPerCurve(), 10u);
    }
}

TEST(Spin, DrawsEveryHalfDegreeWith360OncePerTurnAndZeroOnlyFirst) {
    // The first frame's, as the viewer starts.
    float angle = ViewerState{}.spinAngle;
    EXPECT_EQ(angle, 0);
    int full = 0;
    constexpr int kTurns = 3, kFramesPerTurn = 720;
    for (int frame = 1; frame <= kTurns * kFramesPerTurn; ++frame) {
        const float previous = angle;
        angle = nextSpinAngle(angle);
        ASSERT_GT(angle, 0) << "frame " << frame;
        ASSERT_LE(angle, 360) << "frame " << frame;
        // Half degrees are exact in a float, so the steps add up without rounding and equality
        // holds. Frame 720 gives 360 and frame 721 gives 0.5, not 0.
        ASSERT_EQ(angle, previous >= 360 ? 0.5f : previous + 0.5f) << "frame " << frame;
        full += angle == 360;
    }
    EXPECT_EQ(full, kTurns);
    EXPECT_EQ(angle, 360);  // after three whole turns
}

}  // namespace
}  // namespace velmora
