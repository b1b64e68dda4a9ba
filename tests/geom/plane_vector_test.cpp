/*
 * Checks the plane vector type: its invalid marker built from the largest finite double,
 * arithmetic and compound assignment, length and distance, direction as an angle, polar
 * construction, rotation and rescaling.
 */
#include "zelk/geom/plane_vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelk {
namespace {

TEST(PlaneVectorTest, InvalidVectorUsesLargestFiniteDouble) {
    // This value is the largest finite double; a vector counts as invalid once either coordinate
    // equals it, while the default zero vector is valid.
    EXPECT_EQ(PlaneVector::ERROR_VALUE, 1.7976931348623157e308);
    EXPECT_EQ(PlaneVector::INVALID_VECTOR.x, 1.7976931348623157e308);
    EXPECT_EQ(PlaneVector::INVALID_VECTOR.y, 1.7976931348623157e308);
    EXPECT_FALSE(PlaneVector::INVALID_VECTOR.isValid());
    EXPECT_FALSE(PlaneVector(1, PlaneVector::ERROR_VALUE).isValid());
    EXPECT_TRUE(PlaneVector().isValid());
}

TEST(PlaneVectorTest, ArithmeticPredictsAndDecays) {
    PlaneVector pos(1, 2);
    const PlaneVector vel(0.5, -1);
    EXPECT_EQ(pos + vel, PlaneVector(1.5, 1));
    EXPECT_EQ(pos - vel, PlaneVector(0.5, 3));
    EXPECT_EQ(vel * 0.4, PlaneVector(0.2, -0.4));
    // Trace: (1,2) + (0.5,-1) = (1.5,1), minus (0.5,0) = (1,1), times 2 = (2,2).
    pos += vel;
    pos -= PlaneVector(0.5, 0);
    pos *= 2;
    EXPECT_EQ(pos, PlaneVector(2, 2));
}

TEST(PlaneVectorTest, LengthsAndDistances) {
    const PlaneVector a(3, 4);
    EXPECT_DOUBLE_EQ(a.length(), 5);
    EXPECT_DOUBLE_EQ(a.squaredLength(), 25);
    // From (3,4) to (0,8) the differences are 3 and -4, so the distance is 5 and its square 25.
    EXPECT_DOUBLE_EQ(a.distanceTo(PlaneVector(0, 8)), 5);
    EXPECT_DOUBLE_EQ(a.squaredDistanceTo(PlaneVector(0, 8)), 25);
}

TEST(PlaneVectorTest, DirectionPolarAndRotation) {
    // The zero vector's direction is 0, and (-1,0) gives 180 rather than -180.
    EXPECT_DOUBLE_EQ(PlaneVector(0, 0).direction().degree(), 0);
    EXPECT_DOUBLE_EQ(PlaneVector(-1, 0).direction().degree(), 180);
    EXPECT_DOUBLE_EQ(PlaneVector(0, -2).direction().degree(), -90);
    EXPECT_DOUBLE_EQ(PlaneVector(1, 1).direction().degree(), 45);

    const PlaneVector p = PlaneVector::polar(2, AngleDeg(30));
    EXPECT_DOUBLE_EQ(p.x, 2 * std::cos(M_PI / 6));
    // 2 * sin 30 = 1.
    EXPECT_DOUBLE_EQ(p.y, 1);

    // A quarter turn counterclockwise takes (3,4) to (-4,3); a tolerance is used because cos 90 is
    // not exactly zero in radians.
    const PlaneVector r = PlaneVector(3, 4).rotatedBy(AngleDeg(90));
    EXPECT_NEAR(r.x, -4, 1e-12);
    EXPECT_NEAR(r.y, 3, 1e-12);
    EXPECT_NEAR(PlaneVector(3, 4).rotatedBy(AngleDeg(-53)).length(), 5, 1e-12);
}

TEST(PlaneVectorTest, SetLengthKeepsDirectionAndZeroStaysZero) {
    PlaneVector v(3, 4);
    // Length 5 scaled to 10 doubles both coordinates to (6,8); the zero vector has no direction,
    // so setLength leaves it zero.
    v.setLength(10);
    EXPECT_DOUBLE_EQ(v.x, 6);
    EXPECT_DOUBLE_EQ(v.y, 8);
    PlaneVector zero;
    zero.setLength(5);
    EXPECT_EQ(zero, PlaneVector(0, 0));
}

}  // namespace
}  // namespace zelk
