// The scorer of a coach's condition lines: a small game log with every player's stamina, the
// server's text log beside it, and coach lines whose intervals, estimates and substitutions are
// right or wrong by construction.
#include "score_condition.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using practice::ConditionOutput;
using practice::ConditionScore;
using practice::ConditionTruth;

// Cycles 1 to 20: play on, a stop (an offside then a free kick) at cycles 8 to 10, play on,
// a kick-in at 15 and 16, play on. Left player u has stamina 1000 u at every step (player 1,
// the goalie, 1000; player 3, 3000: the three lowest are 1, 2 and 3); right players 8000.
// In the text log left 4 sends a dash with its legs apart once in four dashes, left 5 once in
// forty; the rest dash plainly.
class ConditionFiles {
  public:
    ConditionFiles() {
        char dir[] = "/tmp/zelk-condition-XXXXXX";
        M_dir = mkdtemp(dir);
        std::ofstream rcg(M_dir + "/match.rcg");
        rcg << "ULG6\n(server_param (stamina_max 8000))\n(team 1 Alpha Beta 0 0)\n";
        for (long c = 1; c <= 20; ++c) {
            const char* mode = c == 1    ? "play_on"
                               : c == 8  ? "offside_l"
                               : c == 9  ? "free_kick_r"
                               : c == 11 ? "play_on"
                               : c == 15 ? "kick_in_l"
                               : c == 17 ? "play_on"
                                         : nullptr;
            if (mode) rcg << "(playmode " << c << ' ' << mode << ")\n";
            rcg << "(show " << c << " ((b) 0 0 0 0)";
            for (const char side : {'l', 'r'}) {
                for (int u = 1; u <= 11; ++u) {
                    rcg << " ((" << side << ' ' << u << ") 0 " << (u == 1 ? "0x9" : "0x1") << ' '
                        << -10 + u << " 5 0 0 0 0 (v h 180) (fp 0 0) (s "
                        << (side == 'l' ? 1000 * u : 8000) << " 1 1 130600) (c 0 0 0 0 1 0 1 0 0 "
                        << "0 0 0))";
                }
            }
            rcg << ")\n";
        }
        std::ofstream rcl(M_dir + "/match.rcl");
        for (int i = 0; i < 40; ++i) {
            rcl << i + 1 << ",0\tRecv Alpha_4: "
                << (i % 4 == 0 ? "(dash (l 80 30) (r 80 -30))" : "(dash 100)") << "\n";
            rcl << i + 1 << ",0\tRecv Alpha_5: "
                << (i == 0 ? "(dash (l 80 30) (r 80 -30))" : "(dash (l 80 0) (r 60 0))") << "\n";
            // Legs apart that push nothing (a power of 0) spend nothing either.
            rcl << i + 1 << ",0\tRecv Alpha_6: (dash (l 0 30) (r 80 -30))\n";
        }
    }
    ~ConditionFiles() {
        std::remove((M_dir + "/match.rcg").c_str());
        std::remove((M_dir + "/match.rcl").c_str());
        rmdir(M_dir.c_str());
    }
    std::string rcg() const { return M_dir + "/match.rcg"; }

  private:
    std::string M_dir;
};

// A coach line for left player u at cycle c: stamina interval and estimate.
std::string line(long c, int u, double low, double high, double estimate) {
    char buf[256];
    std::snprintf(buf, sizeof(buf),
                  "Alpha condition: [%ld, 0] l %d s %.3f %.3f %.3f e 1 1 1 r 1 1 1 c 130600 "
                  "130600 130600 cap 0 sd 10\n",
                  c, u, low, high, estimate);
    return buf;
}

ConditionScore score(const ConditionTruth& truth, const std::string& lines) {
    ConditionOutput out;
    std::istringstream in(lines);
    out.read(in);
    return practice::scoreCondition(truth, out, 'l');
}

TEST(ConditionScore, StopsCountOnceAndNamesAreCheckedAgainstTheThreeLowest) {
    ConditionFiles files;
    ConditionTruth truth;
    ASSERT_TRUE(truth.load(files.rcg()));
    EXPECT_EQ(truth.stopAt(5, 0), -1);
    EXPECT_EQ(truth.stopAt(8, 0), truth.stopAt(10, 0));
    EXPECT_NE(truth.stopAt(8, 0), truth.stopAt(15, 0));
    const ConditionScore s = score(truth,
                                   // The first stop: named 2 and 3, right; asked again at the
                                   // free kick, which does not count.
                                   "Alpha condition: [8, 0] substitute (2 5)(3 6)\n"
                                   "Alpha condition: [9, 0] substitute (7 5)\n"
                                   // The second: 4 is not among the three lowest.
                                   "Alpha condition: [15, 0] substitute (2 5)(4 6)\n");
    EXPECT_EQ(s.stops_asked, 2);
    EXPECT_EQ(s.stops, 2);
    EXPECT_EQ(s.stops_right, 1);
    EXPECT_EQ(s.named, 4);
    EXPECT_EQ(s.named_right, 3);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_NE(s.faults[0].find("[15, 0] substitute 2:2000 4:4000"), std::string::npos)
        << s.faults[0];

    // Asked and naming nobody: a stop asked about, nothing to check.
    const ConditionScore quiet = score(truth, "Alpha condition: [15, 0] substitute \n");
    EXPECT_EQ(quiet.stops_asked, 1);
    EXPECT_EQ(quiet.stops, 0);
}

TEST(ConditionScore, PlayersWhoseLegsPushedApartAreScoredApart) {
    ConditionFiles files;
    ConditionTruth truth;
    ASSERT_TRUE(truth.load(files.rcg()));
    EXPECT_TRUE(truth.hiddenCost('l', 4));   // one dash in four
    EXPECT_FALSE(truth.hiddenCost('l', 5));  // one in forty
    EXPECT_FALSE(truth.hiddenCost('l', 6));  // a leg of no power
    EXPECT_EQ(truth.hiddenCostPlayers(), 1);
    // Left 4's estimate is 800 off (10% of stamina_max), left 2's 80 off (1%) and left 3's 100
    // (1.25%); the intervals of 4 and 2 hold the truth, left 3's misses it. Without left 4, the
    // larger of the two left is the median and the 95th percentile.
    const ConditionScore s = score(truth, line(5, 4, 0, 8000, 4800) + line(5, 2, 0, 8000, 2080) +
                                              line(5, 3, 3100, 8000, 3100));
    EXPECT_EQ(s.player_cycles, 3);
    EXPECT_EQ(s.stamina_in, 2);
    EXPECT_FALSE(s.sound());
    EXPECT_EQ(s.visible_errors.size(), 2u);
    EXPECT_EQ(s.estimate_errors.size(), 3u);
    EXPECT_EQ(s.own_errors.size(), 3u);
    EXPECT_NE(
        s.summary().find("without the 1 players whose legs pushed different ways 1.25%/1.25%"),
        std::string::npos)
        << s.summary();
}

}  // namespace
