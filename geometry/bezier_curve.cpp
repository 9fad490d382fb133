/*
 * Turns four control points into cubic coefficients for each coordinate, and halves a curve by
 * repeated midpoints. Both setPoints and split write through setVectors, which keeps the control
 * values and the coefficients in step.
 */
#include "geometry/bezier_curve.h"

namespace velmora {

void BezierCurve::setPoints(Point3 p0, Point3 p1, Point3 p2, Point3 p3) {
    setVectors(Vector4::fromPoint(p0), Vector4::fromPoint(p1), Vector4::fromPoint(p2),
               Vector4::fromPoint(p3));
}

void BezierCurve::setVectors(Vector4 p0, Vector4 p1, Vector4 p2, Vector4 p3) {
    isDefined = 1;
    geomX = {p0.x, p1.x, p2.x, p3.x};
    geomY = {p0.y, p1.y, p2.y, p3.y};
    geomZ = {p0.z, p1.z, p2.z, p3.z};
    // Control values 0, 1, 2, 3 give a = 0, b = 0, c = 3, d = 0, which is 3t.
    coefX = CubicCoefficients::fromVector(geomX.transform(BezierBasis));
    coefY = CubicCoefficients::fromVector(geomY.transform(BezierBasis));
    coefZ = CubicCoefficients::fromVector(geomZ.transform(BezierBasis));
}

namespace {

Vector4 midpoint(Vector4 p, Vector4 q) {
    // Widening a first makes the sum double, so large floats cannot overflow it.
    auto mid = [](float a, float b) { return static_cast<float>((double{a} + b) * 0.5); };
    return {mid(p.x, q.x), mid(p.y, q.y), mid(p.z, q.z), 1};
}

}  // namespace

void BezierCurve::split(BezierCurve& left, BezierCurve& right) const {
    if (isDefined != 1) return;

    // Everything is read before either output is written, so an output may alias this curve.
    const Vector4 p0{geomX.x, geomY.x, geomZ.x, 1};
    const Vector4 p1{geomX.y, geomY.y, geomZ.y, 1};
    const Vector4 p2{geomX.z, geomY.z, geomZ.z, 1};
    const Vector4 p3{geomX.w, geomY.w, geomZ.w, 1};
    // De Casteljau's steps at t = 0.5: values 0, 0, 1, 1 give 0, 0.5, 1, then 0.25, 0.75, then
    // 0.5.
    const Vector4 p01 = midpoint(p0, p1), p12 = midpoint(p1, p2), p23 = midpoint(p2, p3);
    const Vector4 p012 = midpoint(p01, p12), p123 = midpoint(p12, p23);
    const Vector4 half = midpoint(p012, p123);

    // Both halves hold the same middle point, so they meet exactly and keep the direction of t.
    left.setVectors(p0, p01, p012, half);
    right.setVectors(half, p123, p23, p3);
}

}  // namespace velmora
