#pragma once

namespace velmora {

// A point of the scene in world units; a triangle is three of these in a row.
struct Point3 {
    float x, y, z;
};

inline bool operator==(Point3 a, Point3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(Point3 a, Point3 b) {
    return !(a == b);
}

}  // namespace velmora
