/*
 * Checks the degree-angle class against tables of inputs and expected results: wrapping into -180
 * to 180, conversion to radians, which of two angles comes first, whether an angle lies on an arc,
 * the middle of an arc, and the lowest and highest cosine and sine over an interval around an
 * angle. Every failure message prints the row's inputs, so one failing row can be found in a
 * table. The last test captures standard error to check the message for an interval half-width
 * outside 0 to 180 and the fallback to the full range -1 to 1.
 */
#include "zelk/geom/angle_deg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/output_capture.h"

namespace zelk {
namespace {

// Expected extremes are computed with the class's own degree-to-radian factor, so they agree with
// what the class computes to within the tolerance of EXPECT_DOUBLE_EQ.
double sinDeg(double d) { return std::sin(d * AngleDeg::DEG_TO_RAD); }
double cosDeg(double d) { return std::cos(d * AngleDeg::DEG_TO_RAD); }

TEST(AngleDegTest, WrapTo180KeepsBothEndsAndFoldsTheRest) {
    // Both 180 and -180 stay as given, so the range is closed at both ends; other values fold by
    // whole turns: 540 - 360 = 180, -540 + 360 = -180, and 1e6 = 2778 * 360 - 80 gives -80.
    const struct {
        double in, out;
    } cases[] = {{180, 180},   {-180, -180}, {181, -179},    {-181, 179},  {360, 0},
                 {-360, 0},    {361, 1},     {540, 180},     {-540, -180}, {0, 0},
                 {720.5, 0.5}, {-721, -1},   {179.5, 179.5}, {1e6, -80}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AngleDeg::wrapTo180(c.in), c.out) << "input: " << c.in;
        // The constructor applies the same wrapping, so degree() must give the same value as the
        // static helper.
        EXPECT_DOUBLE_EQ(AngleDeg(c.in).degree(), c.out) << "input: " << c.in;
    }
}

TEST(AngleDegTest, RadiansUseTheClassConstant) {
    EXPECT_DOUBLE_EQ(AngleDeg(90).inRadians(), M_PI / 2);
    EXPECT_DOUBLE_EQ(AngleDeg(-180).inRadians(), -M_PI);
}

// The rows fix the rule: 170 comes before -170 across the half turn, neither of 0 and 180 comes
// before the other, an angle comes before itself, 180 comes before -180 but -180 does not come
// before 180, and -90 comes before 89.9, which is 179.9 ahead.
TEST(AngleDegTest, Precedes) {
    const struct {
        double a, b;
        bool expected;
    } cases[] = {
        {10, 20, true},  {20, 10, false}, {170, -170, true},  {-170, 170, false}, {0, 180, false},
        {180, 0, false}, {45, 45, true},  {-180, 180, false}, {180, -180, true},  {-90, 89.9, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AngleDeg(c.a).precedes(AngleDeg(c.b)), c.expected)
            << "a: " << c.a << " b: " << c.b;
    }
}

// The arc runs from left through increasing angles to right, ends included: from 30 to -30 it
// passes 90 and 180 but not 0.
TEST(AngleDegTest, LiesBetweenIncludesEndsAndWrapsThroughHalfTurn) {
    const struct {
        double t, left, right;
        bool expected;
    } cases[] = {
        {0, -30, 30, true},    {-30, -30, 30, true},   {30, -30, 30, true},
        {90, -30, 30, false},  {180, 170, -170, true}, {-175, 170, -170, true},
        {0, 170, -170, false}, {0, 30, -30, false},    {180, 30, -30, true},
        {90, 30, -30, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AngleDeg(c.t).liesBetween(AngleDeg(c.left), AngleDeg(c.right)), c.expected)
            << "t: " << c.t << " left: " << c.left << " right: " << c.right;
    }
}

// The middle of the arc taken from left through increasing angles: 90 to 0 spans 270, whose middle
// is 90 + 135 = 225, that is -135; equal ends give a full turn, whose middle is opposite, so 45
// gives -135.
TEST(AngleDegTest, BisectorFollowsTheArcFromLeftToRight) {
    const struct {
        double left, right, expected;
    } cases[] = {
        {-30, 30, 0}, {30, -30, 180}, {170, -170, 180}, {45, 45, -135}, {0, 90, 45}, {90, 0, -135},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AngleDeg::bisector(AngleDeg(c.left), AngleDeg(c.right)).degree(),
                         c.expected)
            << "left: " << c.left << " right: " << c.right;
    }
}

// Centre c and half-width err of the interval [c - err, c + err], with the expected lowest and
// highest value over it.
struct MinMaxCase {
    double c, err, min, max;
};

TEST(AngleDegTest, CosMinMaxFindsExtremesPassedByTheInterval) {
    const MinMaxCase cases[] = {
        {0, 30, cosDeg(30), 1.0},
        {170, 20, -1.0, cosDeg(150)},
        {60, 0, cosDeg(60), cosDeg(60)},
        {90, 90, cosDeg(180), cosDeg(0)},  // ends touch -1 and 1 exactly
        {-170, 20, -1.0, cosDeg(-150)},
        {0, 180, -1.0, 1.0},
    };
    for (const auto& c : cases) {
        double mn = 0, mx = 0;
        AngleDeg(c.c).cosMinMax(c.err, &mn, &mx);
        EXPECT_DOUBLE_EQ(mn, c.min) << "c: " << c.c << " err: " << c.err;
        EXPECT_DOUBLE_EQ(mx, c.max) << "c: " << c.c << " err: " << c.err;
    }
}

// 60..100 passes 90, so the max is 1; -190..-150 passes neither 90 nor -90, so both extremes come
// from the ends; 60..280 passes both 90 and 270.
TEST(AngleDegTest, SinMinMaxFindsExtremesPassedByTheInterval) {
    const MinMaxCase cases[] = {
        {80, 20, sinDeg(60), 1.0},
        {-170, 20, sinDeg(-150), sinDeg(-190)},
        {-170, 110, -1.0, 1.0},
        {70, 20, sinDeg(50), sinDeg(90)},  // touching 90 exactly comes from sin(hi)
        {170, 110, -1.0, 1.0},             // hi = 280 passes 270
        {30, 0, sinDeg(30), sinDeg(30)},
    };
    for (const auto& c : cases) {
        double mn = 0, mx = 0;
        AngleDeg(c.c).sinMinMax(c.err, &mn, &mx);
        EXPECT_DOUBLE_EQ(mn, c.min) << "c: " << c.c << " err: " << c.err;
        EXPECT_DOUBLE_EQ(mx, c.max) << "c: " << c.c << " err: " << c.err;
    }
    // Confirms sin(-190) is about +0.17, so that row's maximum really is the low end of its
    // interval.
    EXPECT_NEAR(sinDeg(-190), 0.17, 0.01);
}

TEST(AngleDegTest, MinMaxRefuseOutOfRangeErrorWithMessage) {
    for (const double err : {181.0, -1.0}) {
        double mn = 0, mx = 0;
        test::OutputCapture capture(test::Captured::STDERR);
        AngleDeg(10).cosMinMax(err, &mn, &mx);
        std::ostringstream expected;
        expected << "AngleDeg::cosMinMax() invalid error range. " << err << "\n";
        EXPECT_EQ(capture.stderrText(), expected.str());
        EXPECT_EQ(mn, -1.0);
        EXPECT_EQ(mx, 1.0);

        mn = mx = 0;
        // Empties the capture so the next check sees only the sine message.
        capture.clear();
        AngleDeg(10).sinMinMax(err, &mn, &mx);
        expected.str("");
        expected << "AngleDeg::sinMinMax() invalid error range. " << err << "\n";
        EXPECT_EQ(capture.stderrText(), expected.str());
        EXPECT_EQ(mn, -1.0);
        EXPECT_EQ(mx, 1.0);
    }
}

}  // namespace
}  // namespace zelk
