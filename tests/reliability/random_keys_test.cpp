// Tens of thousands of random keys through the keyboard logic, with the patch drawing into the GL
// recorder after each batch, checked against what the key table says after every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "surface/bezier_patch.h"
#include "tests/reliability/key_model.h"
#include "tests/support/console.h"
#include "tests/support/gl_recorder.h"
#include "viewer/keyboard.h"
#include "viewer/viewer_state.h"

namespace velmora::testing {
namespace {

constexpr std::uint32_t kDefaultSeed = 20240611;
constexpr int kKeyCount = 40000;
constexpr int kMaxBatch = 48;
// Keys spent pushing against a corner once there, so that the floor and the cap are pressed on.
constexpr int kDwell = 200;

std::uint32_t seedFromEnvironment() {
    const char* text = std::getenv("VELMORA_KEY_SEED");
    return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
                           : kDefaultSeed;
}

struct Corner {
    int curves, evaluations;
};
// One count at the cap at a time: a rebuild at 2048 x 2048 would cost seconds.
constexpr Corner kCorners[] = {
    {ExpectedViewer::kFloor, ExpectedViewer::kFloor},
    {ExpectedViewer::kCap, ExpectedViewer::kFloor},
    {ExpectedViewer::kFloor, ExpectedViewer::kCap},
};

// A random walk over the whole keyboard that heads for the corners of the count range in turn:
// half of its keys step toward the current corner, lowering before raising, so that the walk
// reaches the floor and the cap of both counts while only one count is ever large; the other
// half are any key at all, listed, upper-case or unlisted. Esc never comes from it.
class KeyWalk {
  public:
    explicit KeyWalk(std::uint32_t seed) : random_(seed) {}

    unsigned char next(const ExpectedViewer& now) {
        return pick(2) == 0 ? towardCorner(now) : anyKey();
    }

  private:
    // mt19937's output is fixed by the standard, the distributions' is not: this keeps a seed
    // meaning the same keys everywhere.
    std::uint32_t pick(std::uint32_t n) { return random_() % n; }

    unsigned char towardCorner(const ExpectedViewer& now) {
        const Corner goal = kCorners[corner_];
        if (now.curves > goal.curves) return 'n';
        if (now.evaluations > goal.evaluations) return 'h';
        if (now.curves < goal.curves) return 'm';
        if (now.evaluations < goal.evaluations) return 'j';
        if (--dwell_ == 0) {
            dwell_ = kDwell;
            corner_ = (corner_ + 1 + pick(2)) % std::size(kCorners);
        }
        const bool curvesAxis = pick(2) == 0;
        const bool atCap = (curvesAxis ? goal.curves : goal.evaluations) == ExpectedViewer::kCap;
        return curvesAxis ? (atCap ? 'm' : 'n') : (atCap ? 'j' : 'h');
    }

    unsigned char anyKey() {
        switch (pick(5)) {
            case 0:
                return static_cast<unsigned char>(kUpperCaseKeys[pick(kUpperCaseKeys.size())]);
            case 1:
                return unlistedKey();
            default:
                return static_cast<unsigned char>(kListedKeys[pick(kListedKeys.size())]);
        }
    }

    unsigned char unlistedKey() {
        for (;;) {
            const auto key = static_cast<unsigned char>(pick(256));
            if (key != kEscape && kListedKeys.find(static_cast<char>(key)) == std::string::npos) {
                return key;
            }
        }
    }

    std::mt19937 random_;
    std::size_t corner_ = 0;
    int dwell_ = kDwell;
};

bool finite(Point3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double dot(Point3 a, Point3 b) {
    return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}

// A sent normal must be of unit length and square to its own triangle's edges; a zero-area
// triangle may get the zero vector.
bool fitsTriangle(Point3 n, const SentVertex* vertices) {
    const double length = std::sqrt(dot(n, n));
    if (length == 0) return true;
    if (std::abs(length - 1) > 1e-5) return false;
    for (int k = 1; k < 3; ++k) {
        const Point3 a = vertices[k].position, b = vertices[0].position;
        const Point3 edge{a.x - b.x, a.y - b.y, a.z - b.z};
        if (std::abs(dot(n, edge)) > 1e-3 * std::sqrt(dot(edge, edge))) return false;
    }
    return true;
}

// What one draw sent: one triangle list of as many triangles as expected, every value finite,
// and, exactly when lighting is on, each vertex with one normal for its whole triangle that
// fits that triangle.
::testing::AssertionResult sentAsExpected(const std::vector<GlCall>& calls,
                                          const ExpectedViewer& expected) {
    const std::optional<std::vector<SentVertex>> sent = triangleListIn(calls);
    if (!sent) return ::testing::AssertionFailure() << "no single GL_TRIANGLES list";
    const std::vector<SentVertex>& vertices = *sent;
    if (vertices.size() != 3 * std::size_t(expected.triangles())) {
        return ::testing::AssertionFailure()
               << vertices.size() << " vertices sent for " << expected.triangles() << " triangles";
    }
    for (std::size_t at = 0; at < vertices.size(); at += 3) {
        const SentVertex* triangle = &vertices[at];
        for (int k = 0; k < 3; ++k) {
            if (!finite(triangle[k].position)) {
                return ::testing::AssertionFailure() << "bad vertex " << at + k;
            }
            if (triangle[k].normal.has_value() != expected.lighting) {
                return ::testing::AssertionFailure()
                       << "vertex " << at + k << (expected.lighting ? " without" : " with")
                       << " a normal, lighting " << expected.lighting;
            }
        }
        if (expected.lighting) {
            const Point3 n = *triangle[0].normal;
            if (!(*triangle[1].normal == n) || !(*triangle[2].normal == n) || !finite(n) ||
                !fitsTriangle(n, triangle)) {
                return ::testing::AssertionFailure() << "bad normal for vertices from " << at;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct Reached {
    bool curvesFloor = false, curvesCap = false, evaluationsFloor = false, evaluationsCap = false;

    void note(const ExpectedViewer& e) {
        curvesFloor |= e.curves == ExpectedViewer::kFloor;
        curvesCap |= e.curves == ExpectedViewer::kCap;
        evaluationsFloor |= e.evaluations == ExpectedViewer::kFloor;
        evaluationsCap |= e.evaluations == ExpectedViewer::kCap;
    }
    bool all() const { return curvesFloor && curvesCap && evaluationsFloor && evaluationsCap; }
};

TEST(RandomKeys, EveryFrameMatchesTheKeyTable) {
    const std::uint32_t seed = seedFromEnvironment();
    SCOPED_TRACE("seed " + std::to_string(seed) + "; VELMORA_KEY_SEED=" + std::to_string(seed) +
                 " replays these keys");
    KeyWalk walk(seed);
    std::mt19937 batchSizes(seed + 1);

    BezierPatch patch;
    printedBy([&] { patch.setControlGrid(defaultGrid); });
    ViewerState view;
    ExpectedViewer expected;
    Reached reached;

    int keysSent = 0;
    while (keysSent < kKeyCount) {
        bool stale = keysSent == 0;  // the first frame always builds
        const int batch = 1 + static_cast<int>(batchSizes() % kMaxBatch);
        for (int k = 0; k < batch && keysSent < kKeyCount; ++k, ++keysSent) {
            const unsigned char key = walk.next(expected);
            ASSERT_NE(applyKey(key, view, patch), KeyOutcome::Quit) << "key " << int{key};
            stale |= expected.press(key);
        }
        ASSERT_EQ(patch.curveCount(), std::uint32_t(expected.curves)) << "after key " << keysSent;
        ASSERT_EQ(patch.evaluationsPerCurve(), std::uint32_t(expected.evaluations))
            << "after key " << keysSent;
        ASSERT_EQ(view.lightingOn, expected.lighting) << "after key " << keysSent;
        ASSERT_EQ(patch.normalsEnabled(), expected.lighting) << "after key " << keysSent;

        recordedGlCalls().clear();
        const std::string printed = printedBy([&] { patch.draw(); });
        ASSERT_EQ(printed, stale ? rebuildMessages(expected.triangles()) : "")
            << "after key " << keysSent;
        ASSERT_TRUE(sentAsExpected(recordedGlCalls(), expected)) << "after key " << keysSent;
        reached.note(expected);
    }
    EXPECT_TRUE(reached.all()) << "the walk missed an end of the count range";
    EXPECT_EQ(applyKey(kEscape, view, patch), KeyOutcome::Quit);
}

}  // namespace
}  // namespace velmora::testing
