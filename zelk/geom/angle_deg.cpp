/*
 * Implements AngleDeg's degree arithmetic: wrapping into [-180, 180], ordering on the circle
 * through precedes, which liesBetween builds on, and the sine and cosine range over an error arc,
 * found from the arc's two ends plus any extremum inside it.
 */
#include "zelk/geom/angle_deg.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "zelk/util/report.h"

namespace zelk {

double AngleDeg::wrapTo180(double deg) {
    // fmod keeps the sign of deg: 370 gives 10, and -540 gives -180, which the later steps leave
    // as it is.
    if (deg < -360.0 || deg > 360.0) {
        deg = std::fmod(deg, 360.0);
    }
    if (deg < -180.0) {
        deg += 360.0;
    }
    if (deg > 180.0) {
        deg -= 360.0;
    }
    return deg;
}

bool AngleDeg::precedes(const AngleDeg& other) const {
    const double d = other.M_degree - M_degree;
    // The d < -180 case covers the wrap: from 170 to -170, d = -340, so 170 precedes -170.
    return (0.0 <= d && d < 180.0) || d < -180.0;
}

bool AngleDeg::liesBetween(const AngleDeg& left, const AngleDeg& right) const {
    if (left.precedes(right)) {
        return left.precedes(*this) && precedes(right);
    }
    // Here left does not precede right, so the arc spans 180 degrees or more and crosses the wrap;
    // lying after left or before right is enough.
    return precedes(right) || left.precedes(*this);
}

AngleDeg AngleDeg::bisector(const AngleDeg& left, const AngleDeg& right) {
    // Example: for left 170 and right -170, the difference -340 wraps to 20, so half is 10 and mid
    // wraps to 180. Because d = -340 < -180, 180 is returned.
    const double half = wrapTo180(right.M_degree - left.M_degree) * 0.5;
    const double mid = wrapTo180(left.M_degree + half);
    const double d = right.M_degree - left.M_degree;
    // Unlike precedes, d == 0 counts as the full circle: the opposite angle.
    if ((0.0 < d && d < 180.0) || d < -180.0) {
        return AngleDeg(mid);
    }
    return AngleDeg(mid + 180.0);
}

namespace {

void minMaxOf(const std::vector<double>& values, double* min, double* max) {
    const auto mm = std::minmax_element(values.begin(), values.end());
    *min = *mm.first;
    *max = *mm.second;
}

}  // namespace

void AngleDeg::cosMinMax(double err, double* min, double* max) const {
    if (err < 0.0 || err > 180.0) {
        reportErr() << "AngleDeg::cosMinMax() invalid error range. " << err << std::endl;
        *min = -1.0;
        *max = 1.0;
        return;
    }
    // lo and hi are not wrapped: lo lies in [-360, 180] and hi in [-180, 360], so each extremum is
    // tested at both of its positions in that span.
    const double lo = M_degree - err;
    const double hi = M_degree + err;
    std::vector<double> candidates;
    candidates.reserve(4);
    // Cosine is -1 at ±180 and 1 at 0. Example: degree 170 with err 20 gives [150, 190], which
    // holds 180, so min is -1.
    if ((lo < -180.0 && -180.0 < hi) || (lo < 180.0 && 180.0 < hi)) {
        candidates.push_back(-1.0);
    }
    if (lo < 0.0 && 0.0 < hi) {
        candidates.push_back(1.0);
    }
    candidates.push_back(std::cos(lo * DEG_TO_RAD));
    candidates.push_back(std::cos(hi * DEG_TO_RAD));
    minMaxOf(candidates, min, max);
}

void AngleDeg::sinMinMax(double err, double* min, double* max) const {
    if (err < 0.0 || err > 180.0) {
        reportErr() << "AngleDeg::sinMinMax() invalid error range. " << err << std::endl;
        *min = -1.0;
        *max = 1.0;
        return;
    }
    const double lo = M_degree - err;
    const double hi = M_degree + err;
    std::vector<double> candidates;
    candidates.reserve(4);
    // Sine is -1 at -90 and 270 and 1 at 90 and -270. An extremum exactly at an end is already
    // covered by the end values below.
    if ((lo < -90.0 && -90.0 < hi) || (lo < 270.0 && 270.0 < hi)) {
        candidates.push_back(-1.0);
    }
    if ((lo < 90.0 && 90.0 < hi) || (lo < -270.0 && -270.0 < hi)) {
        candidates.push_back(1.0);
    }
    candidates.push_back(std::sin(lo * DEG_TO_RAD));
    candidates.push_back(std::sin(hi * DEG_TO_RAD));
    minMaxOf(candidates, min, max);
}

}  // namespace zelk
