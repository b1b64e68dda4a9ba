// A vector of the pitch plane: positions and velocities in field units.
#ifndef ZELK_GEOM_PLANE_VECTOR_H
#define ZELK_GEOM_PLANE_VECTOR_H

#include <cmath>
#include <limits>

#include "zelk/geom/angle_deg.h"

namespace zelk {

/// Two doubles (x, y) in global field coordinates, exactly as the server
/// reports them. A coordinate equal to ERROR_VALUE marks an unknown position.
class PlaneVector {
  public:
    /// The largest finite double; marks a coordinate that is not known yet.
    static constexpr double ERROR_VALUE = std::numeric_limits<double>::max();
    /// (ERROR_VALUE, ERROR_VALUE); constant-initialised, usable before main.
    static const PlaneVector INVALID_VECTOR;

    double x;
    double y;

    constexpr PlaneVector(double x_ = 0.0, double y_ = 0.0) : x(x_), y(y_) {}

    /// (r cos a, r sin a).
    static PlaneVector polar(double r, const AngleDeg& a);

    /// False when either coordinate equals ERROR_VALUE.
    constexpr bool isValid() const { return x != ERROR_VALUE && y != ERROR_VALUE; }

    /// Inline: the analyzer takes it for every opponent and type of every step.
    double length() const { return std::sqrt(squaredLength()); }
    constexpr double squaredLength() const { return x * x + y * y; }
    double distanceTo(const PlaneVector& p) const;
    constexpr double squaredDistanceTo(const PlaneVector& p) const {
        return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
    }

    /// atan2(y, x) in degrees; the zero vector has direction 0.
    AngleDeg direction() const;
    /// The vector of the same length whose direction is direction() + a.
    PlaneVector rotatedBy(const AngleDeg& a) const;
    /// Scales to the given length keeping the direction; the zero vector stays zero.
    PlaneVector& setLength(double len);

    constexpr PlaneVector operator-() const { return PlaneVector(-x, -y); }
    constexpr PlaneVector operator+(const PlaneVector& o) const {
        return PlaneVector(x + o.x, y + o.y);
    }
    constexpr PlaneVector operator-(const PlaneVector& o) const {
        return PlaneVector(x - o.x, y - o.y);
    }
    constexpr PlaneVector operator*(double s) const { return PlaneVector(x * s, y * s); }
    constexpr PlaneVector operator/(double s) const { return PlaneVector(x / s, y / s); }
    PlaneVector& operator+=(const PlaneVector& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    PlaneVector& operator-=(const PlaneVector& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    PlaneVector& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const PlaneVector& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const PlaneVector& o) const { return !(*this == o); }
};

inline constexpr PlaneVector operator*(double s, const PlaneVector& v) { return v * s; }

inline constexpr PlaneVector PlaneVector::INVALID_VECTOR{PlaneVector::ERROR_VALUE,
                                                         PlaneVector::ERROR_VALUE};

}  // namespace zelk

#endif
