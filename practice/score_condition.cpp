/*
 * Builds, from a game log, each player's stamina, effort, recovery and capacity at every step,
 * then parses a coach's condition lines and substitution advice and scores them against that
 * record. ConditionTruth::load walks the log frame by frame into a flat step vector, reached
 * through a map from cycle to its steps. It also numbers the stops of play and, when a match.rcl
 * sits beside the log, marks the players whose leg dashes pushed different ways. scoreCondition
 * maps each coach time [cycle, stopped] to a log step and counts interval hits. It collects
 * estimate errors and interval widths as shares of stamina_max and checks the first advice at each
 * stop against the three lowest staminas. ConditionScore::add pools scores across coaches for
 * summary.
 */
#include "score_condition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "replay.h"

namespace practice {

namespace {

// The log prints six significant digits; the coach prints its bounds with three decimals
// (stamina), six (effort, recovery) or one (capacity).
bool within(double v, double low, double high, double printed) {
    // The relative 5e-6 covers the log's six significant digits, and `printed` covers half a unit
    // of the bound's last printed decimal. For example, v = 7000.123 with printed 0.0005 gives tol
    // = 0.035 + 0.0005 ≈ 0.0355, so v may sit that far outside [low, high] and still count.
    const double tol = std::fabs(v) * 5e-6 + printed + 1e-12;
    return low - tol <= v && v <= high + tol;
}

// Takes the vector by value, so sorting leaves the caller's data alone; an empty vector gives 0.0.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // Index floor(q·n), clamped to n−1: with n = 20, q = 0.95 gives 19 and q = 0.5 gives 10 (the
    // upper of the two middle values); with n = 1 every q gives 0.
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    return v[i];
}

// A share of 0.0123 prints as "1.23%".
std::string percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.2f%%", share * 100.0);
    return buf;
}

// Prints the time as the coach writes it, e.g. "[120, 0]".
std::string timeText(long cycle, long stopped) {
    return "[" + std::to_string(cycle) + ", " + std::to_string(stopped) + "]";
}

}  // namespace

bool ConditionTruth::load(const std::string& path) {
    Replay replay;
    if (!replay.load(path, false)) {
        return false;
    }
    // Falls back to 8000 when the log's server parameters lack stamina_max; every error and width
    // is divided by this value.
    M_stamina_max = replay.serverParams().real("stamina_max", 8000.0);
    Frame frame;
    const size_t frames = replay.frameCount();
    bool kicked_off = false;
    int stops = 0;
    bool in_stop = false;
    // Stops at the announced frame count or at the first step that fails, whichever comes first.
    for (size_t i = 0; i < frames && replay.step(&frame); ++i) {
        Step step{};
        for (const PlayerView& p : frame.players) {
            // A negative stamina means the log shows none for this player, so its slot stays
            // unshown.
            if (p.stamina < 0.0) continue;
            // Left players take slots 0–10 and any other side takes 11–21; for example, 'r' number
            // 3 goes to slot 13.
            Values& v = step[(p.side == 'l' ? 0 : 11) + p.unum - 1];
            v.shown = true;
            v.stamina = p.stamina;
            v.effort = p.effort;
            v.recovery = p.recovery;
            v.capacity = p.capacity;
        }
        // Each cycle records the index of its first step and how many steps carried it. stepIndex
        // adds the stopped offset to that first index, so it relies on the steps of a cycle being
        // consecutive.
        auto slot = M_cycle_steps.find(frame.cycle);
        if (slot == M_cycle_steps.end()) {
            M_cycle_steps[frame.cycle] = {M_steps.size(), 1};
        } else {
            ++slot->second.second;
        }
        M_steps.push_back(step);
        // kicked_off latches at the first mode other than before_kick_off. For example, the modes
        // before_kick_off, kick_off_l, play_on, free_kick_r, free_kick_r, play_on store −1, 0, −1,
        // 1, 1, −1.
        if (frame.play_mode != "before_kick_off") kicked_off = true;
        const bool stopped = kicked_off && frame.play_mode != "play_on";
        if (stopped && !in_stop) ++stops;
        in_stop = stopped;
        M_stops.push_back(stopped ? stops - 1 : -1);
    }
    // The server's text log beside the game log, when it kept one.
    const size_t slash = path.rfind('/');
    // The directory part of the path, including its slash; with no slash, match.rcl is looked for
    // in the working directory.
    const std::string rcl =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "match.rcl";
    // The stream only tests that the file opens; loadCommands' result is not checked, and without
    // the file every hiddenCost stays false.
    if (std::ifstream(rcl)) {
        loadCommands(rcl, replay.teamName('l'), replay.teamName('r'));
    }
    return true;
}

// The stopped count is clamped to the cycle's steps. For a cycle held by steps 500–502, stopped 5
// gives 502 and −1 gives 500. An unknown cycle gives M_steps.size(), which at and stopAt treat as
// out of range.
size_t ConditionTruth::stepIndex(long cycle, long stopped) const {
    const auto it = M_cycle_steps.find(cycle);
    if (it == M_cycle_steps.end()) return M_steps.size();
    return it->second.first +
           std::min(static_cast<size_t>(std::max(0L, stopped)), it->second.second - 1);
}

const ConditionTruth::Values* ConditionTruth::at(char side, int unum, long cycle,
                                                 long stopped) const {
    // Numbers outside 1–11 are rejected here; a side other than 'l' reads the right half, as in
    // load.
    if (unum < 1 || unum > 11) return nullptr;
    const size_t i = stepIndex(cycle, stopped);
    if (i >= M_steps.size()) return nullptr;
    const Values& v = M_steps[i][(side == 'l' ? 0 : 11) + unum - 1];
    return v.shown ? &v : nullptr;
}

// A cycle missing from the log yields the sentinel index, and so −1.
int ConditionTruth::stopAt(long cycle, long stopped) const {
    const size_t i = stepIndex(cycle, stopped);
    return i < M_stops.size() ? M_stops[i] : -1;
}

// Stays false for every player until loadCommands has run.
bool ConditionTruth::hiddenCost(char side, int unum) const {
    return unum >= 1 && unum <= 11 && M_hidden[(side == 'l' ? 0 : 11) + unum - 1];
}

int ConditionTruth::hiddenCostPlayers() const {
    return static_cast<int>(std::count(M_hidden.begin(), M_hidden.end(), true));
}

// "TIME\tRecv TEAM_UNUM: (dash (l POWER DIR) (r POWER DIR))": both legs pushing (a power above
// nothing) in different directions, in at least one of twenty of the player's dashes (a few such
// dashes near the ball hide little).
bool ConditionTruth::loadCommands(const std::string& path, const std::string& left_team,
                                  const std::string& right_team) {
    std::ifstream in(path);
    if (!in) return false;
    std::array<long, 22> dashes{}, apart{};
    std::string line;
    while (std::getline(in, line)) {
        // A line counts only if both markers are present and the dash follows the "Recv" marker.
        const size_t recv = line.find("\tRecv ");
        const size_t dash = line.find(": (dash ");
        if (recv == std::string::npos || dash == std::string::npos || dash < recv) continue;
        // The sender sits between "\tRecv " (six characters) and ": (dash ".
        const std::string who = line.substr(recv + 6, dash - recv - 6);
        // Splitting at the last underscore keeps team names that contain underscores: "my_team_7"
        // gives team "my_team" and number 7. A non-numeric tail makes atoi return 0, which the
        // range check rejects.
        const size_t under = who.rfind('_');
        if (under == std::string::npos) continue;
        const std::string team = who.substr(0, under);
        const int unum = std::atoi(who.c_str() + under + 1);
        const char side = team == left_team ? 'l' : team == right_team ? 'r' : 0;
        if (side == 0 || unum < 1 || unum > 11) continue;
        const size_t player = (side == 'l' ? 0 : 11) + static_cast<size_t>(unum) - 1;
        // Every dash, with or without legs, adds to the denominator of the one-in-twenty rule.
        ++dashes[player];
        // Only dashes whose arguments start with a parenthesis list legs; a plain "(dash 100 0)"
        // counts as a dash but can never be apart.
        if (line.compare(dash, 9, ": (dash (") != 0) continue;
        double power[2] = {0.0, 0.0}, dir[2] = {0.0, 0.0};
        bool seen[2] = {false, false};
        // Starts at the space after "dash", which the leading space of the format consumes.
        const char* p = line.c_str() + dash + 7;
        char leg = 0;
        double pw = 0.0, dr = 0.0;
        int used = 0;
        // Reads one "(leg power dir)" group per pass and advances by the %n count until a group
        // fails to match. Only the first group of each leg is kept, and unknown leg letters are
        // skipped.
        while (std::sscanf(p, " (%c %lf %lf)%n", &leg, &pw, &dr, &used) == 3) {
            const int i = leg == 'l' ? 0 : leg == 'r' ? 1 : -1;
            if (i >= 0 && !seen[i]) {
                seen[i] = true;
                power[i] = pw;
                dir[i] = dr;
            }
            p += used;
        }
        // "(l 100 0) (r 80 90)" counts as apart. "(l 100 0) (r 100 0)" has the same directions,
        // and "(l 100 30) (r 0 -30)" has one leg at zero power, so neither counts.
        if (seen[0] && seen[1] && power[0] > 0.0 && power[1] > 0.0 && dir[0] != dir[1]) {
            ++apart[player];
        }
    }
    for (size_t i = 0; i < M_hidden.size(); ++i) {
        // A player is hidden when at least one of every twenty of its dashes is apart: 3 of 60
        // passes (60 ≥ 60), 2 of 60 does not (40 < 60). Each call rewrites all 22 flags.
        M_hidden[i] = apart[i] > 0 && apart[i] * 20 >= dashes[i];
    }
    return true;
}

void ConditionOutput::read(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        // The marker is 13 characters long, so `text` starts just after the opening bracket.
        const size_t at = line.find(" condition: [");
        if (at == std::string::npos) continue;
        const char* text = line.c_str() + at + 13;
        long cycle = 0, stopped = 0;
        int used = 0;
        // Both numbers must parse; %n, which sscanf does not count in its result, moves `text`
        // past the closing bracket.
        if (std::sscanf(text, "%ld, %ld]%n", &cycle, &stopped, &used) != 2) continue;
        text += used;
        Line l;
        l.cycle = cycle;
        l.stopped = stopped;
        char side = 0;
        int cap = 0;
        // All 15 fields must match: side letter, number, then low, high and estimate for s, e, r
        // and c, then the cap flag, which is true for any non-zero value.
        if (std::sscanf(text,
                        " %c %d s %lf %lf %lf e %lf %lf %lf r %lf %lf %lf c %lf %lf %lf cap %d",
                        &side, &l.unum, &l.stamina[0], &l.stamina[1], &l.stamina[2], &l.effort[0],
                        &l.effort[1], &l.effort[2], &l.recovery[0], &l.recovery[1], &l.recovery[2],
                        &l.capacity[0], &l.capacity[1], &l.capacity[2], &cap) == 15 &&
            (side == 'l' || side == 'r')) {
            l.side = side;
            l.at_cap = cap != 0;
            lines.push_back(l);
            continue;
        }
        // A line that is not a full condition line may still be advice. Its "(unum type)" pairs
        // keep only the number. Advice with no pairs is still stored, and scoring counts it as
        // asked.
        if (std::strncmp(text, " substitute ", 12) == 0) {
            Advice a;
            a.cycle = cycle;
            a.stopped = stopped;
            const char* p = text + 12;
            int unum = 0, type = 0, n = 0;
            while (std::sscanf(p, " (%d %d)%n", &unum, &type, &n) == 2) {
                a.unums.push_back(unum);
                p += n;
            }
            advice.push_back(a);
        }
    }
}

bool ConditionOutput::readFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "score_match: cannot open coach output " << path << std::endl;
        return false;
    }
    read(in);
    return true;
}

// Counters are summed and vectors concatenated, so the pooled summary takes its quantiles over
// every coach's values together. hidden_players adds up once per scored coach.
void ConditionScore::add(const ConditionScore& o) {
    player_cycles += o.player_cycles;
    stamina_in += o.stamina_in;
    effort_in += o.effort_in;
    recovery_in += o.recovery_in;
    capacity_in += o.capacity_in;
    capacity_cycles += o.capacity_cycles;
    estimate_errors.insert(estimate_errors.end(), o.estimate_errors.begin(),
                           o.estimate_errors.end());
    own_errors.insert(own_errors.end(), o.own_errors.begin(), o.own_errors.end());
    opponent_errors.insert(opponent_errors.end(), o.opponent_errors.begin(),
                           o.opponent_errors.end());
    visible_errors.insert(visible_errors.end(), o.visible_errors.begin(), o.visible_errors.end());
    hidden_players += o.hidden_players;
    widths_below_cap.insert(widths_below_cap.end(), o.widths_below_cap.begin(),
                            o.widths_below_cap.end());
    widths_at_cap.insert(widths_at_cap.end(), o.widths_at_cap.begin(), o.widths_at_cap.end());
    stops_asked += o.stops_asked;
    stops += o.stops;
    stops_right += o.stops_right;
    named += o.named;
    named_right += o.named_right;
    faults.insert(faults.end(), o.faults.begin(), o.faults.end());
}

std::string ConditionScore::summary() const {
    std::ostringstream os;
    // Coverage shares are taken over player_cycles, or "-" when there were none; capacity uses
    // capacity_cycles instead, since not every step shows capacity.
    const auto share = [this](long n) {
        return player_cycles > 0
                   ? percent(static_cast<double>(n) / static_cast<double>(player_cycles))
                   : std::string("-");
    };
    os << "condition: player-cycles " << player_cycles << ", inside stamina " << share(stamina_in)
       << " effort " << share(effort_in) << " recovery " << share(recovery_in) << " capacity "
       << (capacity_cycles > 0
               ? percent(static_cast<double>(capacity_in) / static_cast<double>(capacity_cycles))
               : std::string("-"))
       << "; stamina estimate error median " << percent(quantile(estimate_errors, 0.5)) << " p95 "
       << percent(quantile(estimate_errors, 0.95)) << " of stamina_max (own "
       << percent(quantile(own_errors, 0.5)) << "/" << percent(quantile(own_errors, 0.95))
       << ", opponents " << percent(quantile(opponent_errors, 0.5)) << "/"
       << percent(quantile(opponent_errors, 0.95)) << "; without the " << hidden_players
       << " players whose legs pushed different ways " << percent(quantile(visible_errors, 0.5))
       << "/" << percent(quantile(visible_errors, 0.95)) << ")"
       << "; width median/p95 below the cap " << percent(quantile(widths_below_cap, 0.5)) << "/"
       << percent(quantile(widths_below_cap, 0.95)) << " (" << widths_below_cap.size()
       << "), at the cap " << percent(quantile(widths_at_cap, 0.5)) << "/"
       << percent(quantile(widths_at_cap, 0.95)) << " (" << widths_at_cap.size() << ")"
       << "; substitutions: players named at " << stops << " of " << stops_asked
       << " stops, all among the three lowest at " << stops_right << " of them ("
       << (stops > 0 ? percent(static_cast<double>(stops_right) / static_cast<double>(stops))
                     : std::string("-"))
       << "), " << named_right << " of the " << named << " named among them";
    return os.str();
}

ConditionScore scoreCondition(const ConditionTruth& truth, const ConditionOutput& out, char side) {
    ConditionScore score;
    const double max = truth.staminaMax();
    // The first view of a cycle is the log's first step of it, whatever stopped count the
    // coach's clock gave it (after a goal the referee's call comes first and counts one).
    std::map<long, long> first_stopped;
    // Keeps the smallest stopped count the coach printed for each cycle. For example, lines at
    // [500, 1] and [500, 2] after a goal set the minimum to 1, so they map to the log's first and
    // second steps of cycle 500.
    for (const ConditionOutput::Line& l : out.lines) {
        auto it = first_stopped.find(l.cycle);
        if (it == first_stopped.end() || l.stopped < it->second) first_stopped[l.cycle] = l.stopped;
    }
    // Cycles with no condition lines keep their stopped count unchanged; advice goes through the
    // same mapping.
    const auto index = [&first_stopped](long cycle, long stopped) {
        const auto it = first_stopped.find(cycle);
        return it == first_stopped.end() ? stopped : stopped - it->second;
    };
    for (const ConditionOutput::Line& l : out.lines) {
        const ConditionTruth::Values* v =
            truth.at(l.side, l.unum, l.cycle, index(l.cycle, l.stopped));
        // Lines for which the log shows no stamina are skipped and not counted in player_cycles.
        if (v == nullptr) continue;
        ++score.player_cycles;
        // Tolerances are half a unit of the coach's printed precision: three decimals give 0.0005,
        // six give 5e-7, and capacity's one decimal gives 0.05.
        const bool s_in = within(v->stamina, l.stamina[0], l.stamina[1], 0.0005);
        const bool e_in = within(v->effort, l.effort[0], l.effort[1], 5e-7);
        const bool r_in = within(v->recovery, l.recovery[0], l.recovery[1], 5e-7);
        score.stamina_in += s_in;
        score.effort_in += e_in;
        score.recovery_in += r_in;
        // Capacity is scored only when the log gave one, since a missing value keeps the default
        // of −1.
        if (v->capacity >= 0.0) {
            ++score.capacity_cycles;
            score.capacity_in += within(v->capacity, l.capacity[0], l.capacity[1], 0.05);
        }
        // Only stamina, effort and recovery misses become faults; a capacity miss shows only in
        // the coverage share and in sound().
        if (!s_in || !e_in || !r_in) {
            char buf[256];
            std::snprintf(buf, sizeof(buf),
                          "%s %c %d: stamina %.3f in [%.3f, %.3f], effort %.6f in [%.6f, %.6f], "
                          "recovery %.6f in [%.6f, %.6f]",
                          timeText(l.cycle, l.stopped).c_str(), l.side, l.unum, v->stamina,
                          l.stamina[0], l.stamina[1], v->effort, l.effort[0], l.effort[1],
                          v->recovery, l.recovery[0], l.recovery[1]);
            score.faults.push_back(buf);
        }
        // Compares the estimate (element 2) with the truth as a share of stamina_max: 7200 against
        // 7000 with a maximum of 8000 gives 0.025, printed as "2.50%".
        const double error = std::fabs(l.stamina[2] - v->stamina) / max;
        score.estimate_errors.push_back(error);
        (l.side == side ? score.own_errors : score.opponent_errors).push_back(error);
        if (!truth.hiddenCost(l.side, l.unum)) score.visible_errors.push_back(error);
        (l.at_cap ? score.widths_at_cap : score.widths_below_cap)
            .push_back((l.stamina[1] - l.stamina[0]) / max);
    }
    // Counts every hidden player in the log, whether or not the coach wrote lines about it.
    score.hidden_players = truth.hiddenCostPlayers();
    // The coach acts once a stop: its first advice there counts.
    std::set<int> stops_advised;
    for (const ConditionOutput::Advice& a : out.advice) {
        const int stop = truth.stopAt(a.cycle, index(a.cycle, a.stopped));
        if (stop >= 0 && !stops_advised.insert(stop).second) continue;
        std::vector<double> staminas;
        // Collects the shown staminas of the coach's own side at the advice's time.
        for (int unum = 1; unum <= 11; ++unum) {
            const ConditionTruth::Values* v =
                truth.at(side, unum, a.cycle, index(a.cycle, a.stopped));
            if (v != nullptr) staminas.push_back(v->stamina);
        }
        // With fewer than three players shown, the advice is not scored at all, not even as asked.
        if (staminas.size() < 3) continue;
        ++score.stops_asked;
        // Advice naming nobody counts as asked but adds nothing to stops.
        if (a.unums.empty()) continue;
        std::sort(staminas.begin(), staminas.end());
        // The third lowest stamina is the threshold, so players tied with it also count as among
        // the three lowest, within the same relative 5e-6 that within allows.
        const double third = staminas[2];
        bool right = true;
        std::string named;
        for (const int unum : a.unums) {
            const ConditionTruth::Values* v =
                truth.at(side, unum, a.cycle, index(a.cycle, a.stopped));
            named += " " + std::to_string(unum) + ":" +
                     (v ? std::to_string(static_cast<int>(v->stamina)) : "?");
            // A named player the log does not show is printed as "?" and counts as wrong.
            const bool among = v != nullptr && v->stamina <= third + std::fabs(third) * 5e-6;
            ++score.named;
            score.named_right += among;
            if (!among) right = false;
        }
        ++score.stops;
        if (right) {
            ++score.stops_right;
        } else {
            // The fault lists each named player with its whole-number stamina beside the
            // threshold.
            score.faults.push_back(timeText(a.cycle, a.stopped) + " substitute" + named +
                                   "; the third lowest stamina is " +
                                   std::to_string(static_cast<int>(third)));
        }
    }
    return score;
}

}  // namespace practice
