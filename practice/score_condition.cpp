#include "score_condition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "replay.h"

namespace practice {

namespace {

// The log prints six significant digits; the coach prints its bounds with three decimals
// (stamina), six (effort, recovery) or one (capacity).
bool within(double v, double low, double high, double printed) {
    const double tol = std::fabs(v) * 5e-6 + printed + 1e-12;
    return low - tol <= v && v <= high + tol;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    return v[i];
}

std::string percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.2f%%", share * 100.0);
    return buf;
}

std::string timeText(long cycle, long stopped) {
    return "[" + std::to_string(cycle) + ", " + std::to_string(stopped) + "]";
}

}  // namespace

bool ConditionTruth::load(const std::string& path) {
    Replay replay;
    if (!replay.load(path, false)) {
        return false;
    }
    M_stamina_max = replay.serverParams().real("stamina_max", 8000.0);
    Frame frame;
    const size_t frames = replay.frameCount();
    for (size_t i = 0; i < frames && replay.step(&frame); ++i) {
        Step step{};
        for (const PlayerView& p : frame.players) {
            if (p.stamina < 0.0) continue;
            Values& v = step[(p.side == 'l' ? 0 : 11) + p.unum - 1];
            v.shown = true;
            v.stamina = p.stamina;
            v.effort = p.effort;
            v.recovery = p.recovery;
            v.capacity = p.capacity;
        }
        auto slot = M_cycle_steps.find(frame.cycle);
        if (slot == M_cycle_steps.end()) {
            M_cycle_steps[frame.cycle] = {M_steps.size(), 1};
        } else {
            ++slot->second.second;
        }
        M_steps.push_back(step);
    }
    return true;
}

const ConditionTruth::Values* ConditionTruth::at(char side, int unum, long cycle,
                                                 long stopped) const {
    if (unum < 1 || unum > 11) return nullptr;
    const auto it = M_cycle_steps.find(cycle);
    if (it == M_cycle_steps.end()) return nullptr;
    const size_t index =
        std::min(static_cast<size_t>(std::max(0L, stopped)), it->second.second - 1);
    const Values& v = M_steps[it->second.first + index][(side == 'l' ? 0 : 11) + unum - 1];
    return v.shown ? &v : nullptr;
}

void ConditionOutput::read(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(" condition: [");
        if (at == std::string::npos) continue;
        const char* text = line.c_str() + at + 13;
        long cycle = 0, stopped = 0;
        int used = 0;
        if (std::sscanf(text, "%ld, %ld]%n", &cycle, &stopped, &used) != 2) continue;
        text += used;
        Line l;
        l.cycle = cycle;
        l.stopped = stopped;
        char side = 0;
        int cap = 0;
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

void ConditionScore::add(const ConditionScore& o) {
    player_cycles += o.player_cycles;
    stamina_in += o.stamina_in;
    effort_in += o.effort_in;
    recovery_in += o.recovery_in;
    capacity_in += o.capacity_in;
    capacity_cycles += o.capacity_cycles;
    estimate_errors.insert(estimate_errors.end(), o.estimate_errors.begin(),
                           o.estimate_errors.end());
    widths_below_cap.insert(widths_below_cap.end(), o.widths_below_cap.begin(),
                            o.widths_below_cap.end());
    widths_at_cap.insert(widths_at_cap.end(), o.widths_at_cap.begin(), o.widths_at_cap.end());
    stops += o.stops;
    stops_right += o.stops_right;
    faults.insert(faults.end(), o.faults.begin(), o.faults.end());
}

std::string ConditionScore::summary() const {
    std::ostringstream os;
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
       << percent(quantile(estimate_errors, 0.95)) << " of stamina_max"
       << "; width median/p95 below the cap " << percent(quantile(widths_below_cap, 0.5)) << "/"
       << percent(quantile(widths_below_cap, 0.95)) << " (" << widths_below_cap.size()
       << "), at the cap " << percent(quantile(widths_at_cap, 0.5)) << "/"
       << percent(quantile(widths_at_cap, 0.95)) << " (" << widths_at_cap.size() << ")"
       << "; substitutions among the three lowest at " << stops_right << " of " << stops
       << " stops";
    return os.str();
}

ConditionScore scoreCondition(const ConditionTruth& truth, const ConditionOutput& out, char side) {
    ConditionScore score;
    const double max = truth.staminaMax();
    // The first view of a cycle is the log's first step of it, whatever stopped count the
    // coach's clock gave it (after a goal the referee's call comes first and counts one).
    std::map<long, long> first_stopped;
    for (const ConditionOutput::Line& l : out.lines) {
        auto it = first_stopped.find(l.cycle);
        if (it == first_stopped.end() || l.stopped < it->second) first_stopped[l.cycle] = l.stopped;
    }
    const auto index = [&first_stopped](long cycle, long stopped) {
        const auto it = first_stopped.find(cycle);
        return it == first_stopped.end() ? stopped : stopped - it->second;
    };
    for (const ConditionOutput::Line& l : out.lines) {
        const ConditionTruth::Values* v =
            truth.at(l.side, l.unum, l.cycle, index(l.cycle, l.stopped));
        if (v == nullptr) continue;
        ++score.player_cycles;
        const bool s_in = within(v->stamina, l.stamina[0], l.stamina[1], 0.0005);
        const bool e_in = within(v->effort, l.effort[0], l.effort[1], 5e-7);
        const bool r_in = within(v->recovery, l.recovery[0], l.recovery[1], 5e-7);
        score.stamina_in += s_in;
        score.effort_in += e_in;
        score.recovery_in += r_in;
        if (v->capacity >= 0.0) {
            ++score.capacity_cycles;
            score.capacity_in += within(v->capacity, l.capacity[0], l.capacity[1], 0.05);
        }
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
        score.estimate_errors.push_back(std::fabs(l.stamina[2] - v->stamina) / max);
        (l.at_cap ? score.widths_at_cap : score.widths_below_cap)
            .push_back((l.stamina[1] - l.stamina[0]) / max);
    }
    for (const ConditionOutput::Advice& a : out.advice) {
        std::vector<double> staminas;
        for (int unum = 1; unum <= 11; ++unum) {
            const ConditionTruth::Values* v =
                truth.at(side, unum, a.cycle, index(a.cycle, a.stopped));
            if (v != nullptr) staminas.push_back(v->stamina);
        }
        if (staminas.size() < 3) continue;
        std::sort(staminas.begin(), staminas.end());
        const double third = staminas[2];
        bool right = true;
        std::string named;
        for (const int unum : a.unums) {
            const ConditionTruth::Values* v =
                truth.at(side, unum, a.cycle, index(a.cycle, a.stopped));
            named += " " + std::to_string(unum) + ":" +
                     (v ? std::to_string(static_cast<int>(v->stamina)) : "?");
            if (v == nullptr || v->stamina > third + std::fabs(third) * 5e-6) right = false;
        }
        ++score.stops;
        if (right) {
            ++score.stops_right;
        } else {
            score.faults.push_back(timeText(a.cycle, a.stopped) + " substitute" + named +
                                   "; the third lowest stamina is " +
                                   std::to_string(static_cast<int>(third)));
        }
    }
    return score;
}

}  // namespace practice
