#pragma once

#include <cstdint>

#include "geometry/point3.h"
#include "geometry/vector4.h"

namespace velmora {

// Converts the control values of one coordinate into power-basis coefficients.
inline constexpr Matrix4 BezierBasis{{
    -1, 3, -3, 1,  //
    3, -6, 3, 0,   //
    -3, 3, 0, 0,   //
    1, 0, 0, 0,    //
}};

// value(t) = a t^3 + b t^2 + c t + d
struct CubicCoefficients {
    float a = 0, b = 0, c = 0, d = 0;

    static CubicCoefficients fromVector(Vector4 v) { return {v.x, v.y, v.z, v.w}; }

    // One expression in double, rounded once when stored.
    float valueAt(double t, double t2, double t3) const {
        return static_cast<float>(a * t3 + b * t2 + c * t + d);
    }
};

struct CurveColor {
    float r, g, b, a;
};

// A cubic Bezier curve kept as its geometry matrix and, once defined, its power-basis
// coefficients, so that evaluation is three cubic polynomials. A plain record: copy it freely.
struct BezierCurve {
    std::int32_t isDefined = 0;  // only the value 1 counts as defined
    Vector4 geomX;               // x of P0..P3 in the x, y, z, w slots
    Vector4 geomY;
    Vector4 geomZ;
    CurveColor color{0.5f, 0.5f, 0.5f, 0.5f};  // carried, never read by the program
    CubicCoefficients coefX;                   // meaningful only while isDefined is 1
    CubicCoefficients coefY;
    CubicCoefficients coefZ;

    void setPoints(Point3 p0, Point3 p1, Point3 p2, Point3 p3);
    // Only x, y and z of each vector are used.
    void setVectors(Vector4 p0, Vector4 p1, Vector4 p2, Vector4 p3);

    // t is not clamped. The curve must be defined.
    Point3 pointAt(float t) const {
        const double t1 = t, t2 = t1 * t1, t3 = t2 * t1;
        return {coefX.valueAt(t1, t2, t3), coefY.valueAt(t1, t2, t3), coefZ.valueAt(t1, t2, t3)};
    }

    // Writes the halves divided at t = 0.5. Either output may be this curve itself; an undefined
    // curve leaves both untouched.
    void split(BezierCurve& left, BezierCurve& right) const;

    void setColor(float r, float g, float b, float a) { color = {r, g, b, a}; }
};

}  // namespace velmora
