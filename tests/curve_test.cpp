/*
 * Checks Vector4 and BezierCurve through their public fields and methods. Most tests build a curve
 * with setPoints and then look at its stored control points and power coefficients, at the points
 * pointAt returns, or at the halves split writes. Results that float can hold exactly are compared
 * with EXPECT_EQ; where two ways of computing may round differently, a small tolerance is used.
 * Changing the test points can therefore break an exact comparison without the curve code being
 * wrong.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/bezier_curve.h"

namespace velmora {
namespace {

// The comparison is exact, with no tolerance, so the expected numbers must be ones the computation
// reaches without rounding differences. A failed component does not end the test, so the others
// are still reported.
void expectVector(Vector4 actual, Vector4 expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.w, expected.w);
}

void expectPoint(Point3 actual, Point3 expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

void expectCoefficients(CubicCoefficients actual, CubicCoefficients expected) {
    EXPECT_EQ(actual.a, expected.a);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.c, expected.c);
    EXPECT_EQ(actual.d, expected.d);
}

// Every field of the record.
void expectSameCurve(const BezierCurve& actual, const BezierCurve& expected) {
    EXPECT_EQ(actual.isDefined, expected.isDefined);
    expectVector(actual.geomX, expected.geomX);
    expectVector(actual.geomY, expected.geomY);
    expectVector(actual.geomZ, expected.geomZ);
    EXPECT_EQ(actual.color.r, expected.color.r);
    EXPECT_EQ(actual.color.g, expected.color.g);
    EXPECT_EQ(actual.color.b, expected.color.b);
    EXPECT_EQ(actual.color.a, expected.color.a);
    expectCoefficients(actual.coefX, expected.coefX);
    expectCoefficients(actual.coefY, expected.coefY);
    expectCoefficients(actual.coefZ, expected.coefZ);
}

// Returns by value so that a test can hold the finished curve as const, although setPoints
// modifies it.
BezierCurve curveThrough(Point3 p0, Point3 p1, Point3 p2, Point3 p3) {
    BezierCurve curve;
    curve.setPoints(p0, p1, p2, p3);
    return curve;
}

// The Bernstein form, evaluated independently of the power basis the curve uses.
Point3 bernstein(const Point3 (&p)[4], double t) {
    // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125; for each t they add up to 1.
    // Everything stays in double until the final cast, so the reference value is rounded to float
    // just once.
    const double s = 1 - t;
    const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    // The pointer to member lets one loop serve all three axes.
    auto at = [&](float Point3::*axis) {
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += w[i] * (p[i].*axis);
        return static_cast<float>(sum);
    };
    return {at(&Point3::x), at(&Point3::y), at(&Point3::z)};
}

TEST(Vector4, DefaultIsTheHomogeneousOrigin) {
    expectVector(Vector4{}, {0, 0, 0, 1});
}

TEST(Vector4, FromPointAddsUnitW) {
    expectVector(Vector4::fromPoint({1, -2, 3}), {1, -2, 3, 1});
}

TEST(Vector4, TransformMultipliesRowsByTheColumn) {
    // Entry i holds the value i, so row 0 is (0, 1, 2, 3) and its product is 0 + 2 + 6 + 12 = 20.
    // Distinct entries make a mixed-up index visible in the result.
    Matrix4 m{};
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    // Row k of m dotted with (1, 2, 3, 4); the transpose would give (80, 90, 100, 110).
    expectVector(Vector4{1, 2, 3, 4}.transform(m), {20, 60, 100, 140});
}

TEST(Vector4, TransformRoundsOnceAfterSummingInDouble) {
    // The first row alone decides x: 2^24 + 1 - 2^24 = 1. The remaining entries are zero.
    const Matrix4 m{{1, 1, -1, 0}};
    // In float, 2^24 + 1 rounds back to 2^24 and the sum would be 0.
    const float big = 16777216.0f;
    EXPECT_EQ(Vector4({big, 1, big, 0}).transform(m).x, 1.0f);
}

TEST(BezierCurve, StartsUndefinedWithDefaults) {
    const BezierCurve curve;
    EXPECT_EQ(curve.isDefined, 0);
    expectVector(curve.geomX, {0, 0, 0, 1});
    expectVector(curve.geomY, {0, 0, 0, 1});
    expectVector(curve.geomZ, {0, 0, 0, 1});
    EXPECT_EQ(curve.color.r, 0.5f);
    EXPECT_EQ(curve.color.g, 0.5f);
    EXPECT_EQ(curve.color.b, 0.5f);
    EXPECT_EQ(curve.color.a, 0.5f);
}

TEST(BezierCurve, SetPointsStoresGeometryAndPowerCoefficients) {
    const BezierCurve curve = curveThrough({1, 5, -2}, {2, 7, 0}, {4, 6, 3}, {8, 1, 9});
    EXPECT_EQ(curve.isDefined, 1);
    // Each geometry vector gathers one axis of the four points, not one point, so its w slot holds
    // a coordinate of P3.
    expectVector(curve.geomX, {1, 2, 4, 8});
    expectVector(curve.geomY, {5, 7, 6, 1});
    expectVector(curve.geomZ, {-2, 0, 3, 9});
    // a = -P0 + 3 P1 - 3 P2 + P3, b = 3 P0 - 6 P1 + 3 P2, c = -3 P0 + 3 P1, d = P0
    EXPECT_EQ(curve.coefX.a, 1);
    EXPECT_EQ(curve.coefX.b, 3);
    EXPECT_EQ(curve.coefX.c, 3);
    EXPECT_EQ(curve.coefX.d, 1);
    // For y, a = -5 + 21 - 18 + 1 = -1 and b = 15 - 42 + 18 = -9. Small whole numbers are exact in
    // float, which is why equality can be demanded.
    EXPECT_EQ(curve.coefY.a, -1);
    EXPECT_EQ(curve.coefY.b, -9);
    EXPECT_EQ(curve.coefY.c, 6);
    EXPECT_EQ(curve.coefY.d, 5);
    EXPECT_EQ(curve.coefZ.a, 2);
    EXPECT_EQ(curve.coefZ.b, 3);
    EXPECT_EQ(curve.coefZ.c, 6);
    EXPECT_EQ(curve.coefZ.d, -2);
}

TEST(BezierCurve, SetPointsLeavesTheColourAlone) {
    BezierCurve curve;
    // The colour has to be set before the points, since the test asks whether setPoints overwrites
    // it. The values differ from the default 0.5, so a reset would show too.
    curve.setColor(0.1f, 0.2f, 0.3f, 0.4f);
    curve.setPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3});
    EXPECT_EQ(curve.color.r, 0.1f);
    EXPECT_EQ(curve.color.g, 0.2f);
    EXPECT_EQ(curve.color.b, 0.3f);
    EXPECT_EQ(curve.color.a, 0.4f);
}

TEST(BezierCurve, SetVectorsIgnoresW) {
    BezierCurve fromPoints = curveThrough({1, 2, 3}, {4, -5, 6}, {-7, 8, 9}, {10, 11, -12});
    BezierCurve fromVectors;
    // The four w values differ from each other and from 1, so dividing by w or mixing it into a
    // coordinate would move the points away from those of the other curve.
    fromVectors.setVectors({1, 2, 3, 7}, {4, -5, 6, 0}, {-7, 8, 9, -3}, {10, 11, -12, 0.25f});
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        expectPoint(fromVectors.pointAt(t), fromPoints.pointAt(t));
    }
    expectVector(fromVectors.geomX, fromPoints.geomX);
}

TEST(BezierCurve, PointAtFollowsTheBernsteinForm) {
    const Point3 p[4] = {{-7, 2, 0}, {4, -20, 10}, {8, 10, 13}, {14, 0, -30}};
    const BezierCurve curve = curveThrough(p[0], p[1], p[2], p[3]);
    for (int step = 0; step <= 16; ++step) {
        // Sixteenths are exact in float, so the loop reaches exactly 0 and exactly 1 as well as
        // the points between.
        const float t = step / 16.0f;
        const Point3 expected = bernstein(p, t);
        const Point3 actual = curve.pointAt(t);
        EXPECT_NEAR(actual.x, expected.x, 1e-5) << "t = " << t;
        EXPECT_NEAR(actual.y, expected.y, 1e-5) << "t = " << t;
        EXPECT_NEAR(actual.z, expected.z, 1e-5) << "t = " << t;
    }
}

TEST(BezierCurve, EndsAtItsOuterControlPoints) {
    const BezierCurve curve =
        curveThrough({0.1f, -3.3f, 7.7f}, {4, 2, 0}, {8, -2, 0}, {12.3f, 0.7f, -1.9f});
    expectPoint(curve.pointAt(0), {0.1f, -3.3f, 7.7f});  // d is P0 itself
    // At t = 1 the value is a + b + c + d, whose terms cancel to P3 only up to rounding. That is
    // why this end needs a tolerance and the start does not.
    const Point3 end = curve.pointAt(1);
    EXPECT_NEAR(end.x, 12.3f, 1e-5);
    EXPECT_NEAR(end.y, 0.7f, 1e-5);
    EXPECT_NEAR(end.z, -1.9f, 1e-5);
}

TEST(BezierCurve, CoincidentControlPointsGiveThatPointEverywhere) {
    // These coordinates are exact in binary, so a, b and c cancel to exactly zero: for x, -3.25 +
    // 9.75 - 9.75 + 3.25 = 0. What remains is d, whatever t is, even 1.5.
    const Point3 p{3.25f, -1.5f, 8};
    const BezierCurve curve = curveThrough(p, p, p, p);
    for (float t : {0.0f, 0.125f, 0.5f, 0.9f, 1.0f, 1.5f})
        expectPoint(curve.pointAt(t), p);
}

TEST(BezierCurve, PointAtIsNotClamped) {
    // x(t) = 30 t: beyond the ends the curve goes on.
    const BezierCurve line = curveThrough({0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0});
    // The coefficients are a = 30 - 60 + 30 = 0, b = -60 + 60 = 0 and c = 30. Clamping t would
    // give 30 and 0 here instead.
    EXPECT_EQ(line.pointAt(2).x, 60);
    EXPECT_EQ(line.pointAt(-1).x, -30);
}

// Looks at the stored control points and the defined flag, not at the coefficients. Those are
// covered by the test that evaluates both halves.
void expectControlPoints(const BezierCurve& curve, const Point3 (&expected)[4]) {
    EXPECT_EQ(curve.isDefined, 1);
    expectVector(curve.geomX, {expected[0].x, expected[1].x, expected[2].x, expected[3].x});
    expectVector(curve.geomY, {expected[0].y, expected[1].y, expected[2].y, expected[3].y});
    expectVector(curve.geomZ, {expected[0].z, expected[1].z, expected[2].z, expected[3].z});
}

class CurveSplit : public ::testing::Test {
  protected:
    // Only z varies. Repeated midpoints of 0, 2, 3, 4 are 1, 2.5, 3.5, then 1.75, 3, then 2.375.
    // The left half takes the first value of each round, the right half the last, and both share
    // 2.375. All are exact in float.
    const BezierCurve curve = curveThrough({-7, 2, 0}, {-7, 2, 2}, {-7, 2, 3}, {-7, 2, 4});
    static constexpr Point3 kLeft[4] = {{-7, 2, 0}, {-7, 2, 1}, {-7, 2, 1.75f}, {-7, 2, 2.375f}};
    static constexpr Point3 kRight[4] = {{-7, 2, 2.375f}, {-7, 2, 3}, {-7, 2, 3.5f}, {-7, 2, 4}};
};

TEST_F(CurveSplit, DividesAtTheMiddle) {
    BezierCurve left, right;
    curve.split(left, right);
    expectControlPoints(left, kLeft);
    expectControlPoints(right, kRight);
}

TEST_F(CurveSplit, MayWriteTheLeftHalfOverItself) {
    BezierCurve a = curve, b;
    // The source is also an output here. If split stored the left half before it had finished
    // reading its own points, the right half would be computed from the wrong ones.
    a.split(a, b);
    expectControlPoints(a, kLeft);
    expectControlPoints(b, kRight);
}

TEST_F(CurveSplit, MayWriteTheRightHalfOverItself) {
    BezierCurve a, b = curve;
    // The same aliasing on the other output, which catches an order of writes that the left-hand
    // case would let through.
    b.split(a, b);
    expectControlPoints(a, kLeft);
    expectControlPoints(b, kRight);
}

TEST(BezierCurveSplit, HalvesTraceTheCurve) {
    const BezierCurve s = curveThrough({0, 0, 0}, {4, -20, 10}, {8, 10, 20}, {14, 0, 30});
    BezierCurve left, right;
    s.split(left, right);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const Point3 l = left.pointAt(t), r = right.pointAt(t);
        // Each half runs over its own 0 to 1, so t = 0.25 on the left is 0.125 on the whole curve,
        // and on the right it is 0.625.
        const Point3 sl = s.pointAt(t / 2), sr = s.pointAt(0.5f + t / 2);
        EXPECT_NEAR(l.x, sl.x, 1e-4);
        EXPECT_NEAR(l.y, sl.y, 1e-4);
        EXPECT_NEAR(l.z, sl.z, 1e-4);
        EXPECT_NEAR(r.x, sr.x, 1e-4);
        EXPECT_NEAR(r.y, sr.y, 1e-4);
        EXPECT_NEAR(r.z, sr.z, 1e-4);
    }
}

TEST_F(CurveSplit, KeepsTheOutputsOwnColours) {
    BezierCurve left, right;
    // The source curve keeps the default colour of 0.5 in each channel, so copying it to an output
    // would replace the 1 and 0 checked below.
    left.setColor(1, 0, 0, 1);
    right.setColor(0, 0, 1, 1);
    curve.split(left, right);
    EXPECT_EQ(left.color.r, 1);
    EXPECT_EQ(right.color.b, 1);
    EXPECT_EQ(right.color.r, 0);
}

TEST(BezierCurveSplit, OfAnUndefinedCurveLeavesBothOutputsUntouched) {
    const BezierCurve undefined;
    // One output starts defined and the other undefined, so the test shows that split neither
    // clears the flag nor sets it.
    BezierCurve left = curveThrough({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
    BezierCurve right;  // still undefined itself
    right.setColor(0.25f, 0.5f, 0.75f, 1);
    const BezierCurve leftBefore = left, rightBefore = right;

    undefined.split(left, right);

    EXPECT_EQ(left.isDefined, 1);
    expectSameCurve(left, leftBefore);
    EXPECT_EQ(right.isDefined, 0);
    expectVector(right.geomY, {0, 0, 0, 1});
    EXPECT_EQ(right.color.g, 0.5f);
    expectSameCurve(right, rightBefore);
}

}  // namespace
}  // namespace velmora
