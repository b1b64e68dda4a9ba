#include "coach_agent/player_type_analyzer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coach/world_view_helpers.h"
#include "coach_agent/global_visual_sensor.h"
#include "coach_agent/global_world_model.h"
#include "common/play_mode.h"
#include "common/player_param.h"
#include "common/player_type.h"
#include "common/server_param.h"
#include "param/param_map.h"

namespace zelk {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing_views::lineUp;
using testing_views::seeGlobalText;
using testing_views::View;
using testing_views::ViewPlayer;

// The parameters that matter here: decay and reach; the rest as the default type.
struct TypeShape {
    double decay;
    double kickable_margin;
};

class AnalyzerTest : public ::testing::Test {
  protected:
    AnalyzerTest() { restoreDefaults(); }
    ~AnalyzerTest() override { restoreDefaults(); }

    static void restoreDefaults() {
        ServerParam::instance().setDefaults();
        PlayerParam::instance().setDefaults();
        PlayerTypeSet::instance().clear();
        OpponentTypeAnalyzer::resetMaxKickableArea2();
    }

    static void setPlayerTypes(int n) {
        ASSERT_TRUE(PlayerParam::instance()
                        .paramMap()
                        .findLongName("player_types")
                        ->analyze(std::to_string(n)));
    }

    static void addType(int id, const TypeShape& t) {
        PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), id, 1.05, 45.0,
                                                    t.decay, 5.0, 0.006, 0.3, t.kickable_margin,
                                                    0.1, 0.0, 1.0, 0.6));
    }

    // player_types = the number of shapes; ids in order. Then a fresh world (side LEFT).
    void useTypes(const std::vector<TypeShape>& shapes) {
        setPlayerTypes(static_cast<int>(shapes.size()));
        for (std::size_t i = 0; i < shapes.size(); ++i) addType(static_cast<int>(i), shapes[i]);
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(LEFT);
    }

    void referee(const std::string& text, long cycle) {
        ASSERT_TRUE(M_mode.update(text, MatchTime(cycle, 0))) << text;
        M_world->updatePlayMode(M_mode, MatchTime(cycle, 0));
    }

    // Merges the view as the agent does; returns what the analyzer printed.
    std::string see(const View& v, long stopped = 0) {
        const MatchTime t(v.cycle, stopped);
        M_sensor.parse(seeGlobalText(v), 19.0, t);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        M_world->updateAfterView(M_sensor, t);
        M_err = ::testing::internal::GetCapturedStderr();
        return ::testing::internal::GetCapturedStdout();
    }

    const PlayerTrace& opponent(int unum) const {
        return M_world->analyzer().opponents()[unum - 1];
    }

    PlayMode M_mode;
    FieldViewSensor M_sensor;
    std::unique_ptr<CoachWorldState> M_world;
    std::string M_err;
};

// Kickable areas: type 0 1.085, type 1 0.985, type 2 1.185, type 3 1.035.
const std::vector<TypeShape> kKickTypes = {{0.4, 0.7}, {0.4, 0.6}, {0.4, 0.8}, {0.4, 0.65}};

// The ball rests at (20, 5) with right 7 standing 1.0 away, facing it; in the
// third view the ball has been kicked with 1.5 (moved, then decayed by 0.94).
struct KickScene {
    View before = lineUp(0);
    View after = lineUp(0);

    KickScene() {
        for (View* v : {&before, &after}) {
            v->bx = 20.0;
            v->by = 5.0;
            ViewPlayer* kicker = v->find(RIGHT, 7);
            kicker->x = 21.0;
            kicker->y = 5.0;
            kicker->body = 180.0;
        }
        after.bx = 18.5;
        after.bvx = -1.5 * 0.94;
    }
    void place(Side side, int unum, double x, double y) {
        for (View* v : {&before, &after}) {
            v->find(side, unum)->x = x;
            v->find(side, unum)->y = y;
        }
    }
};

TEST_F(AnalyzerTest, LoneKickRulesOutTheTypesThatCannotReachTheBall) {
    useTypes(kKickTypes);
    struct Case {
        const char* name;
        void (*arrange)(KickScene&);
        std::vector<int> excluded;
    } cases[] = {
        {"alone", [](KickScene&) {}, {0, 1, 0, 0}},
        {"a teammate in reach too",
         [](KickScene& s) { s.place(LEFT, 9, 19.1, 5.0); },
         {0, 0, 0, 0}},
        {"only a teammate in reach",
         [](KickScene& s) {
             s.place(LEFT, 9, 19.1, 5.0);
             s.place(RIGHT, 7, 24.0, 9.0);
         },
         {0, 0, 0, 0}},
        {"the kicker turned",
         [](KickScene& s) { s.after.find(RIGHT, 7)->body = 150.0; },
         {0, 0, 0, 0}},
        {"the kicker touches another opponent",
         [](KickScene& s) { s.place(RIGHT, 8, 21.5, 5.0); },
         {0, 0, 0, 0}},
    };
    for (Case& c : cases) {
        PlayerTypeSet::instance().clear();
        OpponentTypeAnalyzer::resetMaxKickableArea2();
        useTypes(kKickTypes);
        KickScene scene;
        c.arrange(scene);
        referee("play_on", 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        for (long cycle = 100; cycle <= 102; ++cycle) {
            View v = cycle < 102 ? scene.before : scene.after;
            v.cycle = cycle;
            see(v);
        }
        EXPECT_EQ(opponent(7).excluded, c.excluded) << c.name;
        EXPECT_EQ(opponent(7).type, -1) << c.name;
    }
}

TEST_F(AnalyzerTest, NothingIsAnalysedRightAfterAModeChangeAGapOrOutsidePlay) {
    struct Case {
        const char* name;
        const char* mode_before;
        const char* mode_at_kick;  // announced in the kick's cycle, or null
        long kick_cycle;
        bool analysed;
    } cases[] = {
        {"play on throughout", "play_on", nullptr, 102, true},
        {"their kick-in throughout", "kick_in_r", nullptr, 102, true},
        {"play mode changed", "play_on", "kick_in_r", 102, false},
        {"set play changed side", "free_kick_l", "free_kick_r", 102, false},
        {"a view missed", "play_on", nullptr, 103, false},
        {"kick-off", "kick_off_r", nullptr, 102, false},
        {"before kick-off", "before_kick_off", nullptr, 102, false},
        {"after a goal", "goal_l_1", nullptr, 102, false},
    };
    for (const Case& c : cases) {
        PlayerTypeSet::instance().clear();
        OpponentTypeAnalyzer::resetMaxKickableArea2();
        M_mode = PlayMode();
        useTypes(kKickTypes);
        KickScene scene;
        referee(c.mode_before, 99);
        M_world->setPlayerType(RIGHT, 7, -1);
        scene.before.cycle = 100;
        see(scene.before);
        scene.before.cycle = 101;
        see(scene.before);
        if (c.mode_at_kick) referee(c.mode_at_kick, c.kick_cycle);
        scene.after.cycle = c.kick_cycle;
        see(scene.after);
        EXPECT_EQ(opponent(7).excluded[1], c.analysed ? 1 : 0) << c.name;
    }
}

// Right 7 runs along y = 5 with 0.8 per cycle; in the third view it has only
// turned, so its speed is its decay times 0.8, plus noise.
View runner(long cycle, double x, double vx, double body) {
    View v = lineUp(cycle);
    ViewPlayer* p = v.find(RIGHT, 7);
    p->x = x;
    p->y = 5.0;
    p->vx = vx;
    p->body = body;
    return v;
}

TEST_F(AnalyzerTest, TurnedPlayerKeepsOnlyTheDecaysThatExplainItsSpeed) {
    // Noise allowed: 0.8 * player_rand 0.05 = 0.04 (per unit of decay).
    useTypes({{0.40, 0.7}, {0.42, 0.7}, {0.45, 0.7}, {0.38, 0.7}});
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    see(runner(100, 30.0, 0.8, 0.0));
    see(runner(101, 30.8, 0.8, 0.0));
    see(runner(102, 31.6, 0.8 * 0.40 + 0.01, 40.0));
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 0, 1, 1));
    EXPECT_TRUE(opponent(7).turned);
}

TEST_F(AnalyzerTest, RoundingOfTheViewDoesNotRuleOutTheTrueDecay) {
    // True speed 0.27635 (shown 0.2763), full noise 0.05 of it, decay 0.3: the true
    // 0.0870503 is shown 0.0871, which exceeds noise + 1e-7 by 2.2e-4 through rounding.
    useTypes({{0.30, 0.7}, {0.34, 0.7}});
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    see(runner(100, 30.0, 0.2763, 0.0));
    see(runner(101, 30.2763, 0.2763, 0.0));
    see(runner(102, 30.5665, 0.0871, 40.0));
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 1));
}

TEST_F(AnalyzerTest, PlayerThatDidNotTurnOrBarelyMovedRulesOutNothing) {
    useTypes({{0.40, 0.7}, {0.60, 0.7}});
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    see(runner(100, 30.0, 0.8, 0.0));
    see(runner(101, 30.8, 0.8, 0.0));
    see(runner(102, 31.6, 0.8, 0.0));       // dashed on: any decay fits
    see(runner(103, 31.605, 0.005, 90.0));  // turned, moved less than 0.01
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 0));
}

// Seven types; only type 4 decays with 0.5.
const std::vector<TypeShape> kSevenTypes = {{0.4, 0.7}, {0.4, 0.7}, {0.4, 0.7}, {0.4, 0.7},
                                            {0.5, 0.7}, {0.4, 0.7}, {0.4, 0.7}};

TEST_F(AnalyzerTest, DeterminesTheOneRemainingTypeOnce) {
    useTypes(kSevenTypes);
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    EXPECT_EQ(see(runner(100, 30.0, 0.8, 0.0)), "");
    EXPECT_EQ(see(runner(101, 30.8, 0.8, 0.0)), "");
    EXPECT_EQ(see(runner(102, 31.6, 0.4, 40.0)),
              "[102, 0] Orcas Coach: determined opponent 7 type = 4\n");
    EXPECT_EQ(opponent(7).type, 4);
    EXPECT_EQ(M_world->playerTypeOf(RIGHT, 7), 4);
    EXPECT_EQ(see(runner(103, 32.0, 0.2, 80.0)), "");
    EXPECT_EQ(see(runner(104, 32.2, 0.1, 120.0)), "");
    EXPECT_EQ(M_world->playerTypeOf(RIGHT, 7), 4);
}

TEST_F(AnalyzerTest, AllTypesExcludedRestartsTheAnalysis) {
    useTypes(kSevenTypes);
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    see(runner(100, 30.0, 0.8, 0.0));
    see(runner(101, 30.8, 0.8, 0.0));
    EXPECT_EQ(see(runner(102, 31.6, 0.48, 40.0)),
              "[102, 0] Orcas Coach: no player type for opponent 7. restart analysis.\n");
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(opponent(7).type, -1);
    EXPECT_EQ(M_world->playerTypeOf(RIGHT, 7), -1);
}

TEST_F(AnalyzerTest, OpponentNearTheBallInOurFreeKickIsDecidedOnlyLater) {
    useTypes(kSevenTypes);
    referee("free_kick_l", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    auto scene = [](long cycle, double x, double vx, double body) {
        View v = runner(cycle, x, vx, body);
        v.bx = 20.0;
        v.by = 5.0;
        return v;
    };
    see(scene(100, 25.0, 0.8, 0.0));
    see(scene(101, 25.8, 0.8, 0.0));
    EXPECT_EQ(see(scene(102, 26.6, 0.4, 40.0)), "") << "within 12 of the ball";
    EXPECT_THAT(opponent(7).excluded, ElementsAre(1, 1, 1, 1, 0, 1, 1));
    EXPECT_TRUE(opponent(7).referee_moved);
    EXPECT_EQ(opponent(7).type, -1);

    referee("play_on", 103);
    EXPECT_EQ(see(scene(103, 27.0, 0.2, 40.0)), "") << "first view after the change";
    EXPECT_EQ(see(scene(104, 27.2, 0.1, 40.0)),
              "[104, 0] Orcas Coach: determined opponent 7 type = 4\n");
}

TEST_F(AnalyzerTest, OpponentGoalieIsTakenAsDefaultAndUnannouncedPlayersStayDefault) {
    useTypes(kSevenTypes);
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 1, -1);
    std::string out;
    for (long cycle = 100; cycle <= 103; ++cycle) out += see(runner(cycle, 30.0, 0.0, 0.0));
    EXPECT_EQ(out, "");
    EXPECT_EQ(opponent(1).type, 0);
    for (int unum = 2; unum <= 11; ++unum) EXPECT_EQ(opponent(unum).type, 0) << unum;
}

TEST_F(AnalyzerTest, TablesFollowPlayerTypesArrivingAfterConstruction) {
    M_world = std::make_unique<CoachWorldState>();  // with the default 7 types
    M_world->setOurSide(LEFT);
    for (const PlayerTrace& t : M_world->analyzer().opponents()) EXPECT_EQ(t.excluded.size(), 7u);

    setPlayerTypes(18);
    M_world->setPlayerType(RIGHT, 3, -1);
    EXPECT_EQ(opponent(3).excluded.size(), 18u);
    see(lineUp(0), 1);
    for (const PlayerTrace& t : M_world->analyzer().opponents()) EXPECT_EQ(t.excluded.size(), 18u);
    for (const PlayerTrace& t : M_world->analyzer().teammates()) EXPECT_EQ(t.excluded.size(), 18u);

    setPlayerTypes(-3);  // nonsense from the server: no types, no conclusions
    M_world->setPlayerType(RIGHT, 3, -1);
    EXPECT_EQ(see(lineUp(0), 2), "");
    EXPECT_TRUE(opponent(3).excluded.empty());
}

TEST_F(AnalyzerTest, LargestReachFollowsTypesArrivingLater) {
    // A partial set first: the largest reach of the two is 1.085.
    setPlayerTypes(3);
    addType(0, {0.4, 0.7});
    addType(1, {0.4, 0.6});
    M_world = std::make_unique<CoachWorldState>();
    M_world->setOurSide(LEFT);
    referee("play_on", 99);
    M_world->setPlayerType(RIGHT, 7, -1);
    M_world->setPlayerType(RIGHT, 8, -1);

    // Right 7 kicks from 1.2: out of every known reach, so no candidate.
    KickScene scene;
    scene.place(RIGHT, 7, 21.2, 5.0);
    scene.place(RIGHT, 8, 17.09, 6.2);
    scene.before.cycle = 100;
    see(scene.before);
    scene.before.cycle = 101;
    see(scene.before);
    scene.after.cycle = 102;
    see(scene.after);
    EXPECT_DOUBLE_EQ(OpponentTypeAnalyzer::max_kickable_area2(), 1.085 * 1.085);
    EXPECT_THAT(opponent(7).excluded, ElementsAre(0, 0, 0));

    // The last type arrives (reach 1.285); the ball rolls on to 1.2 from right 8,
    // which stops it.
    addType(2, {0.4, 0.9});
    View rolling = scene.after;
    rolling.cycle = 103;
    rolling.bx = 18.5 - 1.41;
    rolling.bvx = -1.41 * 0.94;
    EXPECT_EQ(see(rolling), "");
    View stopped = rolling;
    stopped.cycle = 104;
    stopped.bvx = 0.0;
    EXPECT_EQ(see(stopped), "[104, 0] Orcas Coach: determined opponent 8 type = 2\n");
    EXPECT_NEAR(OpponentTypeAnalyzer::max_kickable_area2(), 1.285 * 1.285, 1e-9);
}

// The recorded match, replayed into a coach of each side with every opponent
// announced as changed: whatever the analyzer concludes must be the recorded type.
TEST_F(AnalyzerTest, ReplayOfTheRecordedMatchConcludesOnlyTrueTypes) {
    const testing_views::RecordedMatch match =
        testing_views::readRecordedMatch(ZELK_TEST_DATA_DIR "/recorded-match.rcg.gz");
    ASSERT_FALSE(match.steps.empty());
    ::testing::internal::CaptureStderr();
    const bool server_ok = ServerParam::instance().parse(match.server_param, 19.0);
    const bool player_ok = PlayerParam::instance().parse(match.player_param, 19.0);
    for (const std::string& msg : match.player_types) {
        PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), msg, 19.0));
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(server_ok);
    ASSERT_TRUE(player_ok);
    ASSERT_EQ(PlayerParam::instance().player_types(), 18);
    ASSERT_EQ(PlayerTypeSet::instance().size(), 18u);

    for (Side our : {LEFT, RIGHT}) {
        const Side their = our == LEFT ? RIGHT : LEFT;
        M_world = std::make_unique<CoachWorldState>();
        M_world->setOurSide(our);
        M_mode = PlayMode();
        for (int unum = 1; unum <= 11; ++unum) M_world->setPlayerType(their, unum, -1);

        std::string out;
        std::string mode;
        MatchTime now(-1, 0);
        int determined = 0;
        for (const testing_views::RecordedStep& step : match.steps) {
            now = step.view.cycle == now.cycle ? MatchTime(now.cycle, now.stopped + 1)
                                               : MatchTime(step.view.cycle, 0);
            if (step.mode != mode) {
                mode = step.mode;
                if (M_mode.update(mode, now)) M_world->updatePlayMode(M_mode, now);
            }
            out += see(step.view, now.stopped);
            for (const ViewPlayer& p : step.view.players) {
                if (p.side != their) continue;
                const int t = M_world->analyzer().type(p.unum);
                if (t == -1) continue;
                EXPECT_EQ(t, p.goalie ? 0 : p.type) << "opponent " << p.unum << " at " << now
                                                    << " as " << (our == LEFT ? "l" : "r");
            }
        }
        for (int unum = 1; unum <= 11; ++unum) {
            if (M_world->analyzer().type(unum) > 0) ++determined;
        }
        // Restarts on contradictory evidence are allowed; wrong conclusions are not.
        EXPECT_GT(determined, 0) << out;
    }
}

}  // namespace
}  // namespace zelk
