/*
 * Tests PlayerType, one heterogeneous player type, and PlayerTypeSet, the single shared store of
 * the types the server sends. A PlayerType comes from a named or positional message, from explicit
 * values, from the server parameters alone or from a fixed-point binary record. Fields a message
 * leaves out take the server's defaults, and every constructor then derives the kickable area, the
 * reachable top speed, the dashes needed to reach it and a table of cumulative dash distances. The
 * stamina, kick and acceleration helpers are checked against worked numbers. The set keeps one
 * type per id, reports gaps against the count it was told and picks the fastest type once it is
 * complete.
 */
#include "zelk/common/player_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "param_message_helpers.h"
#include "support/files.h"
#include "support/output_capture.h"
#include "support/parameters.h"
#include "zelk/common/internal/singleton_reset.h"
#include "zelk/common/player_param.h"
#include "zelk/common/server_param.h"
#include "zelk/param/param_map.h"

namespace zelk {
namespace {

using test::setPlayerTypes;
using test::setServerParam;

// sp() and set() return the shared ServerParam and PlayerTypeSet, so a value set in one step stays
// for the rest of the test.
class PlayerTypeTest : public test::DefaultParametersTest {
  protected:
    static ServerParam& sp() { return ServerParam::instance(); }
    static PlayerTypeSet& set() { return PlayerTypeSet::instance(); }

    // Loads the recorded version 19 server and player parameters, throwing away anything written
    // to stderr. Tests that read the recorded type lines call this first, because unread fields,
    // derived values and the accepted count of 18 types all come from these parameters.
    static void loadRecordedParams() {
        test::OutputCapture capture(test::Captured::STDERR);
        sp().parse(test::readDataMessage("server_param_v19.txt"), 19.0);
        PlayerParam::instance().parse(test::readDataMessage("player_param_v19.txt"), 19.0);
    }

    // The default type's parameters with another top speed, decay and dash
    // power rate.
    static PlayerType makeType(int id, double speed_max, double decay, double dash_power_rate) {
        // After id, top speed and decay, the arguments keep the default type: stamina_inc_max 45,
        // inertia moment 5, player size 0.3, kickable margin 0.7, kick_rand and extra_stamina 0,
        // and effort from 1 down to 0.6.
        return PlayerType(sp(), id, speed_max, 45.0, decay, 5.0, dash_power_rate, 0.3, 0.7, 0.0,
                          0.0, 1.0, 0.6);
    }

    // Builds a type from a message at the given version and returns, through report, whatever the
    // constructor wrote to stderr, so a test can check the report as well as the fields.
    static PlayerType readType(const std::string& msg, double version, std::string* report) {
        test::OutputCapture capture(test::Captured::STDERR);
        PlayerType t(sp(), msg, version);
        *report = capture.stderrText();
        return t;
    }
};

// A named message with all eleven values gives exactly those values. kickable_area is player_size
// plus kickable_margin plus the server's ball_size. The dash distance table is not empty, holds at
// most DASH_DISTANCE_TABLE_SIZE entries and rises strictly, since every dash here adds a positive
// speed.
TEST_F(PlayerTypeTest, NamedMessageGivesExactlyItsValues) {
    std::string report;
    const PlayerType t = readType(
        "(player_type (id 0)(player_speed_max 1.2)(stamina_inc_max 45)(player_decay 0.4)"
        "(inertia_moment 5)(dash_power_rate 0.006)(player_size 0.3)(kickable_margin 0.7)"
        "(kick_rand 0)(extra_stamina 0)(effort_max 1)(effort_min 0.6))",
        9.4, &report);
    EXPECT_EQ(report, "");
    EXPECT_EQ(t.id(), 0);
    EXPECT_DOUBLE_EQ(t.player_speed_max(), 1.2);
    EXPECT_DOUBLE_EQ(t.stamina_inc_max(), 45.0);
    EXPECT_DOUBLE_EQ(t.player_decay(), 0.4);
    EXPECT_DOUBLE_EQ(t.inertia_moment(), 5.0);
    EXPECT_DOUBLE_EQ(t.dash_power_rate(), 0.006);
    EXPECT_DOUBLE_EQ(t.player_size(), 0.3);
    EXPECT_DOUBLE_EQ(t.kickable_margin(), 0.7);
    EXPECT_DOUBLE_EQ(t.kick_rand(), 0.0);
    EXPECT_DOUBLE_EQ(t.extra_stamina(), 0.0);
    EXPECT_DOUBLE_EQ(t.effort_max(), 1.0);
    EXPECT_DOUBLE_EQ(t.effort_min(), 0.6);
    EXPECT_DOUBLE_EQ(t.kickable_area(), 1.0 + sp().ball_size());
    ASSERT_FALSE(t.dash_distances().empty());
    EXPECT_LE(t.dash_distances().size(), PlayerType::DASH_DISTANCE_TABLE_SIZE);
    for (std::size_t i = 1; i < t.dash_distances().size(); ++i) {
        EXPECT_GT(t.dash_distances()[i], t.dash_distances()[i - 1]) << i;
    }
}

// One row of the reading table: the message, the id and three fields expected after reading it,
// and the exact stderr text.
struct ReadCase {
    std::string message;
    int id;
    double player_speed_max;  // 1.2 and 45 are the defaults of unread fields
    double stamina_inc_max;
    double player_decay;
    std::string report;
};

// Named-message edge cases at version 8. The first pair gives the id whatever its name, read as a
// word of up to 31 characters. A 32-character word, an id that is negative, too large or not a
// number, a wrong head word or a missing parenthesis stops the reading with an id read error,
// leaving id -1 and every field at its default. After the id, an unknown or over-long name stops
// the reading and reports the text after that pair. A malformed value reports from the failing
// pair on, and an unclosed last pair is not applied. Free whitespace and exponent notation are
// both read.
TEST_F(PlayerTypeTest, NamedMessageReadingCases) {
    const std::string long_name(40, 'x');
    // 31 and 32 characters fall on either side of the longest word the id reader accepts.
    const std::string word31(31, 'a');
    const std::string word32(32, 'a');
    const ReadCase cases[] = {
        // The word before the id is not checked.
        {"(player_type (num 4)(player_speed_max 1.1))", 4, 1.1, 45, 0.4, ""},
        {"(player_type (" + word31 + " 5))", 5, 1.2, 45, 0.4, ""},
        {"  ( player_type  ( id  3 )  ( player_speed_max  1.1 )\n( stamina_inc_max\t40 ) )", 3, 1.1,
         40, 0.4, ""},
        // Ends right after the last pair; a name given twice keeps the last value.
        {"(player_type (id 3)(player_speed_max 1.1)(player_speed_max 1.0)", 3, 1.0, 45, 0.4, ""},
        {"(player_type (id 3)(player_decay 5e-1))", 3, 1.2, 45, 0.5, ""},
        // The id pair cannot be read: nothing is read.
        {"(player_type (id -2)(player_speed_max 1.1))", -1, 1.2, 45, 0.4,
         "PlayerType id read error. (player_type (id -2)(player_speed_max 1.1))\n"},
        {"(player_types (id 3)(player_speed_max 1.1))", -1, 1.2, 45, 0.4,
         "PlayerType id read error. (player_types (id 3)(player_speed_max 1.1))\n"},
        {"(player_type (id x)(player_speed_max 1.1))", -1, 1.2, 45, 0.4,
         "PlayerType id read error. (player_type (id x)(player_speed_max 1.1))\n"},
        {"(player_type (id 99999999999)(player_speed_max 1.1))", -1, 1.2, 45, 0.4,
         "PlayerType id read error. (player_type (id 99999999999)(player_speed_max 1.1))\n"},
        {"(player_type (id 3(player_speed_max 1.1))", -1, 1.2, 45, 0.4,
         "PlayerType id read error. (player_type (id 3(player_speed_max 1.1))\n"},
        {"(player_type (" + word32 + " 5))", -1, 1.2, 45, 0.4,
         "PlayerType id read error. (player_type (" + word32 + " 5))\n"},
        {"(player_type (id", -1, 1.2, 45, 0.4, "PlayerType id read error. (player_type (id\n"},
        {"", -1, 1.2, 45, 0.4, "PlayerType id read error. \n"},
        // Unknown name: the pairs before it stay, nothing after it is read.
        {"(player_type (id 3)(player_speed_max 1.1)(stamina_inc_max 40)(bogus 1)"
         "(player_decay 0.5))",
         3, 1.1, 40, 0.4, "player_type: param name error (player_decay 0.5))\n"},
        // A name too long for the name buffer is a name error.
        {"(player_type (id 3)(player_speed_max 1.1)(" + long_name + " 2)(stamina_inc_max 40))", 3,
         1.1, 45, 0.4, "player_type: param name error (stamina_inc_max 40))\n"},
        // Malformed pairs: reported from the failing pair on.
        {"(player_type (id 3)(player_speed_max 1.1)(stamina_inc_max abc)(player_decay 0.5))", 3,
         1.1, 45, 0.4,
         "PlayerType parameter read error: (stamina_inc_max abc)(player_decay 0.5))\n"},
        {"(player_type (id 3)(player_speed_max 1.1)(stamina_inc_max", 3, 1.1, 45, 0.4,
         "PlayerType parameter read error: (stamina_inc_max\n"},
        {"(player_type (id 3)(player_speed_max 1.1", 3, 1.2, 45, 0.4,
         "PlayerType parameter read error: (player_speed_max 1.1\n"},
        {"(player_type (id 3) player_speed_max 1.1)", 3, 1.2, 45, 0.4,
         "PlayerType parameter read error: player_speed_max 1.1)\n"},
    };
    for (const ReadCase& c : cases) {
        std::string report;
        const PlayerType t = readType(c.message, 8.0, &report);
        EXPECT_EQ(report, c.report) << "message: " << c.message;
        EXPECT_EQ(t.id(), c.id) << "message: " << c.message;
        EXPECT_DOUBLE_EQ(t.player_speed_max(), c.player_speed_max) << "message: " << c.message;
        EXPECT_DOUBLE_EQ(t.stamina_inc_max(), c.stamina_inc_max) << "message: " << c.message;
        EXPECT_DOUBLE_EQ(t.player_decay(), c.player_decay) << "message: " << c.message;
        // Derived values are computed whatever happened.
        EXPECT_DOUBLE_EQ(t.kickable_area(), t.player_size() + t.kickable_margin() + 0.085);
        EXPECT_FALSE(t.dash_distances().empty());
    }
}

// Fields a named message leaves out come from the server parameters, not from constants. After
// setting the server's player_speed_max to 1.05, effort_init to 0.9 and kick_rand to 0.1, the
// unread speed is 1.05, effort_max takes effort_init's 0.9 and kick_rand is 0.1, while
// extra_stamina stays 0.
TEST_F(PlayerTypeTest, UnreadFieldsHoldTheDefaultTypeOfTheServerParameters) {
    setServerParam("player_speed_max", "1.05");
    setServerParam("effort_init", "0.9");
    setServerParam("kick_rand", "0.1");
    std::string report;
    const PlayerType t = readType("(player_type (id 2)(player_decay 0.5))", 8.0, &report);
    EXPECT_EQ(report, "");
    EXPECT_DOUBLE_EQ(t.player_speed_max(), 1.05);
    EXPECT_DOUBLE_EQ(t.effort_max(), 0.9);
    EXPECT_DOUBLE_EQ(t.kick_rand(), 0.1);
    EXPECT_DOUBLE_EQ(t.extra_stamina(), 0.0);
    EXPECT_DOUBLE_EQ(t.player_decay(), 0.5);
}

// Messages of protocols below 19 (and the explicit values and the binary
// record) do not carry the later fields: every constructor gives them the
// server's defaults.
TEST_F(PlayerTypeTest, LaterFieldsHoldTheServersDefaultsWhenNotCarried) {
    // The changed server values show that these fields follow ServerParam. The fields set to
    // constants are checked too, so all four constructors must give the same result.
    setServerParam("kick_power_rate", "0.03");
    setServerParam("foul_detect_probability", "0.7");
    setServerParam("dist_noise_rate", "0.02");
    setServerParam("land_focus_dist_noise_rate", "0.003");
    std::string report;
    const PlayerType named = readType("(player_type (id 2)(player_decay 0.5))", 14.0, &report);
    const PlayerType positional = readType("(player_type 2 1.1)", 7.0, &report);
    const PlayerType explicit_values = makeType(2, 1.1, 0.5, 0.006);
    const PlayerType from_record(explicit_values.toBinaryRecord());
    // Named at version 14, positional at 7, explicit values, and decoded from the explicit type's
    // binary record.
    for (const PlayerType* t : {&named, &positional, &explicit_values, &from_record}) {
        EXPECT_DOUBLE_EQ(t->kick_power_rate(), 0.03);
        EXPECT_DOUBLE_EQ(t->foul_detect_probability(), 0.7);
        EXPECT_DOUBLE_EQ(t->catchable_area_l_stretch(), 1.0);
        EXPECT_DOUBLE_EQ(t->unum_far_length(), 20.0);
        EXPECT_DOUBLE_EQ(t->unum_too_far_length(), 40.0);
        EXPECT_DOUBLE_EQ(t->ball_vel_too_far_length(), 40.0);
        EXPECT_DOUBLE_EQ(t->flag_chg_far_length(), 20.0);
        // sqrt(105^2 + 68^2)
        EXPECT_DOUBLE_EQ(t->team_too_far_length(), 125.0959631642844);
        EXPECT_DOUBLE_EQ(t->flag_max_observation_length(), 125.0959631642844);
        EXPECT_DOUBLE_EQ(t->dist_noise_rate(), 0.02);
        EXPECT_DOUBLE_EQ(t->focus_dist_noise_rate(), 0.0125);
        EXPECT_DOUBLE_EQ(t->land_dist_noise_rate(), 0.00125);
        EXPECT_DOUBLE_EQ(t->land_focus_dist_noise_rate(), 0.003);
    }
}

// Below version 8 the message is a list of twelve values: the id, then the eleven parameters in
// the order of the named form. A value that cannot be read stops the reading without a report. In
// the cut message the 40 before x applies, while decay and inertia keep 0.4 and 5. A non-numeric
// id leaves id -1 and the speed at its default of 1.2.
TEST_F(PlayerTypeTest, PositionalMessageBelowVersion8) {
    std::string report;
    const PlayerType t =
        readType("(player_type 3 1.1 40 0.45 6 0.006 0.3 0.75 0.1 50 0.9 0.55)", 7.0, &report);
    EXPECT_EQ(report, "");
    EXPECT_EQ(t.id(), 3);
    EXPECT_DOUBLE_EQ(t.player_speed_max(), 1.1);
    EXPECT_DOUBLE_EQ(t.stamina_inc_max(), 40.0);
    EXPECT_DOUBLE_EQ(t.player_decay(), 0.45);
    EXPECT_DOUBLE_EQ(t.inertia_moment(), 6.0);
    EXPECT_DOUBLE_EQ(t.kickable_margin(), 0.75);
    EXPECT_DOUBLE_EQ(t.extra_stamina(), 50.0);
    EXPECT_DOUBLE_EQ(t.effort_max(), 0.9);
    EXPECT_DOUBLE_EQ(t.effort_min(), 0.55);

    const PlayerType cut = readType("(player_type 3 1.1 40 x 6", 7.0, &report);
    EXPECT_EQ(report, "");
    EXPECT_DOUBLE_EQ(cut.stamina_inc_max(), 40.0);
    EXPECT_DOUBLE_EQ(cut.player_decay(), 0.4);
    EXPECT_DOUBLE_EQ(cut.inertia_moment(), 5.0);

    const PlayerType no_id = readType("(player_type x 1.1", 7.0, &report);
    EXPECT_EQ(report, "");
    EXPECT_EQ(no_id.id(), -1);
    EXPECT_DOUBLE_EQ(no_id.player_speed_max(), 1.2);
}

// Real messages of a recent server carry 29 named values: each is read into
// its field, without a report.
TEST_F(PlayerTypeTest, RecordedMessagesAreReadWhole) {
    // The recorded player parameters set the count to 18, which the set needs in order to accept
    // every line below.
    loadRecordedParams();
    const std::vector<std::string> lines = test::readDataLines("player_types_v19.txt");
    // There is one type per line, and each line has 30 pairs: the id followed by 29 fields.
    ASSERT_EQ(lines.size(), 18u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& msg = lines[i];
        const auto pairs = test::splitPairs(msg);
        ASSERT_EQ(pairs.size(), 30u);

        std::string report;
        const PlayerType t = readType(msg, 19.0, &report);
        EXPECT_EQ(report, "") << i;
        EXPECT_EQ(t.id(), static_cast<int>(i));
        // Pairs 1 to 29 of each line in message order, each matched with the accessor of the same
        // name; pair 0 is the id.
        const std::pair<const char*, double> fields[] = {
            {"player_speed_max", t.player_speed_max()},
            {"stamina_inc_max", t.stamina_inc_max()},
            {"player_decay", t.player_decay()},
            {"inertia_moment", t.inertia_moment()},
            {"dash_power_rate", t.dash_power_rate()},
            {"player_size", t.player_size()},
            {"kickable_margin", t.kickable_margin()},
            {"kick_rand", t.kick_rand()},
            {"extra_stamina", t.extra_stamina()},
            {"effort_max", t.effort_max()},
            {"effort_min", t.effort_min()},
            {"kick_power_rate", t.kick_power_rate()},
            {"foul_detect_probability", t.foul_detect_probability()},
            {"catchable_area_l_stretch", t.catchable_area_l_stretch()},
            {"unum_far_length", t.unum_far_length()},
            {"unum_too_far_length", t.unum_too_far_length()},
            {"team_far_length", t.team_far_length()},
            {"team_too_far_length", t.team_too_far_length()},
            {"player_max_observation_length", t.player_max_observation_length()},
            {"ball_vel_far_length", t.ball_vel_far_length()},
            {"ball_vel_too_far_length", t.ball_vel_too_far_length()},
            {"ball_max_observation_length", t.ball_max_observation_length()},
            {"flag_chg_far_length", t.flag_chg_far_length()},
            {"flag_chg_too_far_length", t.flag_chg_too_far_length()},
            {"flag_max_observation_length", t.flag_max_observation_length()},
            {"dist_noise_rate", t.dist_noise_rate()},
            {"focus_dist_noise_rate", t.focus_dist_noise_rate()},
            {"land_dist_noise_rate", t.land_dist_noise_rate()},
            {"land_focus_dist_noise_rate", t.land_focus_dist_noise_rate()},
        };
        // The names must line up in order and each value must equal the message text read by stod,
        // so a value read into the wrong field fails here.
        for (std::size_t k = 0; k < std::size(fields); ++k) {
            EXPECT_EQ(pairs[k + 1].first, fields[k].first);
            EXPECT_DOUBLE_EQ(fields[k].second, std::stod(pairs[k + 1].second))
                << "type " << i << " " << fields[k].first;
        }
        // Inserting ids 0 to 17 in order fills the set, and iteration then yields the ids in
        // ascending order.
        EXPECT_TRUE(set().insert(t)) << i;
    }
    EXPECT_EQ(set().size(), 18u);
    int expected_id = 0;
    for (const auto& entry : set()) {
        EXPECT_EQ(entry.first, expected_id++);
    }
    // Every recorded type has player_speed_max 1.05, more than 0.01 below the
    // constant record's 1.2: the fastest type stays that record.
    EXPECT_EQ(set().get(-1)->id(), -1);
}

// Closed form of the dash simulation when neither the top speed nor the
// stamina interferes: speed after k dashes r (1 - d^k) with r = a / (1 - d).
std::vector<double> geometricDistances(double accel, double decay, int count) {
    std::vector<double> out;
    const double top = accel / (1.0 - decay);
    double distance = 0.0;
    for (int k = 1; k <= count; ++k) {
        // Without any cap this sum matches only tables where the speed never reaches
        // player_speed_max and the stamina never runs short.
        distance += top * (1.0 - std::pow(decay, k));
        out.push_back(distance);
    }
    return out;
}

TEST_F(PlayerTypeTest, DerivedValuesOfRecordedDefaultAndHeterogeneousTypes) {
    loadRecordedParams();  // maxpower 100, stamina_max 8000, ball_size 0.085
    const std::vector<std::string> lines = test::readDataLines("player_types_v19.txt");
    ASSERT_GE(lines.size(), 2u);
    std::string report;

    // Type 0: a = 100 * 0.006 * 1 = 0.6, top = 0.6 / 0.6 = 1.0 (< 1.05).
    // Distances 0.6, 0.6 + 0.84 = 1.44, 1.44 + 0.936 = 2.376; after 50:
    // 50 - 0.4 (1 - 0.4^50) / 0.6 = 49.3333. Within 0.01 of 1.0 when
    // 0.4^n <= 0.01: n >= 5.03, so 6 dashes. Stamina falls 55 a dash: never
    // below the thresholds in 50 dashes from 8000.
    const PlayerType t0 = readType(lines[0], 19.0, &report);
    // 1.085 = player size 0.3 + kickable margin 0.7 + ball size 0.085.
    EXPECT_DOUBLE_EQ(t0.kickable_area(), 1.085);
    EXPECT_DOUBLE_EQ(t0.reachable_speed_max(), 1.0);
    // The reachable top speed of 1.0 is below player_speed_max 1.05, so the reachable speed, not
    // the maximum, sets the dash count of 6.
    EXPECT_DOUBLE_EQ(t0.reachable_speed_max_squared(), 1.0);
    EXPECT_DOUBLE_EQ(t0.player_speed_max_squared(), 1.05 * 1.05);
    EXPECT_EQ(t0.cycles_to_top_speed(), 6);
    ASSERT_EQ(t0.dash_distances().size(), 50u);
    EXPECT_NEAR(t0.dash_distances()[0], 0.6, 1e-12);
    EXPECT_NEAR(t0.dash_distances()[1], 1.44, 1e-12);
    EXPECT_NEAR(t0.dash_distances()[2], 2.376, 1e-12);
    EXPECT_NEAR(t0.dash_distances()[49], 49.333333, 1e-6);

    // Type 1: a = 100 * 0.00540725 * 0.881735 = 0.476776, d = 0.370145,
    // top = 0.476776 / 0.629855 = 0.756962. Distances 0.476776,
    // 0.476776 + 0.476776 * 1.370145 = 1.130029; after 50: 37.403247.
    // 0.370145^n <= 0.01 / 0.756962: n >= 4.35, so 5 dashes.
    const PlayerType t1 = readType(lines[1], 19.0, &report);
    EXPECT_EQ(t1.id(), 1);
    EXPECT_NEAR(t1.kickable_area(), 0.3 + 0.689085 + 0.085, 1e-12);
    EXPECT_NEAR(t1.reachable_speed_max(), 0.7569618, 1e-7);
    EXPECT_EQ(t1.cycles_to_top_speed(), 5);
    // At full power 100, cyclesToTopSpeed agrees with the stored cycles_to_top_speed.
    EXPECT_EQ(t1.cyclesToTopSpeed(100.0), 5);
    ASSERT_EQ(t1.dash_distances().size(), 50u);
    EXPECT_NEAR(t1.dash_distances()[0], 0.476776, 1e-6);
    EXPECT_NEAR(t1.dash_distances()[1], 1.130029, 1e-6);
    EXPECT_NEAR(t1.dash_distances()[49], 37.403247, 1e-6);

    // Type 1 never meets the speed cap (0.757 < 1.05) or a stamina limit, so its table must match
    // the closed form term by term over all 50 dashes.
    const std::vector<double> closed =
        geometricDistances(100 * 0.00540725 * 0.881735, 0.370145, 50);
    for (std::size_t k = 0; k < closed.size(); ++k) {
        EXPECT_NEAR(t1.dash_distances()[k], closed[k], 1e-9) << k;
    }
}

TEST_F(PlayerTypeTest, TopSpeedCapShortensTheDashes) {
    // a = 0.6 would pass 0.9 on the third dash (0.336 + 0.6): that dash and
    // all later ones only reach 0.9, so the table grows by 0.9 a dash.
    const PlayerType t = makeType(1, 0.9, 0.4, 0.006);
    // Once the cap is reached, the reachable top speed is the cap of 0.9 itself, and
    // cycles_to_top_speed counts the dash that first reaches it.
    EXPECT_DOUBLE_EQ(t.reachable_speed_max(), 0.9);
    EXPECT_EQ(t.cycles_to_top_speed(), 3);
    ASSERT_EQ(t.dash_distances().size(), 50u);
    EXPECT_NEAR(t.dash_distances()[0], 0.6, 1e-12);
    EXPECT_NEAR(t.dash_distances()[1], 1.44, 1e-12);
    EXPECT_NEAR(t.dash_distances()[2], 2.34, 1e-12);
    EXPECT_NEAR(t.dash_distances()[3], 3.24, 1e-12);
    EXPECT_NEAR(t.dash_distances()[49], 1.44 + 48 * 0.9, 1e-9);
}

TEST_F(PlayerTypeTest, DashTableEndsWhenStaminaReachesZero) {
    setServerParam("stamina_max", "300");
    // No stamina comes back: 300 -> 200 -> 100 -> 0 after the third dash.
    const PlayerType t(sp(), 1, 1.2, 0.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.0, 0.0, 1.0, 0.6);
    // Stamina reaching zero ends the table after 3 entries instead of 50. The distances up to that
    // point are those of the default type.
    ASSERT_EQ(t.dash_distances().size(), 3u);
    EXPECT_NEAR(t.dash_distances()[2], 2.376, 1e-12);
    EXPECT_EQ(t.cycles_to_top_speed(), -1);  // 0.936 is not within 0.01 of 1.0
}

// cyclesToCover gives the smallest dash count whose table distance is at least the asked distance,
// so 0 and 0.6 take 1 dash and 0.61 takes 2. Past the last of the 50 entries it adds
// ceil(remainder / reachable top speed). A type that cannot move gives NEVER.
TEST_F(PlayerTypeTest, CyclesToCoverUsesTheTableThenTheTopSpeed) {
    const PlayerType t(sp());  // distances 0.6, 1.44, 2.376, ..., 49.3333
    EXPECT_EQ(t.cyclesToCover(0.0), 1);
    EXPECT_EQ(t.cyclesToCover(0.6), 1);
    EXPECT_EQ(t.cyclesToCover(0.61), 2);
    EXPECT_EQ(t.cyclesToCover(2.376), 3);
    EXPECT_EQ(t.cyclesToCover(49.3), 50);
    EXPECT_EQ(t.cyclesToCover(52.0), 53);  // 50 + ceil(2.667 / 1.0)

    // A dash power rate of 0 gives no acceleration, so no distance can be covered.
    const PlayerType still = makeType(1, 1.2, 0.4, 0.0);
    EXPECT_EQ(still.cyclesToCover(1.0), PlayerType::NEVER);

    // A decay above 1 from the server makes the top speed negative.
    const PlayerType backwards = makeType(1, 1.2, 4.5, 0.006);
    EXPECT_EQ(backwards.cyclesToCover(1e9), PlayerType::NEVER);
}

// cyclesToTopSpeed uses the magnitude of the power, so -100 gives the same 6 as 100. Power 0, or a
// decay of 1 that leaves no top speed, gives -1. At power 50 the acceleration halves and so does
// the top speed, and the worked logarithm rounds up to 5.
TEST_F(PlayerTypeTest, CyclesToTopSpeedAndDashPowerForTopSpeed) {
    const PlayerType t(sp());
    EXPECT_EQ(t.cyclesToTopSpeed(100.0), 6);
    EXPECT_EQ(t.cyclesToTopSpeed(-100.0), 6);
    // a = 0.3, top 0.5: ln(0.6 * 0.01 / 0.3) / ln(0.4) = 4.27.
    EXPECT_EQ(t.cyclesToTopSpeed(50.0), 5);
    EXPECT_EQ(t.cyclesToTopSpeed(0.0), -1);
    EXPECT_EQ(makeType(1, 1.2, 1.0, 0.006).cyclesToTopSpeed(100.0), -1);

    EXPECT_DOUBLE_EQ(t.dashPowerForTopSpeed(1.0), 100.0);  // 0.6 * 1.2 / 0.006 = 120
    EXPECT_DOUBLE_EQ(makeType(1, 0.6, 0.4, 0.006).dashPowerForTopSpeed(0.8), 75.0);
    EXPECT_DOUBLE_EQ(t.dashPowerForTopSpeed(0.0), 100.0);
}

// dashCyclesBeforeRecoveryLoss counts the dashes at a given power before stamina falls to the
// recovery threshold. A dash costs its power, or twice that backwards, less stamina_inc_max times
// recovery. The row comments work the division. A net cost of zero or less gives NEVER, and a
// stamina too close to the threshold for one more dash gives 0.
TEST_F(PlayerTypeTest, DashCyclesBeforeRecoveryLoss) {
    const PlayerType t(sp());  // stamina_inc_max 45; threshold 0.3 * 4000 = 1200
    struct Case {
        double power, stamina, recovery;
        int expected;
    } const cases[] = {
        {100, 4000, 1.0, 49},                // (4000 - 1200 - 1 - 100) / 55 = 49.07
        {-50, 4000, 1.0, 49},                // backwards costs twice
        {100, 4000, 0.5, 34},                // 2699 / 77.5 = 34.8
        {100, 1250, 1.0, 0},                 // already at the threshold
        {45, 4000, 1.0, PlayerType::NEVER},  // net cost 0
        {10, 4000, 1.0, PlayerType::NEVER},  // net gain
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.dashCyclesBeforeRecoveryLoss(sp(), c.power, c.stamina, c.recovery), c.expected)
            << "power " << c.power << " stamina " << c.stamina << " recovery " << c.recovery;
    }
}

// One cycle of simulateDashStamina. Stamina first drops by the dash cost. If it ends below the
// thresholds, recovery and effort fall, never under 0.5 and effort_min. Stamina then regains
// stamina_inc_max times the new recovery and is capped at stamina_max. For example, from 1250 at
// power 100: 1150 is below 1200, so recovery becomes 0.998 and effort 0.995, and stamina ends at
// 1150 + 45 * 0.998. Well above the effort threshold, effort rises by 0.01 up to effort_max.
TEST_F(PlayerTypeTest, OneDashCycleOfTheStaminaModel) {
    const PlayerType t(sp());  // effort 0.6 .. 1; thresholds 1200 / 1200 / 2400
    struct Case {
        double power, stamina, effort, recovery;
        double stamina_after, effort_after, recovery_after;
    } const cases[] = {
        {100, 4000, 1.0, 1.0, 3945, 1.0, 1.0},
        {-50, 4000, 1.0, 1.0, 3945, 1.0, 1.0},
        {10, 4000, 1.0, 1.0, 4000, 1.0, 1.0},  // capped at stamina_max
        {100, 1250, 1.0, 1.0, 1150 + 45 * 0.998, 0.995, 0.998},
        {100, 500, 0.602, 0.501, 400 + 45 * 0.5, 0.6, 0.5},  // floors
        {100, 50, 1.0, 1.0, 45 * 0.998, 0.995, 0.998},       // stamina never below 0
        {0, 3000, 0.9, 1.0, 3045, 0.91, 1.0},
        {0, 2400, 0.995, 1.0, 2445, 1.0, 1.0},  // at the threshold; capped at effort_max
    };
    for (const Case& c : cases) {
        double stamina = c.stamina, effort = c.effort, recovery = c.recovery;
        t.simulateDashStamina(sp(), c.power, stamina, effort, recovery);
        EXPECT_NEAR(stamina, c.stamina_after, 1e-9) << "from stamina " << c.stamina;
        EXPECT_NEAR(effort, c.effort_after, 1e-12) << "from stamina " << c.stamina;
        EXPECT_NEAR(recovery, c.recovery_after, 1e-12) << "from stamina " << c.stamina;
    }
}

// simulateRestStamina over n cycles: each cycle regains stamina_inc_max times recovery. Effort
// rises only when stamina is strictly above its threshold, so from 2400 the first rest leaves
// effort at 0.9 and the second, from 2445, lifts it to 0.91. Below the 1200 threshold, effort
// falls by 0.005 a cycle, from 0.8 to 0.79 over two cycles. Counts of zero or less change nothing.
TEST_F(PlayerTypeTest, RestingRaisesEffortOnlyStrictlyAboveTheThreshold) {
    const PlayerType t(sp());
    double stamina = 2400, effort = 0.9;
    t.simulateRestStamina(sp(), 1, stamina, effort, 1.0);
    EXPECT_DOUBLE_EQ(stamina, 2445);
    EXPECT_DOUBLE_EQ(effort, 0.9);
    t.simulateRestStamina(sp(), 1, stamina, effort, 1.0);
    EXPECT_DOUBLE_EQ(effort, 0.91);

    stamina = 1000;
    effort = 0.8;
    t.simulateRestStamina(sp(), 2, stamina, effort, 0.5);
    EXPECT_DOUBLE_EQ(stamina, 1045);
    EXPECT_DOUBLE_EQ(effort, 0.79);

    for (int n : {0, -3}) {
        stamina = 1000;
        effort = 0.8;
        t.simulateRestStamina(sp(), n, stamina, effort, 1.0);
        EXPECT_DOUBLE_EQ(stamina, 1000);
        EXPECT_DOUBLE_EQ(effort, 0.8);
    }
}

// staminaAfterDashes must agree with n calls of simulateDashStamina, including 60 and 120 dashes
// that go past the 49 allowed before the recovery threshold. A net gain is capped at stamina_max,
// and counts of 0 or -5 leave stamina as it was.
TEST_F(PlayerTypeTest, StaminaAfterDashesMatchesDashingCycleByCycle) {
    const PlayerType t(sp());
    for (int n : {1, 10, 49, 60, 120}) {
        double stamina = 4000, effort = 1.0, recovery = 1.0;
        t.staminaAfterDashes(sp(), 100, n, stamina, effort, recovery);
        double s = 4000, e = 1.0, r = 1.0;
        for (int i = 0; i < n; ++i) {
            t.simulateDashStamina(sp(), 100, s, e, r);
        }
        EXPECT_NEAR(stamina, s, 1e-6) << n;
        EXPECT_NEAR(effort, e, 1e-12) << n;
        EXPECT_NEAR(recovery, r, 1e-12) << n;
    }

    // A dash that costs nothing net never lifts stamina past its maximum.
    double stamina = 3990, effort = 1.0, recovery = 1.0;
    t.staminaAfterDashes(sp(), 10, 5, stamina, effort, recovery);
    EXPECT_DOUBLE_EQ(stamina, 4000);

    for (int n : {0, -5}) {
        stamina = 3000;
        t.staminaAfterDashes(sp(), 100, n, stamina, effort, recovery);
        EXPECT_DOUBLE_EQ(stamina, 3000) << n;
    }
}

// kickPowerRateAt scales kick_power_rate 0.027 down with the ball's distance and direction. At
// distance 0.385 (size 0.3 + ball 0.085), straight ahead, it is the full rate. At 1.085, the edge
// of the kickable area, behind the player, it is half. At 0.735, halfway between, to the side, it
// is three quarters.
TEST_F(PlayerTypeTest, KickPowerRateFallsWithDistanceAndDirection) {
    const PlayerType t(sp());  // player_size 0.3, kickable_margin 0.7
    EXPECT_NEAR(t.kickPowerRateAt(sp(), 0.385, 0.0), 0.027, 1e-12);
    EXPECT_NEAR(t.kickPowerRateAt(sp(), 1.085, 180.0), 0.027 * 0.5, 1e-12);
    EXPECT_NEAR(t.kickPowerRateAt(sp(), 0.735, -90.0), 0.027 * 0.75, 1e-12);
}

// limitAcceleration shortens an acceleration so that velocity plus acceleration stays within
// player_speed_max 1.2, and reports whether it changed anything. For velocity (0, 1) and
// acceleration (1, 0), the x part can grow only to sqrt(1.44 - 1) = sqrt(0.44). A speed already at
// or over the limit leaves no room, so the result is a zero vector, not NaN.
TEST_F(PlayerTypeTest, LimitAccelerationKeepsTheSpeedWithinTheMaximum) {
    const PlayerType t(sp());  // player_speed_max 1.2
    struct Case {
        PlaneVector velocity, accel;
        bool limited;
        PlaneVector result;
    } const cases[] = {
        {{0.5, 0}, {0.5, 0}, false, {0.5, 0}},
        {{1, 0}, {1, 0}, true, {0.2, 0}},
        {{0, 1}, {1, 0}, true, {std::sqrt(0.44), 0}},
        {{1.2, 0}, {0.1, 0}, true, {0, 0}},
        {{2, 0}, {0, 0}, true, {0, 0}},  // nothing to shorten
        // Already too fast across the direction: no NaN, the length goes to 0.
        {{0, 1.5}, {1, 0}, true, {0, 0}},
    };
    for (const Case& c : cases) {
        PlaneVector accel = c.accel;
        EXPECT_EQ(t.limitAcceleration(c.velocity, accel), c.limited)
            << c.velocity.x << "," << c.velocity.y;
        EXPECT_NEAR(accel.x, c.result.x, 1e-9) << c.velocity.x << "," << c.velocity.y;
        EXPECT_NEAR(accel.y, c.result.y, 1e-9) << c.velocity.x << "," << c.velocity.y;
    }

    // The overload that takes a direction in degrees and a length limits the length along that
    // direction. Going backwards at 180 from (1, 0), the length can reach 2.2, leaving a velocity
    // of -1.2. A length within the limit is left alone and the call returns false.
    double length = 1.0;
    EXPECT_TRUE(t.limitAcceleration(PlaneVector(0, 1), 90.0, length));
    EXPECT_NEAR(length, 0.2, 1e-9);
    length = 3.0;
    EXPECT_TRUE(t.limitAcceleration(PlaneVector(1, 0), 180.0, length));
    EXPECT_NEAR(length, 2.2, 1e-9);  // 1 - 2.2 = -1.2
    length = 0.1;
    EXPECT_FALSE(t.limitAcceleration(PlaneVector(1, 0), 0.0, length));
    EXPECT_DOUBLE_EQ(length, 0.1);
}

// The record stores the id in two bytes and each field as big-endian fixed point with 16
// fractional bits, so every decoded value is within half a unit, 0.5 / 65536, of the original.
TEST_F(PlayerTypeTest, BinaryRecordRoundTrip) {
    loadRecordedParams();
    std::string report;
    const PlayerType t1 = readType(test::readDataLines("player_types_v19.txt")[1], 19.0, &report);
    const PlayerType::BinaryRecord record = t1.toBinaryRecord();
    // id 1, then player_speed_max 1.05 * 65536 = 68812.8 -> 68813 = 0x00010CCD.
    EXPECT_EQ(record[0], 0x00);
    EXPECT_EQ(record[1], 0x01);
    EXPECT_EQ(record[2], 0x00);
    EXPECT_EQ(record[3], 0x01);
    EXPECT_EQ(record[4], 0x0C);
    EXPECT_EQ(record[5], 0xCD);

    const PlayerType back(record);
    EXPECT_EQ(back.id(), 1);
    const double tolerance = 0.5 / 65536;
    EXPECT_NEAR(back.player_speed_max(), t1.player_speed_max(), tolerance);
    EXPECT_NEAR(back.stamina_inc_max(), t1.stamina_inc_max(), tolerance);
    EXPECT_NEAR(back.player_decay(), t1.player_decay(), tolerance);
    EXPECT_NEAR(back.inertia_moment(), t1.inertia_moment(), tolerance);
    EXPECT_NEAR(back.dash_power_rate(), t1.dash_power_rate(), tolerance);
    EXPECT_NEAR(back.player_size(), t1.player_size(), tolerance);
    EXPECT_NEAR(back.kickable_margin(), t1.kickable_margin(), tolerance);
    EXPECT_NEAR(back.kick_rand(), t1.kick_rand(), tolerance);
    EXPECT_NEAR(back.extra_stamina(), t1.extra_stamina(), tolerance);
    EXPECT_NEAR(back.effort_max(), t1.effort_max(), tolerance);
    EXPECT_NEAR(back.effort_min(), t1.effort_min(), tolerance);
    // The decoded type computes its derived values again. The kickable area gets two rounding
    // steps of tolerance because it sums two rounded fields.
    EXPECT_EQ(back.dash_distances().size(), 50u);
    EXPECT_NEAR(back.kickable_area(), t1.kickable_area(), 2 * tolerance);
}

// Extreme values in the record: -1 and -0.5 are stored in two's complement, 1e12 and -1e12
// saturate to the largest and smallest 32-bit values, and NaN is stored as 0. Only the first 18
// bytes, the id and four fields, are compared.
TEST_F(PlayerTypeTest, BinaryRecordOfExtremeValues) {
    test::OutputCapture capture(test::Captured::STDERR);
    const PlayerType t(sp(), -1, -0.5, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN(), 0, 0,
                       0, 0, 0, 0, 0);
    const PlayerType::BinaryRecord r = t.toBinaryRecord();
    const std::vector<unsigned char> head(r.begin(), r.begin() + 18);
    EXPECT_EQ(head, (std::vector<unsigned char>{0xFF, 0xFF,                 // id -1
                                                0xFF, 0xFF, 0x80, 0x00,     // -0.5
                                                0x7F, 0xFF, 0xFF, 0xFF,     // saturated
                                                0x80, 0x00, 0x00, 0x00,     // saturated
                                                0x00, 0x00, 0x00, 0x00}));  // NaN
    // Decoding gives back -1 and -0.5 exactly, since both fit the fixed-point format.
    const PlayerType back(r);
    EXPECT_EQ(back.id(), -1);
    EXPECT_DOUBLE_EQ(back.player_speed_max(), -0.5);
}

// The explicit-values constructor reports an id outside -1 to player_types - 1 and keeps it
// anyway. With the default count of 7, ids -1 through 6 give no report.
TEST_F(PlayerTypeTest, ExplicitValuesReportAnInvalidIdAndKeepIt) {
    struct Case {
        int id;
        const char* report;
    } const cases[] = {
        {-2, "PlayerType. Invalid player type id -2\n"}, {-1, ""}, {0, ""}, {6, ""},
        {7, "PlayerType. Invalid player type id 7\n"},  // player_types is 7
    };
    for (const Case& c : cases) {
        test::OutputCapture capture(test::Captured::STDERR);
        const PlayerType t = makeType(c.id, 1.2, 0.4, 0.006);
        EXPECT_EQ(capture.stderrText(), c.report) << c.id;
        EXPECT_EQ(t.id(), c.id);
    }
}

// print writes the id and then the eleven message parameters, one per line, in the order of the
// named message. The expected text pins print's spacing exactly, including the two spaces after
// the colon of stamina_inc_max.
TEST_F(PlayerTypeTest, PrintWritesTheIdAndTheElevenParameters) {
    std::ostringstream os;
    PlayerType(sp()).print(os);
    EXPECT_EQ(os.str(),
              "player_type id : 0\n  player_speed_max : 1.2\n  stamina_inc_max :  45\n"
              "  player_decay : 0.4\n  inertia_moment : 5\n  dash_power_rate : 0.006\n"
              "  player_size : 0.3\n  kickable_margin : 0.7\n  kick_rand : 0\n"
              "  extra_stamina : 0\n  effort_max : 1\n  effort_min : 0.6\n");
}

class PlayerTypeSetTest : public PlayerTypeTest {};

TEST_F(PlayerTypeSetTest, GetAnswersTheFastestTypeForMinusOneAndNullForUnknownIds) {
    const PlayerType* fastest = set().get(-1);
    ASSERT_NE(fastest, nullptr);
    EXPECT_EQ(fastest->id(), -1);
    EXPECT_DOUBLE_EQ(fastest->player_speed_max(), 1.2);
    EXPECT_EQ(fastest->cycles_to_top_speed(), 6);

    for (int id : {0, 3, -2}) {
        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_EQ(set().get(id), nullptr);
        EXPECT_EQ(capture.stderrText(),
                  "PlayerTypeSet: get : player type id error " + std::to_string(id) + "\n");
    }
}

// With player_types at 2, a second type with id 1 is refused and the first one, with speed 1.1,
// stays. Once two types are stored, any further insert is refused with an overflow report, even
// for an id already present. The set iterates by id, so 0 comes first although it was inserted
// second.
TEST_F(PlayerTypeSetTest, InsertKeepsTheFirstTypeOfAnIdAndRefusesWhenFull) {
    setPlayerTypes(2);
    EXPECT_TRUE(set().insert(makeType(1, 1.1, 0.4, 0.006)));
    EXPECT_FALSE(set().insert(makeType(1, 1.0, 0.4, 0.006)));
    EXPECT_EQ(set().size(), 1u);
    EXPECT_DOUBLE_EQ(set().get(1)->player_speed_max(), 1.1);

    EXPECT_TRUE(set().insert(makeType(0, 1.0, 0.4, 0.006)));
    test::OutputCapture capture(test::Captured::STDERR);
    EXPECT_FALSE(set().insert(makeType(0, 1.3, 0.4, 0.006)));
    EXPECT_EQ(capture.stderrText(), "player types over flow\n");
    EXPECT_EQ(set().size(), 2u);
    EXPECT_EQ(set().begin()->first, 0);
}

// Before a count is told, the built-in 7 is not applied, so type 7 is stored. After
// setPlayerTypes(3), ids -1, 5 and 1000 are each refused with an id report. gaps().beyond then
// lists 7 and 5 in that order, while -1 and 1000 do not appear.
TEST_F(PlayerTypeSetTest, IdsBeyondTheCountAreStoredUntilAPlayerParameterMessageToldIt) {
    std::map<int, PlayerType> types;
    {
        test::OutputCapture capture(test::Captured::STDERR);  // built with bad ids
        for (int id : {7, -1, 5, 1000}) types.emplace(id, makeType(id, 1.2, 0.4, 0.006));
    }
    // The built-in count of 7 is not the server's: a type 7 shows that it has more.
    EXPECT_TRUE(set().insert(types.at(7)));
    setPlayerTypes(3);
    for (int id : {-1, 5, 1000}) {
        test::OutputCapture capture(test::Captured::STDERR);
        EXPECT_FALSE(set().insert(types.at(id))) << id;
        EXPECT_EQ(capture.stderrText(),
                  "PlayerTypeSet: insert : player type id error " + std::to_string(id) + "\n");
    }
    EXPECT_EQ(set().size(), 1u);
    EXPECT_EQ(set().gaps().beyond, (std::vector<int>{7, 5}));
}

// A real type message, whole and cut short at a pair.
const char* const TYPE_3 =
    "(player_type (id 3)(player_speed_max 1.05)(stamina_inc_max 44.4)(player_decay 0.49)"
    "(inertia_moment 7.3)(dash_power_rate 0.0055)(player_size 0.3)(kickable_margin 0.75)"
    "(kick_rand 0.15)(extra_stamina 62)(effort_max 0.95)(effort_min 0.55)(kick_power_rate 0.027))";
// The same message ending after effort_max: effort_min and kick_power_rate are missing, and there
// is no closing parenthesis.
const char* const TYPE_3_CUT =
    "(player_type (id 3)(player_speed_max 1.05)(stamina_inc_max 44.4)(player_decay 0.49)"
    "(inertia_moment 7.3)(dash_power_rate 0.0055)(player_size 0.3)(kickable_margin 0.75)"
    "(kick_rand 0.15)(extra_stamina 62)(effort_max 0.95)";

// fully_read is true only when all eleven parameters came from a message read to its end; TYPE_3
// counts even without the later fields. A positional list missing its closing parenthesis or its
// last value is not fully read. The explicit-values and server-default constructors both count as
// fully read.
TEST_F(PlayerTypeTest, FullyReadOnlyWhenTheMessageGaveAllElevenParameters) {
    const struct {
        const char* msg;
        double version;
        bool fully_read;
    } cases[] = {
        {TYPE_3, 19.0, true},
        {TYPE_3_CUT, 19.0, false},
        // Cut inside a pair: the pair cannot be read.
        {"(player_type (id 3)(player_speed_max 1.05)(stamina_inc_max 4", 19.0, false},
        {"(player_type (id 2))", 19.0, false},
        {"(player_type 3 1.1 40 0.45 6 0.006 0.3 0.75 0.1 50 0.9 0.55)", 7.0, true},
        // "0.55" may have been "0.553" before the cut.
        {"(player_type 3 1.1 40 0.45 6 0.006 0.3 0.75 0.1 50 0.9 0.55", 7.0, false},
        {"(player_type 3 1.1 40 0.45 6 0.006 0.3 0.75 0.1 50 0.9)", 7.0, false},
    };
    for (const auto& c : cases) {
        std::string report;
        EXPECT_EQ(readType(c.msg, c.version, &report).fully_read(), c.fully_read) << c.msg;
    }
    EXPECT_TRUE(makeType(3, 1.2, 0.4, 0.006).fully_read());
    EXPECT_TRUE(PlayerType(sp()).fully_read());
}

// gaps() lists what separates the set from the server's complete set of types: count_unknown while
// no count has been told, missing for ids below the count that are absent or cut short, and beyond
// for ids past the count, as with 8 in the last row. Each row inserts its ids in order, with the
// count told before, after or never. none() is true only when all three are empty.
TEST_F(PlayerTypeSetTest, GapsNameWhatKeepsTheSetFromBeingTheServersWhole) {
    std::string report;
    const PlayerType cut = readType(TYPE_3_CUT, 19.0, &report);
    const PlayerType whole = readType(TYPE_3, 19.0, &report);
    const struct {
        const char* name;
        int count_before;  // told before the types; -1: not told
        std::vector<int> ids;
        bool cut_3;       // type 3 comes cut short
        int count_after;  // told after the types; -1: not told
        bool count_unknown;
        std::vector<int> missing, beyond;
    } cases[] = {
        {"whole", 4, {0, 1, 2, 3}, false, -1, false, {}, {}},
        {"no player_param", -1, {0, 1, 2, 3, 4, 5, 6}, false, -1, true, {}, {}},
        {"one type lost", 4, {0, 1, 3}, false, -1, false, {2}, {}},
        {"one type cut short", 4, {0, 1, 2, 3}, true, -1, false, {3}, {}},
        {"player_param after more types than 7",
         -1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         false,
         9,
         false,
         {},
         {}},
        {"fewer types told than sent", -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 8, false, {}, {8}},
    };
    for (const auto& c : cases) {
        test::restoreParameterDefaults();
        // A count told before the inserts makes the set check each id against it as the id
        // arrives.
        if (c.count_before >= 0) setPlayerTypes(c.count_before);
        {
            test::OutputCapture capture(test::Captured::STDERR);  // ids beyond the count
            for (int id : c.ids) {
                set().insert(id == 3 ? (c.cut_3 ? cut : whole) : makeType(id, 1.2, 0.4, 0.006));
            }
        }
        // A count told after the inserts is applied to the ids already stored.
        if (c.count_after >= 0) setPlayerTypes(c.count_after);
        const PlayerTypeSet::Gaps g = set().gaps();
        EXPECT_EQ(g.count_unknown, c.count_unknown) << c.name;
        EXPECT_EQ(g.missing, c.missing) << c.name;
        EXPECT_EQ(g.beyond, c.beyond) << c.name;
        EXPECT_EQ(g.none(), !c.count_unknown && c.missing.empty() && c.beyond.empty()) << c.name;
    }
}

// A cut-short type holds its id until the whole message for that id arrives and replaces it. After
// that, another cut copy is refused and effort_min keeps the whole message's 0.55. With the whole
// type 3 in place, only ids 0, 1 and 2 are missing.
TEST_F(PlayerTypeSetTest, ATypeCutShortIsReplacedByTheWholeMessage) {
    setPlayerTypes(4);
    std::string report;
    EXPECT_TRUE(set().insert(readType(TYPE_3_CUT, 19.0, &report)));
    EXPECT_TRUE(set().insert(readType(TYPE_3, 19.0, &report)));
    EXPECT_DOUBLE_EQ(set().get(3)->effort_min(), 0.55);
    EXPECT_FALSE(set().insert(readType(TYPE_3_CUT, 19.0, &report)));
    EXPECT_DOUBLE_EQ(set().get(3)->effort_min(), 0.55);
    EXPECT_EQ(set().gaps().missing, (std::vector<int>{0, 1, 2}));
}

// D: the default physics (6 dashes to top speed); F: decay 0.5, rate 0.005
// (7 dashes); Q: decay 0.2 (3 dashes). The constant record is D(1.2).
enum Kind { D, F, Q };

// Builds a type of the given kind and top speed, with the default parameters except for decay and
// dash power rate. The comment above gives each kind's dashes to top speed.
PlayerType kindType(int id, Kind kind, double speed_max) {
    const ServerParam& sp = ServerParam::instance();
    switch (kind) {
        case F:
            return PlayerType(sp, id, speed_max, 45, 0.5, 5, 0.005, 0.3, 0.7, 0, 0, 1, 0.6);
        case Q:
            return PlayerType(sp, id, speed_max, 45, 0.2, 5, 0.006, 0.3, 0.7, 0, 0, 1, 0.6);
        default:
            return PlayerType(sp, id, speed_max, 45, 0.4, 5, 0.006, 0.3, 0.7, 0, 0, 1, 0.6);
    }
}

// Once the set holds player_types types, get(-1) answers the fastest of them, and until the last
// insert it stays the constant record. A type more than 0.01 faster wins whatever its dashes, as
// 1.31 beats 1.3. Within 0.01, fewer dashes win, as 1.2 in 3 dashes beats 1.205 in 6. Equal dash
// counts keep the earlier id.
TEST_F(PlayerTypeSetTest, CompletingTheSetPicksTheFastestType) {
    EXPECT_EQ(kindType(0, D, 1.2).cycles_to_top_speed(), 6);
    EXPECT_EQ(kindType(0, F, 1.2).cycles_to_top_speed(), 7);
    EXPECT_EQ(kindType(0, Q, 1.2).cycles_to_top_speed(), 3);

    struct Case {
        const char* what;
        Kind kinds[3];
        double speeds[3];
        int fastest;
    } const cases[] = {
        {"all slower", {D, D, D}, {1.05, 1.1, 1.0}, -1},
        {"faster, then as fast with fewer dashes", {D, F, Q}, {1.0, 1.25, 1.25}, 2},
        {"faster wins whatever its dashes", {Q, F, D}, {1.3, 1.31, 1.0}, 1},
        {"slightly slower with fewer dashes", {D, D, Q}, {1.205, 1.2, 1.2}, 2},
        {"equal dashes keep the earlier", {D, D, Q}, {1.205, 1.2, 1.19}, 0},
    };
    setPlayerTypes(3);
    for (const Case& c : cases) {
        // Each row starts from the defaults with a count of 3, so the third insert is the one that
        // completes the set.
        test::restoreParameterDefaults();
        setPlayerTypes(3);
        for (int id = 0; id < 3; ++id) {
            EXPECT_EQ(set().get(-1)->id(), -1) << c.what;  // not before completion
            set().insert(kindType(id, c.kinds[id], c.speeds[id]));
        }
        EXPECT_EQ(set().get(-1)->id(), c.fastest) << c.what;
    }
}

// rebuildDefaultType stores type 0, built from the server parameters, and makes it the answer to
// get(-1). Later inserts iterate by id, and print writes each type in that order, starting with 0.
// resetPlayerTypeSet empties the set, and get(-1) goes back to the constant record with id -1.
TEST_F(PlayerTypeSetTest, RebuildDefaultTypeClearAndIterationOrder) {
    set().rebuildDefaultType(sp());
    EXPECT_EQ(set().size(), 1u);
    EXPECT_EQ(set().get(-1)->id(), 0);
    EXPECT_DOUBLE_EQ(set().get(0)->player_speed_max(), 1.2);

    set().insert(makeType(3, 1.0, 0.4, 0.006));
    set().insert(makeType(2, 1.0, 0.4, 0.006));
    std::vector<int> ids;
    for (const auto& entry : set()) {
        ids.push_back(entry.second.id());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 3}));

    std::ostringstream os;
    set().print(os);
    EXPECT_EQ(os.str().find("player_type id : 0\n"), 0u);
    EXPECT_NE(os.str().find("player_type id : 3\n"), std::string::npos);

    resetPlayerTypeSet();
    EXPECT_EQ(set().size(), 0u);
    EXPECT_EQ(set().get(-1)->id(), -1);
}

}  // namespace
}  // namespace zelk
