// A rebuild that does not grow the mesh, or grows it within the room its arrays keep, writes it
// over the old one, in the same arrays: it must leave nothing of the old mesh behind, arrays far
// larger than the mesh must be given back, and no array may keep room beyond the largest mesh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "surface/bezier_patch.h"
#include "surface/float_array.h"
#include "surface/room_to_grow.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/reference_tessellation.h"
#include "viewer/scene.h"

namespace velmora {
namespace {

struct Resize {
    const char* name;
    std::size_t held, asked, spare;
    bool inPlace;
    std::size_t capacity;  // afterwards
};

void PrintTo(const Resize& resize, std::ostream* out) {
    *out << resize.name;
}

class FloatArrayResize : public ::testing::TestWithParam<Resize> {};

TEST_P(FloatArrayResize, KeepsItsStorageOnlyWhenItHoldsEnoughAndNotTwiceAsMuch) {
    const Resize& resize = GetParam();
    FloatArray array = uninitializedFloats(resize.held);
    const float* before = array.get();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(array.resizesInPlace(resize.asked), resize.inPlace);

    array.resize(resize.asked, resize.spare);
    EXPECT_EQ(array.size(), resize.asked);
    if (resize.inPlace) {
        EXPECT_EQ(array.get(), before);
    }
    EXPECT_EQ(array.capacity(), resize.capacity);
    // Fresh storage with room to grow is kept by a resize to any size it holds.
    EXPECT_TRUE(array.resizesInPlace(resize.asked));
    EXPECT_TRUE(array.resizesInPlace(array.capacity()));
    // Every float it holds is there to be written.
    std::memset(array.get(), 0x7f, array.capacity() * sizeof(float));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatArrayResize,
    ::testing::Values(Resize{"SameSize", 1000, 1000, 0, true, 1000},
                      Resize{"LittleSmaller", 1000, 999, 0, true, 1000},
                      Resize{"Half", 1000, 500, 0, true, 1000},
                      Resize{"LessThanHalf", 1000, 499, 0, false, 499},
                      Resize{"FarSmaller", 1 << 20, 18, 0, false, 18},
                      Resize{"Larger", 1000, 1001, 0, false, 1001},
                      Resize{"LargerWithRoomToGrow", 1000, 1001, 64, false, 1065},
                      Resize{"RoomToGrowUpToAQuarterMore", 1000, 1001, 5000, false, 1251},
                      Resize{"RoomToGrowUnusedInPlace", 1000, 999, 64, true, 1000},
                      Resize{"FarSmallerWithRoomToGrow", 1 << 20, 18, 2, false, 20},
                      Resize{"NoRoomToGrowForATinyArray", 1000, 3, 8, false, 3}),
    [](const ::testing::TestParamInfo<Resize>& info) { return std::string(info.param.name); });

struct Room {
    std::uint32_t curves, evaluations;
    std::size_t triangles;
};

class RoomToGrow : public ::testing::TestWithParam<Room> {};

TEST_P(RoomToGrow, IsThatOfMoreSamplesUpToTheCapAndNoneAtIt) {
    const Room& room = GetParam();
    EXPECT_EQ(trianglesWithRoomToGrow(room.curves, room.evaluations, BezierPatch::kMaxSamples),
              room.triangles);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoomToGrow,
                         ::testing::Values(Room{10, 10, 2 * 25 * 25}, Room{300, 2, 2 * 315 * 17},
                                           Room{1024, 1024, 2 * 1039 * 1039},
                                           Room{2040, 2040, 2 * 2047 * 2047},
                                           Room{2048, 2048, 2 * 2047 * 2047},
                                           Room{2048, 100, 2 * 2047 * 115},
                                           Room{2030, 2048, 2 * 2045 * 2047}));

TEST(FloatArray, MovesItsStorageAndLeavesNothingBehind) {
    FloatArray first = uninitializedFloats(100);
    const float* storage = first.get();
    FloatArray second = std::move(first);
    EXPECT_EQ(second.get(), storage);
    EXPECT_EQ(second.size(), 100u);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(first.capacity(), 0u);
    EXPECT_FALSE(first.resizesInPlace(0));
}

struct Counts {
    std::uint32_t curves, evaluations;
};

// Two meshes in a row, built by the patch as the keys build them; the second fits in the first's
// arrays, or it does not.
struct RebuildPair {
    const char* name;
    Counts first;
    bool firstLit;
    Counts second;
    bool secondLit;
    bool trianglesInPlace;
};

void PrintTo(const RebuildPair& pair, std::ostream* out) {
    *out << pair.name;
}

void setCounts(BezierPatch& patch, Counts counts) {
    patch.changeResolution(Curves, static_cast<int>(counts.curves - patch.curveCount()));
    patch.changeResolution(Evaluations,
                           static_cast<int>(counts.evaluations - patch.evaluationsPerCurve()));
}

void build(BezierPatch& patch, Counts counts, bool lit) {
    setCounts(patch, counts);
    if (patch.normalsEnabled() != lit) patch.toggleNormals();
    ::testing::internal::CaptureStdout();
    patch.draw();
    ::testing::internal::GetCapturedStdout();
    testing::recordedGlCalls().clear();
}

bool sameBits(const float* actual, const std::vector<float>& expected) {
    return actual != nullptr &&
           std::memcmp(actual, expected.data(), expected.size() * sizeof(float)) == 0;
}

class RebuildOverTheLastMesh : public ::testing::TestWithParam<RebuildPair> {};

TEST_P(RebuildOverTheLastMesh, LeavesExactlyWhatAFreshRebuildWould) {
    const RebuildPair& pair = GetParam();
    BezierPatch patch;
    patch.setControlGrid(defaultGrid);
    build(patch, pair.first, pair.firstLit);
    const float* firstTriangles = patch.triangles();

    build(patch, pair.second, pair.secondLit);
    // A fresh array may come back at the old address, so only the kept one is told by it.
    if (pair.trianglesInPlace) {
        EXPECT_EQ(patch.triangles(), firstTriangles);
    }
    const testing::ReferenceTessellation expected =
        testing::referenceTessellation(defaultGrid, pair.second.curves, pair.second.evaluations);
    ASSERT_EQ(9 * patch.triangleCount(), expected.triangles.size());
    EXPECT_TRUE(sameBits(patch.triangles(), expected.triangles));
    if (pair.secondLit) {
        EXPECT_TRUE(sameBits(patch.normals(), expected.normals));
    }
}

// 300 x 300 and its neighbours go through two threads, whose halves must each land right. A mesh
// that grows by fewer samples than its arrays keep room for is written in them too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildOverTheLastMesh,
    ::testing::Values(RebuildPair{"OneCurveFewer", {300, 300}, true, {299, 300}, true, true},
                      RebuildPair{"OneCurveMore", {300, 300}, true, {301, 300}, true, true},
                      RebuildPair{"OneEvaluationMore", {300, 300}, true, {300, 301}, true, true},
                      RebuildPair{
                          "AsManyMoreAsThereIsRoomFor", {300, 300}, true, {316, 316}, true, true},
                      RebuildPair{"OneMoreAtTheCap", {2048, 10}, true, {2048, 11}, true, true},
                      RebuildPair{"SmallCountsGrow", {20, 20}, false, {21, 22}, false, true},
                      RebuildPair{"OneEvaluationFewer", {300, 300}, true, {300, 299}, true, true},
                      RebuildPair{"NormalsOn", {300, 300}, false, {300, 300}, true, true},
                      RebuildPair{"NormalsOff", {300, 300}, true, {300, 300}, false, true},
                      RebuildPair{"OneThreadAfterTwo", {300, 300}, true, {260, 260}, true, true},
                      RebuildPair{"SmallCounts", {20, 20}, true, {19, 17}, true, true},
                      RebuildPair{"FarDown", {300, 300}, true, {100, 100}, true, false}),
    [](const ::testing::TestParamInfo<RebuildPair>& info) { return std::string(info.param.name); });

TEST(RebuildOverTheLastMesh, NormalsKeptWhileOffAreWrittenInPlaceWhenBackOn) {
    BezierPatch patch;
    patch.setControlGrid(defaultGrid);
    build(patch, {300, 300}, true);
    const float* normals = patch.normals();
    build(patch, {300, 299}, false);
    build(patch, {299, 299}, true);
    EXPECT_EQ(patch.normals(), normals);
    const testing::ReferenceTessellation expected =
        testing::referenceTessellation(defaultGrid, 299, 299);
    EXPECT_TRUE(sameBits(patch.normals(), expected.normals));
}

}  // namespace
}  // namespace velmora
