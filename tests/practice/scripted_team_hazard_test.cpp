// The scripted team's hazard styles: the numbers read from the server, where a failed kick must
// happen, when a scene is all in place, and what each player does in it. Kick and type numbers
// are the real server's (tests/data, protocol 19).
#include "scripted_team_hazard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_team_world.h"
#include "support/files.h"

namespace {

using namespace scripted;

// The types of tests/data/player_types_v19.txt by kickable area: 4 1.176477, 12 1.160828,
// 7 1.153615, 5 1.143319, 3 1.138993, 15 1.134802, ..., 0 1.085, ..., 2 1.023184, ...
class HazardScene : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(readParameters(zelk::test::readDataMessage("server_param_v19.txt"), &M_ph));
        for (const std::string& line : zelk::test::readDataLines("player_types_v19.txt")) {
            ASSERT_TRUE(readParameters(line, &M_ph)) << line;
        }
        M_style.failed_kicks = true;
    }

    static FieldPlayer player(char side, int unum, int type, Vec pos, double body = 0.0) {
        FieldPlayer p;
        p.side = side;
        p.unum = unum;
        p.type = type;
        p.goalie = unum == 1;
        p.pos = pos;
        p.body = body;
        p.stamina = 8000.0;
        return p;
    }

    // A failed kick all in place: statue l6 (type 2, reach 1.023) 1.17 from the ball, between
    // the two largest areas; holder l10 0.7 from it; r9 1.35 away facing it.
    static FullState readyScene() {
        FullState w;
        w.time = 300;
        w.play_mode = "play_on";
        w.ball = {-13.83, -15.0};
        w.players = {player('l', 6, 2, {-15.0, -15.0}), player('l', 10, 0, {-13.83, -14.3}),
                     player('r', 9, 1, {-13.83, -16.35}, 90.0)};
        return w;
    }

    void expectWindow(const FullState& w, const FieldPlayer& kicker, double lo, double hi,
                      const char* name) const {
        double got_lo = 0.0;
        double got_hi = 0.0;
        failedKickWindow(w, M_ph, M_style, kicker, &got_lo, &got_hi);
        EXPECT_NEAR(lo, got_lo, 1e-9) << name;
        EXPECT_NEAR(hi, got_hi, 1e-9) << name;
    }

    Physics M_ph;
    Style M_style;
};

TEST_F(HazardScene, ReadsTheKickNumbersFromTheServersMessages) {
    EXPECT_DOUBLE_EQ(0.085, M_ph.ball_size);
    EXPECT_DOUBLE_EQ(1.2, M_ph.catchable_area_l);
    EXPECT_DOUBLE_EQ(10.0, M_ph.foul_exponent);
    EXPECT_EQ(18u, M_ph.types.size());
    EXPECT_NEAR(1.176477, M_ph.kickableArea(4), 1e-12);
    EXPECT_NEAR(1.085, M_ph.kickableArea(0), 1e-12);
    // No such type: the default type's numbers.
    EXPECT_NEAR(1.085, M_ph.kickableArea(-1), 1e-12);
    EXPECT_NEAR(1.085, M_ph.kickableArea(40), 1e-12);

    for (const char* other : {"(player_type (player_size 0.3)(kickable_margin 0.9))",
                              "(player_type (id -1)(kickable_margin 0.9))",
                              "(see_global 0 ((b) 0 0 0 0))", "(player_param (pt_max 1))"}) {
        Physics before = M_ph;
        EXPECT_FALSE(readParameters(other, &M_ph)) << other;
        EXPECT_EQ(before.types.size(), M_ph.types.size()) << other;
        EXPECT_NEAR(1.176477, M_ph.kickableArea(4), 1e-12) << other;
    }
}

TEST_F(HazardScene, TheWindowLiesWhereOnlyTheLargestTypeLeftSeemsToReach) {
    FullState w = readyScene();
    const FieldPlayer statue = w.players[0];
    // Running teammates hold types 0 and 1 (the goalie counts too): 4 and 12 are left on top.
    w.players.push_back(player('l', 1, 1, {-50.0, 0.0}));
    expectWindow(w, statue, 1.161828, 1.175477, "4 and 12 on top");
    // 4 taken by a runner: 12 and 7 (0.0072 apart).
    w.players.push_back(player('l', 5, 4, {-30.0, 0.0}));
    expectWindow(w, statue, 1.154615, 1.159828, "12 and 7 on top");
    // 12 and 7 taken too: 5 and 3 are 0.0043 apart, too near to aim between: just beyond.
    w.players.push_back(player('l', 3, 12, {-30.0, 5.0}));
    w.players.push_back(player('l', 4, 7, {-30.0, 9.0}));
    expectWindow(w, statue, 1.026184, 1.056184, "band too narrow");
    // Statues hide their types: a statue of type 4 leaves 4 on top.
    FullState with_statue = readyScene();
    with_statue.players.push_back(player('l', 7, 4, {-22.0, 4.0}));
    expectWindow(with_statue, statue, 1.161828, 1.175477, "statue of type 4");
    // The kicker is the largest type itself: just beyond its own reach.
    expectWindow(w, player('l', 6, 4, {-15.0, -15.0}), 1.179477, 1.209477, "kicker on top");
}

TEST_F(HazardScene, ReadyOnlyWhenEveryoneIsInPlace) {
    Scene scene;
    const FullState ready = readyScene();
    ASSERT_TRUE(failedKickReady(ready, M_ph, M_style, &scene));
    EXPECT_EQ(&ready.players[0], scene.kicker);
    EXPECT_EQ(&ready.players[1], scene.holder);
    EXPECT_EQ(&ready.players[2], scene.pusher);

    struct Case {
        const char* name;
        void (*change)(FullState*, Style*);
    };
    const Case cases[] = {
        {"ball rolling",
         [](FullState* w, Style*) {
             w->ball_vel = {0.05, 0.0};
         }},
        {"ball within the kicker's reach",
         [](FullState* w, Style*) {
             w->players[0].pos = {-14.83, -15.0};
         }},
        {"ball beyond the window",
         [](FullState* w, Style*) {
             w->players[0].pos = {-15.03, -15.0};
         }},
        {"holder out of reach",
         [](FullState* w, Style*) {
             w->players[1].pos = {-13.83, -13.9};
         }},
        {"tackler turned away", [](FullState* w, Style*) { w->players[2].body = -90.0; }},
        {"tackler too far",
         [](FullState* w, Style*) {
             w->players[2].pos = {-13.83, -16.7};
         }},
        {"tackler is the goalie", [](FullState* w, Style*) { w->players[2].goalie = true; }},
        {"not play on", [](FullState* w, Style*) { w->play_mode = "free_kick_l"; }},
        {"style without failed kicks", [](FullState*, Style* s) { s->failed_kicks = false; }},
    };
    for (const Case& c : cases) {
        FullState w = readyScene();
        Style style = M_style;
        c.change(&w, &style);
        EXPECT_FALSE(failedKickReady(w, M_ph, style, &scene)) << c.name;
    }
}

TEST_F(HazardScene, EachPlayerDoesItsPartInTheScene) {
    const FullState w = readyScene();
    const struct {
        char side;
        int unum;
        const char* command;  // "" for none
        HazardScript::SceneKind scene;
    } cases[] = {
        {'l', 6, "(kick 60 0)", HazardScript::SceneKind::FOUL_TACKLE},
        // Holding still: a dash now could earn a card.
        {'l', 10, "", HazardScript::SceneKind::NONE},
        // Far back, pushing the ball away from the statue (body 90 - 150 = -60 degrees).
        {'r', 9, "(tackle -150 on)", HazardScript::SceneKind::NONE},
    };
    for (const auto& c : cases) {
        HazardScript script(M_style, &M_ph, 1, c.unum, false);
        script.setSide(c.side);
        Command out;
        ASSERT_TRUE(script.decide(&w, "play_on", &out)) << c.side << c.unum;
        EXPECT_EQ(c.command, out.text) << c.side << c.unum;
        EXPECT_EQ(c.scene, script.lastScene()) << c.side << c.unum;
    }
}

TEST_F(HazardScene, StatuesStandWhereTheyWerePutAndNeverRun) {
    HazardScript statue(M_style, &M_ph, 3, 8, false);
    statue.setSide('r');
    FullState w = readyScene();
    w.play_mode = "before_kick_off";
    w.players.push_back(player('r', 8, 3, {20.0, 20.0}));
    Command out;
    ASSERT_TRUE(statue.decide(&w, "before_kick_off", &out));
    // In its own frame, as the server reads a move.
    EXPECT_EQ("(move -13 19)", out.text);

    for (int t = 0; t < 400; ++t) {
        w.time = t;
        w.play_mode = t % 50 < 40 ? "play_on" : "kick_in_l";
        w.ball = {-30.0 + t * 0.15, (t % 7) * 3.0 - 9.0};
        w.players.back().pos = {13.0, -19.0};
        ASSERT_TRUE(statue.decide(&w, w.play_mode, &out));
        EXPECT_TRUE(out.kind == CommandKind::NONE || out.kind == CommandKind::TURN)
            << "cycle " << t << ": " << out.text;
    }
}

TEST_F(HazardScene, TheGoalieCatchesBesideItsStatueOrWhenTheBallIsNearest) {
    Style punches;
    punches.punches = true;
    // Goalie l1 at its spot, statue l2 (type 2, reach 1.023) beside it.
    const auto scene = [](Vec ball, Vec vel) {
        FullState w;
        w.time = 500;
        w.play_mode = "play_on";
        w.ball = ball;
        w.ball_vel = vel;
        w.players = {player('l', 1, 0, {-50.5, 0.0}), player('l', 2, 2, {-50.5, -1.75})};
        return w;
    };
    const struct {
        const char* name;
        FullState w;
        int last_catch;
        bool catches;
        bool beside;
    } cases[] = {
        {"beside the statue", scene({-50.0, -0.6}, {-0.1, 0.0}), -100, true, true},
        {"still coming nearer", scene({-49.6, 0.4}, {-0.1, 0.0}), -100, false, false},
        {"at its nearest", scene({-49.6, 0.4}, {0.1, 0.0}), -100, true, false},
        {"at rest", scene({-49.6, 0.4}, {0.0, 0.0}), -100, true, false},
        {"within the catch ban", scene({-50.0, -0.6}, {-0.1, 0.0}), 496, false, false},
        {"out of reach", scene({-48.9, 0.0}, {0.1, 0.0}), -100, false, false},
    };
    for (const auto& c : cases) {
        Scene s;
        EXPECT_EQ(c.catches, goalieCatches(c.w, M_ph, punches, 'l', c.last_catch, &s)) << c.name;
        if (c.catches) {
            EXPECT_EQ(&c.w.players[0], s.pusher) << c.name;
            EXPECT_EQ(c.beside ? &c.w.players[1] : nullptr, s.kicker) << c.name;
        }
        EXPECT_FALSE(goalieCatches(c.w, M_ph, M_style, 'l', c.last_catch, &s))
            << c.name << ": not in a style without punches";
    }
}

TEST(HazardKick, KicksSoThatTheBallStopsWhereItShould) {
    Physics ph;
    const auto kicker = [](double body) {
        FieldPlayer p;
        p.type = 0;
        p.body = body;
        return p;
    };
    const struct {
        const char* name;
        double body;
        Vec ball;
        Vec vel;
        Vec target;
        const char* command;
    } cases[] = {
        // 3 m at rest: 0.18 a step, at 0.027 less 0.041 for the ball's 0.115 m gap.
        {"ahead at rest", 0.0, {0.5, 0.0}, {0.0, 0.0}, {3.5, 0.0}, "(kick 6.9522 0)"},
        {"ahead rolling", 0.0, {0.5, 0.0}, {0.1, 0.0}, {3.5, 0.0}, "(kick 3.0899 0)"},
        // The ball to the side costs a quarter of the rate per half circle.
        {"ball to the right", 90.0, {0.5, 0.0}, {0.0, 0.0}, {3.5, 0.0}, "(kick 7.9943 -90)"},
        {"far", 0.0, {0.0, 0.6}, {0.0, 0.0}, {0.0, -20.0}, "(kick 57.3502 -90)"},
        {"stopped dead", 0.0, {0.5, 0.0}, {0.3, 0.1}, {0.5, 0.0}, "(kick 12.2138 -161.5651)"},
        {"beyond the power", 0.0, {0.5, 0.0}, {0.0, 0.0}, {60.5, 0.0}, "(kick 100 0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command, kickToStop(kicker(c.body), ph, c.ball, c.vel, c.target).text)
            << c.name;
    }
}

TEST(HazardStyle, ReadsItsName) {
    const struct {
        const char* name;
        bool ok;
        bool still, failed_kicks, punches;
        std::vector<int> statues;
    } cases[] = {
        {"moves", true, false, false, false, {}},
        {"still", true, true, false, false, {6, 7, 8}},
        {"failed-kicks", true, false, true, false, {6, 7, 8}},
        {"punches", true, false, false, true, {2}},
        {"hazards", true, true, true, true, {2, 6, 7, 8}},
        {"Hazards", false, false, false, false, {}},
        {"", false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        Style s;
        EXPECT_EQ(c.ok, parseStyle(c.name, &s)) << c.name;
        EXPECT_EQ(c.still, s.still) << c.name;
        EXPECT_EQ(c.failed_kicks, s.failed_kicks) << c.name;
        EXPECT_EQ(c.punches, s.punches) << c.name;
        EXPECT_EQ(c.statues, statuesOf(s)) << c.name;
    }
}

}  // namespace
