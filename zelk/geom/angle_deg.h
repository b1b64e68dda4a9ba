// An angle in degrees, always normalised to [-180, 180].
#ifndef ZELK_GEOM_ANGLE_DEG_H
#define ZELK_GEOM_ANGLE_DEG_H

namespace zelk {

/// A direction in the server's global frame, held in degrees. Every value set
/// passes through wrapTo180, so degree() lies in [-180, 180] (both ends kept).
class AngleDeg {
  public:
    static constexpr double DEG_TO_RAD = 0.017453292519943295;  ///< pi / 180
    static constexpr double RAD_TO_DEG = 57.29577951308232;     ///< 180 / pi

    AngleDeg(double deg = 0.0) : M_degree(wrapTo180(deg)) {}  // NOLINT: implicit on purpose

    double degree() const { return M_degree; }
    double inRadians() const { return M_degree * DEG_TO_RAD; }

    /// Maps deg into [-180, 180]: a truncating remainder by 360 when |deg| > 360,
    /// then one step of +-360. 180 and -180 are left as they are; 540 gives 180.
    static double wrapTo180(double deg);

    /// True iff d = other - this (stored degrees) satisfies 0 <= d < 180 or d < -180.
    bool precedes(const AngleDeg& other) const;

    /// True iff this lies on the arc running from left to right in the
    /// direction of increasing angle, both ends included.
    bool liesBetween(const AngleDeg& left, const AngleDeg& right) const;

    /// The direction halfway along the arc from left to right (increasing angle).
    /// The bisector of an angle with itself is the opposite angle.
    static AngleDeg bisector(const AngleDeg& left, const AngleDeg& right);

    /// Smallest and largest sine over [this - err, this + err]. err outside
    /// [0, 180] reports on reportErr() and gives [-1, 1].
    void sinMinMax(double err, double* min, double* max) const;
    /// Smallest and largest cosine, like sinMinMax.
    void cosMinMax(double err, double* min, double* max) const;

    AngleDeg operator-() const { return AngleDeg(-M_degree); }
    AngleDeg operator+(const AngleDeg& o) const { return AngleDeg(M_degree + o.M_degree); }
    AngleDeg operator-(const AngleDeg& o) const { return AngleDeg(M_degree - o.M_degree); }
    AngleDeg& operator+=(const AngleDeg& o) {
        M_degree = wrapTo180(M_degree + o.M_degree);
        return *this;
    }
    AngleDeg& operator-=(const AngleDeg& o) {
        M_degree = wrapTo180(M_degree - o.M_degree);
        return *this;
    }

  private:
    double M_degree;
};

}  // namespace zelk

#endif
