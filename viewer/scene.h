#pragma once

#include <chrono>

#include "geometry/point3.h"

namespace velmora {

struct WindowSettings {
    int x, y, width, height;
    const char* title;
};
inline constexpr WindowSettings kWindow{100, 100, 400, 400, "Velmora - By Tarnwick"};

// The window's instance and class name, by which a desktop matches it to the menu entry, whose
// StartupWMClass is the class name.
struct WindowClassNames {
    const char* instance;
    const char* className;
};
inline constexpr WindowClassNames kWindowClass{"velmora", "Velmora"};

// Element 4 * row + column; rows at z = 0, 10, 20, 30, columns near x = 0, 4, 8, 12.
inline constexpr Point3 defaultGrid[16] = {
    {0, 0, 0},  {4, 2, 0},     {8, -2, 0},  {12, 0, 0},   //
    {0, 0, 10}, {4, -20, 10},  {8, 10, 10}, {14, 0, 10},  //
    {0, 0, 20}, {-1, -13, 20}, {8, -2, 20}, {12, 0, 20},  //
    {0, 0, 30}, {4, 2, 30},    {8, -2, 30}, {12, 0, 30},  //
};

struct Rgba {
    float r, g, b, a;
};
inline constexpr Rgba kClearColor{0, 0, 0, 0.5f};
inline constexpr Rgba kPatchColor{0, 1, 0, 1};
inline constexpr float kLineWidth = 1.0f;  // of the wireframe

struct LightSettings {
    float globalAmbient[4];
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float position[4];  // w = 1: positional, fixed at the world origin
};
inline constexpr LightSettings kLight{
    {0, 0, 0, 0.5f}, {0.4f, 0.4f, 0.4f, 0.5f}, {0.3f, 1.0f, 0.3f, 0.5f}, {0.3f, 0.8f, 0.3f, 0.5f},
    {0, 0, 0, 1},
};

struct CameraSettings {
    double fieldOfViewY, aspect, nearPlane, farPlane;
    double eye[3], target[3], up[3];
};
// The aspect stays 1 whatever the window's shape, so a wide window stretches the picture.
inline constexpr CameraSettings kCamera{60.0,         1.0,         0.1,      200.0,
                                        {0, -10, 50}, {0, -10, 0}, {0, 1, 0}};

struct SpinSettings {
    float degreesPerFrame;
    float axis[3];  // passed to the rotation as it is, unnormalised
};
inline constexpr SpinSettings kSpin{0.5f, {1.0f, 0.8f, 0.2f}};

struct FrameLoopSettings {
    std::chrono::microseconds framePeriod;
    // How often a hidden window is checked for still being there.
    std::chrono::milliseconds hiddenWindowCheck;
};
// About 60 frames a second, a common display's refresh, where the swap does not wait for it.
inline constexpr FrameLoopSettings kFrameLoop{std::chrono::microseconds(16667),
                                              std::chrono::milliseconds(250)};

}  // namespace velmora
