// The scripted team for the real server: what it reads from the server and what its players
// do with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "scripted_team_hearing.h"
#include "scripted_team_script.h"
#include "scripted_team_world.h"

namespace {

using namespace scripted;

// Taken from a real rcssserver 19 match (protocol 19): a goalie shown as "g 0", a kicking
// and a tackling player, and the last player pointing (the two arm numbers).
const char* const REAL_FULLSTATE =
    "(fullstate 118 (pmode play_on) (vmode high normal) (count 0 0 0 0 0 0 0 0 0) (arm (movable "
    "0) (expires 12) (target 10 30) (count 4)) (score 0 0) ((b) 6.0779 -13.5512 0.118899 "
    "-0.162542) ((p l 1 g 0) -49.2198 0.497427 0.0365239 -0.0763543 4.04523 0 (focus_point 0 0) "
    "(stamina 7992.44 1 1 128870)) ((p l 2 1) 6.45245 -13.6403 -0.0111559 0.00991299 -105.808 0 "
    "(focus_point 0 0) (stamina 4633.15 0.89924 1 126246)) ((p l 7 6) 7.7673 -15.8721 0.163495 "
    "-0.0347572 -16.3098 0 (focus_point 0 0) (stamina 5728.18 0.963147 1 124966) k) ((p r 1 g 0) "
    "48.9458 0.241366 -0.000396722 -0.0080561 -3.05273 0 (focus_point 0 0) (stamina 8000 1 1 "
    "128775)) ((p r 6 5) 7.58781 -14.3573 0.082328 -0.0909039 -55.0181 0 (focus_point 0 0) "
    "(stamina 4733.65 0.84629 1 126561) t) ((p r 11 10) 33 -37 0 0 0 0 10 0.523599 (focus_point "
    "0 0) (stamina 8000 0.967195 1 130600)))";

// Checks one value of each kind against REAL_FULLSTATE: time and mode from the head, the ball from
// ((b) x y vx vy), and players looked up by side and number through find.
TEST(ScriptedFullState, ReadsARealMessage) {
    FullState s;
    ASSERT_TRUE(parseFullState(REAL_FULLSTATE, &s));
    EXPECT_EQ(118, s.time);
    EXPECT_EQ("play_on", s.play_mode);
    EXPECT_DOUBLE_EQ(6.0779, s.ball.x);
    EXPECT_DOUBLE_EQ(-0.162542, s.ball_vel.y);
    // The message has six player entries: left 1, 2 and 7, and right 1, 6 and 11. The ball is not
    // counted among them.
    ASSERT_EQ(6u, s.players.size());

    const FieldPlayer* keeper = s.find('r', 1);
    ASSERT_NE(nullptr, keeper);
    // "g 0" after the number marks the goalie and also gives its type 0, so the goalie flag and
    // the type come from the same group.
    EXPECT_TRUE(keeper->goalie);
    EXPECT_EQ(0, keeper->type);
    EXPECT_DOUBLE_EQ(48.9458, keeper->pos.x);

    const FieldPlayer* kicker = s.find('l', 7);
    ASSERT_NE(nullptr, kicker);
    EXPECT_FALSE(kicker->goalie);
    EXPECT_EQ(6, kicker->type);
    // The trailing k after the stamina group sets kicked. The trailing t after right 6's group
    // sets tackling, which is checked further down.
    EXPECT_TRUE(kicker->kicked);
    EXPECT_FALSE(kicker->tackling);
    // Body is the fifth number after the identity, following x, y, vx and vy. Stamina is the first
    // number of the stamina group.
    EXPECT_DOUBLE_EQ(-16.3098, kicker->body);
    EXPECT_DOUBLE_EQ(5728.18, kicker->stamina);

    EXPECT_TRUE(s.find('r', 6)->tackling);
    // The arm's numbers come between the neck and the groups: they must not shift anything.
    const FieldPlayer* pointer = s.find('r', 11);
    ASSERT_NE(nullptr, pointer);
    EXPECT_EQ(10, pointer->type);
    EXPECT_DOUBLE_EQ(33.0, pointer->pos.x);
    // Right 11's numbers read 33 -37 0 0 0 0 10 0.523599. The sixth number, 0, is the neck. A neck
    // of 10 would mean the first arm number had been read in its place.
    EXPECT_DOUBLE_EQ(0.0, pointer->neck);
    EXPECT_DOUBLE_EQ(8000.0, pointer->stamina);
    // Left 11 does not appear in the message, so find must return null.
    EXPECT_EQ(nullptr, s.find('l', 11));
}

TEST(ScriptedFullState, OlderGoalieWithoutTypeAndBrokenMessages) {
    FullState s;
    ASSERT_TRUE(parseFullState(
        "(fullstate 3 (pmode kick_off_l) (score 1 2) ((b) 0 0 0 0) ((p l 1 g) -50 0 0 0 0 0 "
        "(stamina 8000 1 1)))",
        &s));
    // A bare g without a number is accepted as a goalie with type left at -1. A stamina group of
    // three numbers is also accepted.
    EXPECT_TRUE(s.players.at(0).goalie);
    EXPECT_EQ(-1, s.players.at(0).type);
    EXPECT_EQ(2, s.score_r);

    const std::string full = REAL_FULLSTATE;
    // Each entry breaks one rule: empty text, another head, a non-numeric time, no pmode, a ball
    // with three numbers, side x, a player with five numbers, a non-numeric type, and the real
    // message cut in half or missing its last two closing parentheses.
    const std::vector<std::string> broken = {
        "",
        "(see_global 0 ((b) 0 0 0 0))",
        "(fullstate x (pmode play_on) ((b) 0 0 0 0))",
        "(fullstate 1 ((b) 0 0 0 0))",
        "(fullstate 1 (pmode play_on) ((b) 0 0 0))",
        "(fullstate 1 (pmode play_on) ((b) 0 0 0 0) ((p x 1 3) 0 0 0 0 0 0))",
        "(fullstate 1 (pmode play_on) ((b) 0 0 0 0) ((p l 1 3) 0 0 0 0 0))",
        "(fullstate 1 (pmode play_on) ((b) 0 0 0 0) ((p l 1 type) 0 0 0 0 0 0))",
        full.substr(0, full.size() / 2),
        full.substr(0, full.size() - 2),
    };
    for (const std::string& text : broken) {
        FullState out;
        // 77 is a marker. The expectation below requires a refused message to leave at least the
        // time as it was.
        out.time = 77;
        EXPECT_FALSE(parseFullState(text, &out)) << "input: " << text;
        EXPECT_EQ(77, out.time) << "input: " << text;
    }
}

TEST(ScriptedMessages, InitRepliesAndRefereeCalls) {
    // Both outputs start with values a valid reply cannot give, since the side is l or r and the
    // number is 1 to 11.
    char side = '?';
    int unum = 0;
    std::string mode;
    ASSERT_TRUE(parseInitReply("(init r 11 before_kick_off)", &side, &unum, &mode));
    EXPECT_EQ('r', side);
    EXPECT_EQ(11, unum);
    EXPECT_EQ("before_kick_off", mode);
    // These are refused: an error reply, number 12 beyond eleven players, side x, a reply without
    // a play mode, and the form with no side or number.
    for (const char* bad : {"(error no_more_team_or_player_or_goalie)", "(init l 12 play_on)",
                            "(init x 1 play_on)", "(init l 1)", "(init ok)"}) {
        EXPECT_FALSE(parseInitReply(bad, &side, &unum, &mode)) << "input: " << bad;
    }

    int time = 0;
    std::string call;
    ASSERT_TRUE(parseRefereeCall("(hear 1500 referee half_time)", &time, &call));
    EXPECT_EQ(1500, time);
    EXPECT_EQ("half_time", call);
    // Only the referee's calls count. A player's own words, a teammate's, the coach's and a
    // message with no time are all refused.
    for (const char* other : {"(hear 12 self \"hi\")", "(hear 10 -30 our 5 \"pass\")",
                              "(hear 3 online_coach_left (freeform \"x\"))", "(hear referee x)"}) {
        EXPECT_FALSE(parseRefereeCall(other, &time, &call)) << "input: " << other;
    }

    // messageTime reads the number after the head. A message with none, such as (think), gives -1.
    EXPECT_EQ(42, messageTime("(sense_body 42 (view_mode high normal))"));
    EXPECT_EQ(-1, messageTime("(think)"));
}

// What the coach said reaches a player as the coach-language message it declared it reads, or as
// "(unsupported_clang)"; anyone else's words are not the coach's.
TEST(ScriptedMessages, CoachSpeechIsTheOnlineCoachsWords) {
    struct Case {
        const char* msg;
        bool coach;
        int time;
        const char* content;
    };
    // The refused entries cover a referee sender, a self sender, a teammate, a non-numeric time, a
    // message cut off before its content, and a sender named plain coach rather than
    // online_coach_left or online_coach_right.
    const Case cases[] = {
        {"(hear 120 online_coach_left (freeform \"(player_types (1 0)(2 3))\"))", true, 120,
         "(freeform \"(player_types (1 0)(2 3))\")"},
        {"(hear 7 online_coach_right (unsupported_clang))", true, 7, "(unsupported_clang)"},
        {"(hear 1500 referee half_time)", false, 0, ""},
        {"(hear 12 self \"hi\")", false, 0, ""},
        {"(hear 10 -30 our 5 \"pass\")", false, 0, ""},
        {"(hear x online_coach_left (freeform \"a\"))", false, 0, ""},
        {"(hear 3 online_coach_left", false, 0, ""},
        {"(hear 3 coach \"hi\")", false, 0, ""},
    };
    for (const Case& c : cases) {
        int time = 0;
        std::string content;
        EXPECT_EQ(c.coach, parseCoachSpeech(c.msg, &time, &content)) << c.msg;
        // Time and content are checked only when the parse succeeds. After a refusal their values
        // are not part of what is expected.
        if (c.coach) {
            EXPECT_EQ(c.time, time) << c.msg;
            EXPECT_EQ(c.content, content) << c.msg;
        }
    }
}

TEST(ScriptedMessages, RefereeCallsBecomePlayModes) {
    // A trailing underscore followed by digits is dropped, so goal_l_1 becomes goal_l and
    // goal_r_12 becomes goal_r. goal_kick_l and goalie_catch_ball_r keep their endings, and
    // goal_l_, with no digits, stays as it is.
    const struct {
        const char* call;
        const char* mode;
    } cases[] = {
        {"goal_l_1", "goal_l"},         {"goal_r_12", "goal_r"},
        {"goal_kick_l", "goal_kick_l"}, {"goalie_catch_ball_r", "goalie_catch_ball_r"},
        {"goal_l_", "goal_l_"},         {"play_on", "play_on"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mode, playModeOfCall(c.call)) << "call: " << c.call;
    }
}

// A rough stand-in for the server's physics, enough to see where a script takes a player.
class ScriptedPitch : public ::testing::Test {
  protected:
    // Holds the position, velocity and body direction in degrees of the one simulated player.
    // Neck, stamina and the ball are not modelled.
    struct Body {
        Vec pos;
        Vec vel;
        double body = 0.0;
    };

    // Gives the share of dash power kept for a direction dir in degrees: 1.0 straight ahead,
    // falling to 0.4 at 90 either way, then rising to 0.7 straight back. For example, dir 45 gives
    // 0.4 + 0.6 * 0.5 = 0.7, and dir 135 gives 0.7 - 0.3 * 0.5 = 0.55.
    static double rate(double dir) {
        const double a = std::fabs(dir);
        return a > 90.0 ? 0.7 - 0.3 * (1.0 - (a - 90.0) / 90.0) : 0.4 + 0.6 * (1.0 - a / 90.0);
    }
    // Acceleration of one dash. Its size is |power| * 0.006 * rate, pointing at body + dir, turned
    // round by 180 for negative power. Facing 0, (dash 100) gives (0.6, 0) and (dash -100) gives
    // (-0.6, 0).
    static Vec accel(double body, double power, double dir) {
        const double mag = std::fabs(power) * 0.006 * rate(dir);
        const double a = (body + dir + (power < 0.0 ? 180.0 : 0.0)) * M_PI / 180.0;
        return {mag * std::cos(a), mag * std::sin(a)};
    }

    // Applies one command the way the server would, roughly; fails on any text the server's
    // grammar would refuse.
    static void apply(const std::string& text, char side, Body* b) {
        static const std::regex number("-?[0-9]+(\\.[0-9]+)?");
        // n captures a signed number with an optional decimal part. Forms such as .5 or 1e3 do not
        // match, so they fall through to the failure below.
        static const std::string n = "(-?[0-9]+(?:\\.[0-9]+)?)";
        static const std::regex dash1("\\(dash " + n + "\\)");
        static const std::regex dash2("\\(dash " + n + " " + n + "\\)");
        static const std::regex leg("\\(([lr]) " + n + " " + n + "\\)");
        // legs matches a dash with one or two leg groups. The loop below then picks each group
        // apart with leg.
        static const std::regex legs("\\(dash (\\([lr] [^)]*\\))( \\([lr] [^)]*\\))?\\)");
        // turn, kick, tackle and catch take one or two numbers. Only turn changes the body; the
        // others just let the common step below carry the player.
        static const std::regex one("\\((turn|kick|tackle|catch) " + n + "( " + n + ")?\\)");
        static const std::regex move("\\(move " + n + " " + n + "\\)");
        std::smatch m;
        if (std::regex_match(text, m, dash1)) {
            const Vec a = accel(b->body, std::stod(m[1]), 0.0);
            b->vel = {b->vel.x + a.x, b->vel.y + a.y};
        } else if (std::regex_match(text, m, dash2)) {
            const Vec a = accel(b->body, std::stod(m[1]), std::stod(m[2]));
            b->vel = {b->vel.x + a.x, b->vel.y + a.y};
        } else if (std::regex_match(text, m, legs)) {
            // sum adds up each leg's acceleration. along keeps each leg's push projected on the
            // body direction, left at index 0 and right at 1, and stays 0 for a leg not given.
            Vec sum;
            double along[2] = {0.0, 0.0};
            for (auto it = std::sregex_iterator(text.begin(), text.end(), leg);
                 it != std::sregex_iterator(); ++it) {
                const Vec a = accel(b->body, std::stod((*it)[2]), std::stod((*it)[3]));
                sum = {sum.x + a.x, sum.y + a.y};
                const double u = b->body * M_PI / 180.0;
                along[(*it)[1] == "l" ? 0 : 1] = a.x * std::cos(u) + a.y * std::sin(u);
            }
            // Each leg counts for half a dash, and the difference of the two pushes turns the
            // body. Facing 0, (dash (l 100 0)) adds 0.3 to vx and turns the body by 0.6 / 0.6
            // radians, about 57.3 degrees.
            b->vel = {b->vel.x + sum.x / 2.0, b->vel.y + sum.y / 2.0};
            b->body += (along[0] - along[1]) / 0.6 * 180.0 / M_PI;
        } else if (std::regex_match(text, m, one)) {
            if (m[1] == "turn") {
                // A turn shrinks with speed. At speed 0.24, (turn 90) turns 90 / 2.2, about 40.9
                // degrees.
                b->body += std::stod(m[2]) / (1.0 + 5.0 * std::hypot(b->vel.x, b->vel.y));
            }
        } else if (std::regex_match(text, m, move)) {
            // Move coordinates are in the player's own frame. A right player's (move -20 10) puts
            // it at (20, -10) on the field, and its velocity is cleared.
            const double s = side == 'l' ? 1.0 : -1.0;
            b->pos = {std::stod(m[1]) * s, std::stod(m[2]) * s};
            b->vel = {};
        } else {
            ADD_FAILURE() << "not a command the server reads: " << text;
        }
        // This runs after every accepted command: the body goes back into -180..180, speed is
        // capped at 1.05, the player moves one step and velocity drops to 40%. From rest, (dash
        // 100) facing 0 moves it 0.6 and leaves vx 0.24; a second one gives vx 0.84 and moves it
        // 0.84 more.
        b->body = std::remainder(b->body, 360.0);
        const double speed = std::hypot(b->vel.x, b->vel.y);
        if (speed > 1.05) {
            b->vel = {b->vel.x * 1.05 / speed, b->vel.y * 1.05 / speed};
        }
        b->pos = {b->pos.x + b->vel.x, b->pos.y + b->vel.y};
        b->vel = {b->vel.x * 0.4, b->vel.y * 0.4};
    }

    // Builds a view with only the ball and this one player, with full stamina. The player is
    // goalie exactly when its number is 1.
    static FullState world(int time, const std::string& mode, char side, int unum, const Body& b,
                           Vec ball) {
        FullState s;
        s.time = time;
        s.play_mode = mode;
        s.ball = ball;
        FieldPlayer p;
        p.side = side;
        p.unum = unum;
        p.goalie = unum == 1;
        p.pos = b.pos;
        p.vel = b.vel;
        p.body = b.body;
        p.stamina = 8000.0;
        s.players.push_back(p);
        return s;
    }
    // Two teammates on the ball leave this player to its script.
    static void addMatesOnBall(FullState* s, char side, int unum) {
        for (int k = 1; k <= 2; ++k) {
            FieldPlayer mate;
            mate.side = side;
            // Gives the two numbers after unum, wrapping past 11: unum 6 gets 7 and 8, and unum 11
            // gets 1 and 2. A mate therefore never takes the player's own number.
            mate.unum = (unum + k - 1) % 11 + 1;
            mate.pos = s->ball;
            mate.stamina = 8000.0;
            s->players.push_back(mate);
        }
    }

    // Plays one player through a stretch of play on its own, from the kick-off position;
    // returns its commands and counts the cycles it spent off the field.
    static std::vector<std::string> play(std::uint64_t seed, char side, int unum, int cycles,
                                         int* off_field) {
        // The seed drives the script's choices. The same seed, number and side must give the same
        // commands, as SameSeedSameScriptOtherSeedAnother checks.
        PlayerScript script(seed, unum, unum == 1);
        script.setSide(side);
        Body b;
        // The player starts 30 m inside its own half, facing the opponents' goal. The ball stays
        // at (30, 25) for the whole run.
        b.pos = {side == 'l' ? -30.0 : 30.0, 0.0};
        b.body = side == 'l' ? 0.0 : 180.0;
        std::vector<std::string> sent;
        *off_field = 0;
        for (int t = 0; t < cycles; ++t) {
            // Five cycles before the kick-off let the script make its move; every later cycle is
            // play_on.
            const std::string mode = t < 5 ? "before_kick_off" : "play_on";
            FullState s = world(t, mode, side, unum, b, {30.0, 25.0});
            addMatesOnBall(&s, side, unum);
            const Command c = script.decide(&s, mode);
            // When the script sends nothing, apply is not called, so that cycle the player neither
            // moves nor slows down.
            if (c.kind != CommandKind::NONE) {
                sent.push_back(c.text);
                apply(c.text, side, &b);
            }
            // A cycle counts as off the field when the player is beyond 54 in x or beyond 35.5 in
            // y.
            if (std::fabs(b.pos.x) > 54.0 || std::fabs(b.pos.y) > 35.5) {
                ++*off_field;
            }
        }
        return sent;
    }
};

// Runs 22 times, for both sides and all numbers, 1500 cycles each. Each run must stay under 30
// off-field cycles.
TEST_F(ScriptedPitch, PlayersStayOnTheFieldOnBothSides) {
    for (const char side : {'l', 'r'}) {
        for (int unum = 1; unum <= 11; ++unum) {
            int off_field = 0;
            play(7, side, unum, 1500, &off_field);
            EXPECT_LT(off_field, 30) << "side " << side << " unum " << unum;
        }
    }
}

// The player starts at (20, 30) on the left or (-20, 30) on the right. The first command must be a
// move whose x, sign-flipped for the right side, lies in the player's own half.
TEST_F(ScriptedPitch, MovesToOwnHalfBeforeKickOff) {
    for (const char side : {'l', 'r'}) {
        for (int unum = 1; unum <= 11; ++unum) {
            PlayerScript script(3, unum, unum == 1);
            script.setSide(side);
            Body b;
            b.pos = {side == 'l' ? 20.0 : -20.0, 30.0};  // in the opponents' half
            const FullState s = world(0, "before_kick_off", side, unum, b, {0.0, 0.0});
            const Command c = script.decide(&s, "before_kick_off");
            ASSERT_EQ(CommandKind::MOVE, c.kind) << "side " << side << " unum " << unum;
            apply(c.text, side, &b);
            EXPECT_LT(b.pos.x * (side == 'l' ? 1.0 : -1.0), 0.0)
                << "side " << side << " unum " << unum << ": " << c.text;
        }
    }
}

// Gathers the commands of ten field players, numbers 2 to 11 on the left, for 1000 cycles each,
// and sorts every dash into kinds.
TEST_F(ScriptedPitch, ExercisesEveryKindOfMovement) {
    std::vector<std::string> all;
    for (int unum = 2; unum <= 11; ++unum) {
        int off_field = 0;
        const std::vector<std::string> sent = play(1, 'l', unum, 1000, &off_field);
        all.insert(all.end(), sent.begin(), sent.end());
    }
    int backward = 0;
    int sideways = 0;
    int unequal_legs = 0;
    int turns = 0;
    double lowest = 0.0;
    double highest = 0.0;
    for (const std::string& text : all) {
        double power = 0.0;
        double dir = 0.0;
        double pl = 0.0;
        double dl = 0.0;
        double pr = 0.0;
        double dr = 0.0;
        // Two-leg dashes are tried first. One with equal powers matches neither format below and
        // is counted nowhere.
        if (std::sscanf(text.c_str(), "(dash (l %lf %lf) (r %lf %lf))", &pl, &dl, &pr, &dr) == 4 &&
            pl != pr) {
            ++unequal_legs;
        } else if (std::sscanf(text.c_str(), "(dash %lf %lf)", &power, &dir) >= 1) {
            backward += power < 0.0 || std::fabs(dir) > 135.0;
            sideways += std::fabs(dir) >= 45.0 && std::fabs(dir) <= 135.0;
            lowest = std::min(lowest, power);
            highest = std::max(highest, power);
        } else if (text.compare(0, 6, "(turn ") == 0) {
            ++turns;
        }
    }
    EXPECT_GT(backward, 100);
    EXPECT_GT(sideways, 100);
    EXPECT_GT(unequal_legs, 100);
    EXPECT_GT(turns, 100);
    // lowest and highest start at 0, so these checks need the full powers -100 and 100 to occur,
    // and nothing beyond them.
    EXPECT_EQ(-100.0, lowest);
    EXPECT_EQ(100.0, highest);
}

// off_field is only a required out-parameter here. The runs are compared by their lists of
// commands.
TEST_F(ScriptedPitch, SameSeedSameScriptOtherSeedAnother) {
    int off_field = 0;
    const auto first = play(5, 'r', 7, 400, &off_field);
    EXPECT_EQ(first, play(5, 'r', 7, 400, &off_field));
    EXPECT_NE(first, play(6, 'r', 7, 400, &off_field));
}

TEST_F(ScriptedPitch, GoalieCatchesABallInFrontOnEitherSide) {
    // The same scene seen from each side: the ball 1 m ahead and a little to the left of
    // the goalie, inside its own penalty area.
    const struct {
        char side;
        Vec goalie;
        double body;
        Vec ball;
    } cases[] = {
        {'l', {-50.0, 0.0}, 0.0, {-49.2, 0.6}},
        {'r', {50.0, 0.0}, 180.0, {49.2, -0.6}},
    };
    // For the left goalie the ball sits at (0.8, 0.6) relative to it: distance 1.0, angle
    // atan2(0.6, 0.8), about 36.87. For the right goalie facing 180, the offset (-0.8, -0.6) lies
    // at -143.13, which is also 36.87 from its body, so both give (catch 37).
    for (const auto& c : cases) {
        PlayerScript script(1, 1, true);
        script.setSide(c.side);
        Body b;
        b.pos = c.goalie;
        b.body = c.body;
        const FullState s = world(100, "play_on", c.side, 1, b, c.ball);
        const Command cmd = script.decide(&s, "play_on");
        EXPECT_EQ("(catch 37)", cmd.text) << "side " << c.side;
    }
}

// s flips every coordinate for the right side. The near ball is 0.7 ahead and 0.2 to one side,
// about 0.73 m away; the far ball is 20 m straight ahead.
TEST_F(ScriptedPitch, KicksABallWithinReachAndChasesOneOutOfIt) {
    for (const char side : {'l', 'r'}) {
        const double s = side == 'l' ? 1.0 : -1.0;
        PlayerScript script(2, 9, false);
        script.setSide(side);
        Body b;
        b.pos = {-10.0 * s, 0.0};
        b.body = side == 'l' ? 0.0 : 180.0;
        FullState near = world(200, "play_on", side, 9, b, {-9.3 * s, 0.2 * s});
        EXPECT_EQ(CommandKind::KICK, script.decide(&near, "play_on").kind) << "side " << side;
        // Straight ahead and far: run, do not turn.
        FullState far = world(201, "play_on", side, 9, b, {10.0 * s, 0.0});
        EXPECT_EQ(CommandKind::DASH, script.decide(&far, "play_on").kind) << "side " << side;
    }
}

TEST_F(ScriptedPitch, NeckAndArmNowAndThenWithoutChangingTheBodyScript) {
    // Two scripts share a seed and a number, and only the second is asked for extras, each time
    // before its body decision. Equal body commands show that decideExtra leaves the body script's
    // course unchanged.
    PlayerScript plain(9, 6, false);
    PlayerScript with_extras(9, 6, false);
    Body b;
    int extras = 0;
    // Accepted extras are a whole-degree neck turn, pointing at a whole-number distance and
    // direction, or pointing off.
    const std::regex extra(
        "\\(turn_neck -?[0-9]+\\)|\\(pointto [0-9]+ -?[0-9]+\\)|\\(pointto off\\)");
    for (int t = 0; t < 300; ++t) {
        FullState s = world(t, "play_on", 'l', 6, b, {30.0, 25.0});
        addMatesOnBall(&s, 'l', 6);
        const Command c = plain.decide(&s, "play_on");
        const Command e = with_extras.decideExtra();
        ASSERT_EQ(c.text, with_extras.decide(&s, "play_on").text) << "cycle " << t;
        if (e.kind != CommandKind::NONE) {
            ++extras;
            EXPECT_TRUE(std::regex_match(e.text, extra)) << e.text;
        }
        if (c.kind != CommandKind::NONE) {
            apply(c.text, 'l', &b);
        }
    }
    // Extras must come now and then: more than 10 and fewer than 100 over the 300 cycles.
    EXPECT_GT(extras, 10);
    EXPECT_LT(extras, 100);
}

// With no view at all, the script makes one move before the kick-off and nothing on the next
// cycle. After that it dashes in most play_on cycles.
TEST(ScriptedScript, BlindPlayerStillMovesAndNeverCrashes) {
    PlayerScript script(1, 4, false);
    script.setSide('r');
    const Command first = script.decide(nullptr, "before_kick_off");
    EXPECT_EQ(CommandKind::MOVE, first.kind);
    EXPECT_EQ(CommandKind::NONE, script.decide(nullptr, "before_kick_off").kind);
    int dashes = 0;
    for (int i = 0; i < 20; ++i) {
        dashes += script.decide(nullptr, "play_on").kind == CommandKind::DASH;
    }
    EXPECT_GT(dashes, 10);
}

}  // namespace
