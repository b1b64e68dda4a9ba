/*
 * Implements the PlaneVector members that need trigonometry or a square root; directions go
 * through AngleDeg, so they come back wrapped into [-180, 180].
 */
#include "zelk/geom/plane_vector.h"

#include <cmath>

namespace zelk {

PlaneVector PlaneVector::polar(double r, const AngleDeg& a) {
    const double rad = a.inRadians();
    return PlaneVector(r * std::cos(rad), r * std::sin(rad));
}

double PlaneVector::distanceTo(const PlaneVector& p) const {
    return std::sqrt(squaredDistanceTo(p));
}

AngleDeg PlaneVector::direction() const {
    // Signed zeros would let atan2 give 180, for example for (-0, 0), so the zero vector is fixed
    // to 0 here.
    if (x == 0.0 && y == 0.0) {
        return AngleDeg(0.0);
    }
    return AngleDeg(std::atan2(y, x) * AngleDeg::RAD_TO_DEG);
}

PlaneVector PlaneVector::rotatedBy(const AngleDeg& a) const {
    const double c = std::cos(a.inRadians());
    const double s = std::sin(a.inRadians());
    return PlaneVector(c * x - s * y, s * x + c * y);
}

PlaneVector& PlaneVector::setLength(double len) {
    const double cur = length();
    // A zero vector has no direction to keep, so it is left as it is rather than divided by zero.
    if (cur > 0.0) {
        const double k = len / cur;
        x *= k;
        y *= k;
    }
    return *this;
}

}  // namespace zelk
