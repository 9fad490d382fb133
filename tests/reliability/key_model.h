#pragma once

#include <string_view>

namespace velmora::testing {

// The keys that act, as the user's table lists them; the upper-case letters do nothing.
inline constexpr std::string_view kListedKeys = "adwserlpnmhj";
inline constexpr std::string_view kUpperCaseKeys = "ADWSERLPNMHJ";
inline constexpr unsigned char kEscape = 27;

// What the keys should do to the sampling counts and the lighting, worked out from the key table
// alone, so that the tests do not judge the program by its own code.
struct ExpectedViewer {
    static constexpr int kFloor = 2;
    static constexpr int kCap = 2048;

    int curves = 10;
    int evaluations = 10;
    bool lighting = false;

    // Returns whether the key leaves the patch stale, so that the next frame rebuilds it.
    bool press(unsigned char key) {
        switch (key) {
            case 'n':
                return step(curves, -1);
            case 'm':
                return step(curves, +1);
            case 'h':
                return step(evaluations, -1);
            case 'j':
                return step(evaluations, +1);
            case 'p':
                lighting = !lighting;
                return true;
            default:
                return false;
        }
    }

    long triangles() const { return 2L * (curves - 1) * (evaluations - 1); }

  private:
    // A step against the floor or the cap still rebuilds, with the count unchanged.
    static bool step(int& count, int delta) {
        count += delta;
        if (count < kFloor) count = kFloor;
        if (count > kCap) count = kCap;
        return true;
    }
};

}  // namespace velmora::testing
