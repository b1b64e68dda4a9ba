#include "zelk/coach_agent/type_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/parameters.h"
#include "zelk/coach_agent/global_world_model.h"
#include "zelk/common/play_mode.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"

namespace zelk {
namespace {

using test::DefaultParametersTest;
using test::setPlayerParam;
using test::setPlayerTypes;

// Types 0 to 5 told apart by the order of each case only; the plan never looks at
// their physics when it is given an order.
class TypePlanTest : public DefaultParametersTest {
  protected:
    TypePlanTest() {
        setPlayerTypes(6);
        for (int id = 0; id < 6; ++id) insertType(id, 1.05, 0.4);
    }

    static void insertType(int id, double speed_max, double decay) {
        PlayerTypeSet::instance().insert(PlayerType(ServerParam::instance(), id, speed_max, 45.0,
                                                    decay, 5.0, 0.006, 0.3, 0.7, 0.1, 0.0, 1.0,
                                                    0.6));
    }
};

// Best first: the ids in `best_first`; type 0 ranks where it stands in that list.
TypeOrder rankedAs(std::vector<int> best_first) {
    return [best_first](const PlayerType& a, const PlayerType& b) {
        auto rank = [&best_first](int id) {
            for (std::size_t i = 0; i < best_first.size(); ++i) {
                if (best_first[i] == id) return static_cast<int>(i);
            }
            return static_cast<int>(best_first.size());
        };
        return rank(a.id()) < rank(b.id());
    };
}

std::string show(const std::vector<TypeChange>& plan) {
    std::string s;
    for (const TypeChange& c : plan) s += std::to_string(c.unum) + ":" + std::to_string(c.type) + " ";
    return s;
}

TEST_F(TypePlanTest, EveryChosenTypeIsOneTheServerAccepts) {
    struct Case {
        const char* what;
        TypePlanRules rules;
        std::vector<int> players;
        std::vector<int> best_first;
        const char* plan;
    };
    TypePlanRules one;  // before the kick-off, pt_max 1
    TypePlanRules two = one;
    two.pt_max = 2;
    TypePlanRules any_default = one;  // allow_mult_default_type on
    any_default.allow_mult_default_type = true;
    TypePlanRules already = one;
    already.current[8] = 5;  // 9 has the best type since a change before the kick-off
    TypePlanRules after = one;  // types 4 and 5 never used
    after.before_kick_off = false;
    after.subs_left = 3;
    after.current = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0};
    after.used = {7, 1, 1, 1};
    TypePlanRules one_left = after;
    one_left.subs_left = 1;
    TypePlanRules none_left = after;
    none_left.subs_left = 0;
    const std::vector<Case> cases = {
        {"pt_max 1: one type each, best first", one, {9, 10, 11, 2}, {5, 4, 3, 2, 1, 0},
         "9:5 10:4 11:3 2:2 "},
        {"pt_max 2: two of each", two, {9, 10, 11, 2}, {5, 4, 3, 2, 1, 0}, "9:5 10:5 11:4 2:4 "},
        {"the default type limited: the best left, default or worse", one, {9, 10, 11, 2},
         {5, 4, 0, 3, 2, 1}, "9:5 10:4 11:0 2:3 "},
        {"the default type for all: nothing worse than it", any_default, {9, 10, 11, 2},
         {5, 4, 0, 3, 2, 1}, "9:5 10:4 "},
        {"the default type limited: every player of ten gets one", one,
         {9, 10, 11, 7, 8, 2, 3, 6, 4, 5}, {5, 4, 0, 3, 2, 1}, "9:5 10:4 11:0 7:3 8:2 2:1 "},
        {"a player keeps the best type it can have", already, {9, 10}, {5, 4, 3, 2, 1, 0},
         "10:4 "},
        {"the best type held by a player not in the plan", already, {10, 11}, {5, 4, 3, 2, 1, 0},
         "10:4 11:3 "},
        {"bad and repeated numbers are skipped", one, {0, 12, 9, 9, 10}, {5, 4, 3, 2, 1, 0},
         "9:5 10:4 "},
        {"after the kick-off: a used type is gone", after, {7, 8, 9}, {5, 4, 3, 2, 1, 0},
         "7:5 8:4 "},
        {"after the kick-off: each change costs a substitution", one_left, {7, 8},
         {5, 4, 3, 2, 1, 0}, "7:5 "},
        {"after the kick-off: no change left", none_left, {7}, {5, 4, 3, 2, 1, 0}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<TypeChange> plan =
            planPlayerTypes(PlayerTypeSet::instance(), c.rules, c.players, rankedAs(c.best_first));
        EXPECT_EQ(show(plan), c.plan) << c.what;
    }
}

TEST_F(TypePlanTest, FasterTypeRanksBySpeedThenCyclesThenCost) {
    test::restoreParameterDefaults();
    setPlayerTypes(3);
    // Decay 0.4 gives the default type's top speed of about 1.0; a smaller decay a
    // lower top speed; a cap below it a lower one still.
    insertType(0, 1.05, 0.4);
    insertType(1, 1.05, 0.3);
    insertType(2, 0.8, 0.4);
    const PlayerTypeSet& set = PlayerTypeSet::instance();
    EXPECT_TRUE(fasterType(*set.get(0), *set.get(1)));
    EXPECT_TRUE(fasterType(*set.get(1), *set.get(2)));
    EXPECT_FALSE(fasterType(*set.get(2), *set.get(0)));
    EXPECT_FALSE(fasterType(*set.get(0), *set.get(0)));

    // With the default order the default type is the best. When every player may keep
    // it, nothing is changed; when only one may, the others take the next best rather
    // than what the server would hand out at the kick-off.
    TypePlanRules rules;
    rules.allow_mult_default_type = true;
    EXPECT_TRUE(planPlayerTypes(set, rules, {9, 10}).empty());
    rules.allow_mult_default_type = false;
    EXPECT_EQ(show(planPlayerTypes(set, rules, {9, 10})), "9:0 10:1 ");
}

TEST_F(TypePlanTest, RulesBeforeTheKickOffComeFromThePlayerParameters) {
    setPlayerParam("pt_max", "3");
    setPlayerParam("subs_max", "5");
    setPlayerParam("allow_mult_default_type", "1");
    const TypePlanRules rules = TypePlanRules::beforeKickOff();
    EXPECT_EQ(rules.pt_max, 3);
    EXPECT_TRUE(rules.allow_mult_default_type);
    EXPECT_EQ(rules.subs_left, 5);
    EXPECT_TRUE(rules.before_kick_off);
    EXPECT_EQ(rules.current[0], -1);
}

// Before the kick-off only the types the server named count; from the kick-off the world
// model's tally of types used and substitutions made decides what is left.
TEST_F(TypePlanTest, RulesFromTheWorldModelFollowTheKickOff) {
    setPlayerParam("subs_max", "3");
    setPlayerParam("pt_max", "1");
    CoachWorldState world;
    world.setOurSide(RIGHT);
    world.setPlayerType(RIGHT, 9, 5);
    TypePlanRules before = TypePlanRules::fromWorld(world);
    EXPECT_TRUE(before.before_kick_off);
    EXPECT_EQ(before.current[8], 5);
    EXPECT_EQ(before.current[1], -1) << "not named: counts for no type yet";
    EXPECT_EQ(show(planPlayerTypes(PlayerTypeSet::instance(), before, {10, 9, 11},
                                   rankedAs({5, 4, 3, 2, 1, 0}))),
              "10:4 11:3 ");

    world.setPlayerType(RIGHT, 2, 1);  // the server's assignment
    PlayMode kick_in;
    kick_in.update("kick_in_l", MatchTime(0, 0));
    world.updatePlayMode(kick_in, MatchTime(0, 0));
    kick_in.update("kick_in_l", MatchTime(40, 0));
    world.updatePlayMode(kick_in, MatchTime(40, 0));
    world.setPlayerType(RIGHT, 3, 4);
    const TypePlanRules during = TypePlanRules::fromWorld(world);
    EXPECT_FALSE(during.before_kick_off);
    EXPECT_EQ(during.current[1], 1);
    EXPECT_EQ(during.current[0], 0) << "not named after the assignment: the default type";
    EXPECT_EQ(during.subs_left, 2);
    EXPECT_EQ(during.used, (std::vector<int>{9, 1, 0, 0, 1, 1}));
    EXPECT_EQ(show(planPlayerTypes(PlayerTypeSet::instance(), during, {7, 8, 10},
                                   rankedAs({5, 4, 3, 2, 1, 0}))),
              "7:3 8:2 ") << "5, 4 and 1 used; two substitutions left";
}

}  // namespace
}  // namespace zelk
