// Small plane geometry for the practice server: a 2-D vector and angle helpers in degrees.
#ifndef ZELK_PRACTICE_GEOMETRY_H
#define ZELK_PRACTICE_GEOMETRY_H

#include <cmath>

namespace practice {

// DEG is degrees per radian: degrees divided by it give radians, radians multiplied by it give
// degrees.
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = 180.0 / PI;

// Wraps an angle in degrees into [-180, 180).
inline double normalizeDeg(double deg) {
    // NaN and infinities give 0 instead of spreading through later sums.
    if (!std::isfinite(deg)) {
        return 0.0;
    }
    // fmod keeps the sign of its first operand, so a negative rest is lifted by 360: -190 gives
    // -10, then 350, then 170; 180 gives 0 and so maps to -180.
    deg = std::fmod(deg + 180.0, 360.0);
    if (deg < 0.0) {
        deg += 360.0;
    }
    return deg - 180.0;
}

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    Vec2() = default;
    Vec2(double x_, double y_) : x(x_), y(y_) {}

    // The angle is in degrees, converted to radians for cos and sin.
    static Vec2 polar(double r, double deg) {
        return Vec2(r * std::cos(deg / DEG), r * std::sin(deg / DEG));
    }

    double length() const { return std::hypot(x, y); }
    double squaredLength() const { return x * x + y * y; }
    // The zero vector, with either sign of zero, gets direction 0.
    double dir() const { return (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x) * DEG; }
    double dist(const Vec2& o) const { return std::hypot(x - o.x, y - o.y); }
    double dist2(const Vec2& o) const { return (x - o.x) * (x - o.x) + (y - o.y) * (y - o.y); }

    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 operator*(double k) const { return Vec2(x * k, y * k); }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator*=(double k) {
        x *= k;
        y *= k;
        return *this;
    }
};

}  // namespace practice

#endif
