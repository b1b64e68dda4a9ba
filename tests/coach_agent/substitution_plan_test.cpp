#include "zelk/coach_agent/substitution_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/output_capture.h"
#include "support/parameters.h"
#include "support/views.h"
#include "zelk/coach_agent/global_visual_sensor.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {
namespace {

// A team whose players ran different stretches at full power (no noise in the views, so the
// estimates are the truth) and then stood still until a kick-in at cycle 100: player 2 ran 90
// cycles, 3 ran 70, 4 ran 50, 5 ran 30 and 6 ran 29; the rest stood. Each sprint costs 55 a
// cycle net: about 3050, 4150, 5250, 6350 and 6405 of 8000 are left, the rest is full.
class SubstitutionPlanTest : public test::DefaultParametersTest {
  protected:
    SubstitutionPlanTest() {
        // rcssserver 19's stamina parameters.
        for (const auto& [name, value] :
             {std::pair<const char*, const char*>{"stamina_max", "8000"},
              {"stamina_inc_max", "45"},
              {"stamina_capacity", "130600"},
              {"recover_dec_thr", "0.3"},
              {"effort_dec_thr", "0.3"},
              {"effort_inc_thr", "0.6"},
              {"max_dash_power", "100"},
              {"min_dash_power", "0"},
              {"half_time", "300"}}) {
            test::setServerParam(name, value);
        }
        test::setPlayerTypes(4);
        test::setPlayerParam("pt_max", "1");
        // Types 1 to 3 faster than the default type, 3 the fastest.
        for (int id = 0; id < 4; ++id) {
            PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), id,
                                                        1.0 + 0.05 * id, 45.0, 0.4, 5.0, 0.006, 0.3,
                                                        0.7, 0.1, 0.0, 1.0, 0.6));
        }
        M_world.setOurSide(LEFT);
        mode("before_kick_off", 0);
        mode("kick_off_l", 0);
        const int ran[TEAM_SIZE] = {0, 90, 70, 50, 30, 29, 0, 0, 0, 0, 0};
        std::vector<test::ViewPlayer> team(TEAM_SIZE);
        std::vector<double> speed(TEAM_SIZE, 0.0);
        for (int i = 0; i < TEAM_SIZE; ++i) {
            team[i].side = LEFT;
            team[i].unum = i + 1;
            team[i].x = -40.0;
            team[i].y = -25.0 + 5.0 * i;
        }
        for (long cycle = 0; cycle <= 100; ++cycle) {
            if (cycle == 1) mode("play_on", 1);
            if (cycle == 100) mode("kick_in_l", 100);
            for (int i = 0; i < TEAM_SIZE && cycle > 0; ++i) {
                // The sprints end together at cycle 90.
                const bool running = cycle > 90 - ran[i] && cycle <= 90;
                const double u = std::min(speed[i] + (running ? 0.6 : 0.0), 1.0);
                team[i].x += u;
                speed[i] = 0.4 * u;
                team[i].vx = speed[i];
            }
            test::View v;
            v.cycle = cycle;
            v.players = team;
            M_sensor.parse(test::seeGlobalText(v), 19.0, {cycle, 0});
            test::OutputCapture quiet;
            M_world.updateAfterView(M_sensor, {cycle, 0});
        }
    }

    void mode(const std::string& text, long cycle) {
        PlayMode m;
        ASSERT_TRUE(m.update(text, {cycle, 0})) << text;
        M_world.updatePlayMode(m, {cycle, 0});
    }

    // After the kick-off: every player on the default type, which the team used eleven times.
    static TypePlanRules rules(int subs_left) {
        TypePlanRules r = TypePlanRules::beforeKickOff();
        r.before_kick_off = false;
        r.subs_left = subs_left;
        r.current.fill(0);
        r.used = {11};
        return r;
    }

    std::string plan(const TypePlanRules& r, const SubstitutionLimits& limits) const {
        std::string s;
        for (const Substitution& c :
             planSubstitutions(M_world, PlayerTypeSet::instance(), r, limits)) {
            s += std::to_string(c.unum) + ":" + std::to_string(c.type) + " ";
        }
        return s;
    }

    FieldViewSensor M_sensor;
    CoachWorldState M_world;
};

TEST_F(SubstitutionPlanTest, TheMostTiredClearlyBelowTheRestGetTheFastestTypesLeft) {
    const auto limits = [](int most, double margin, double min_gain, bool surely) {
        SubstitutionLimits l;
        l.most = most;
        l.margin = margin;
        l.min_gain = min_gain;
        l.surely = surely;
        return l;
    };
    TypePlanRules type3_used = rules(3);
    type3_used.used = {11, 0, 0, 1};
    const struct {
        const char* what;
        TypePlanRules rules;
        SubstitutionLimits limits;
        const char* named;  // unum:type, most tired first
    } cases[] = {
        {"the three lowest, each a margin below the fourth (6350)", rules(3), {}, "2:3 3:2 4:1 "},
        {"two changes left: two names, below the third (5250)", rules(2), {}, "2:3 3:2 "},
        {"4 is 1100 below 5: a margin of 1200 leaves it out", rules(3), limits(3, 0.15, 0.0, false),
         "2:3 3:2 "},
        {"and one of 800 names it", rules(3), limits(3, 0.1, 0.0, false), "2:3 3:2 4:1 "},
        {"a change worth less than 4000 is not made", rules(3), limits(3, 0.125, 4000.0, false),
         "2:3 "},
        {"a type used already is not given again, nor the default type the team has eleven "
         "times",
         type3_used,
         {},
         "2:2 3:1 "},
        {"surely: by the upper bounds, no margin", rules(3), limits(3, 10.0, 0.0, true),
         "2:3 3:2 4:1 "},
        {"no change left", rules(0), {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plan(c.rules, c.limits), c.named) << c.what;
    }
    const std::vector<Substitution> named =
        planSubstitutions(M_world, PlayerTypeSet::instance(), rules(3), SubstitutionLimits());
    ASSERT_EQ(named.size(), 3u);
    EXPECT_NEAR(named[0].stamina, 8000.0 - 90 * 55.0 + 10 * 45.0, 100.0);
    EXPECT_GE(named[0].stamina_high, named[0].stamina);
    EXPECT_NEAR(named[0].gain, 8000.0 - named[0].stamina, 1.0);  // no recovery lost
}

TEST_F(SubstitutionPlanTest, NothingDuringPlayOnOrBeforeTheKickOff) {
    mode("play_on", 100);
    EXPECT_EQ(plan(rules(3), {}), "");
    mode("kick_in_r", 100);
    TypePlanRules before = rules(3);
    before.before_kick_off = true;
    EXPECT_EQ(plan(before, {}), "");
    EXPECT_EQ(plan(rules(3), {}), "2:3 3:2 4:1 ");
}

}  // namespace
}  // namespace zelk
