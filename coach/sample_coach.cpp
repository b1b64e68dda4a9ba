/*
 * Runs the coach's decisions each time it wakes. Once per process, during the stoppage at cycle 0,
 * it gives four fixed groups of uniform numbers one player type each, with each type given at most
 * once. After that it tells its players the opponents' types by freeform message whenever they
 * differ from what the players were last told. Each message sent waits in M_said until the server
 * answers. A confirmed answer makes its types the announced ones. An unanswered one forces the
 * next message out even if nothing changed.
 */
#include "coach/sample_coach.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/common/server_param.h"
#include "zelk/net/basic_client.h"
#include "zelk/param/cmd_line_parser.h"
#include "zelk/param/param_map.h"
#include "zelk/util/player_types_message.h"

namespace zelk {

namespace {

// Process-wide on purpose: the substitution happens once per program run.
bool g_first_substitution_done = false;

// The top speed the choice ranks by: a non-finite one ranks as the slowest, so
// that the order stays strict and such a type is never preferred.
double rankedSpeed(const PlayerType& t) {
    const double speed = t.reachable_speed_max();
    return std::isfinite(speed) ? speed : -std::numeric_limits<double>::infinity();
}

// Stamina a player of this type loses per cycle while holding top speed.
double netCost(const PlayerType& t) {
    return t.dashPowerForTopSpeed(t.effort_max()) - t.stamina_inc_max();
}

}  // namespace

SampleCoach::SampleCoach()
    : M_group_a{9, 10, 11}, M_group_b{2, 3, 6}, M_group_c{4, 5}, M_group_d{7, 8} {
    // Before anything is said, told() compares against these zeros. An unknown type (-1) differs
    // from zero but only counts as news once something was confirmed or is pending, so nothing
    // goes out until some type is found.
    M_announced_opponent_types.fill(0);
}

bool SampleCoach::first_substitution_done() { return g_first_substitution_done; }

void SampleCoach::resetFirstSubstitution() { g_first_substitution_done = false; }

bool SampleCoach::configure(CmdLineParser& cmd_parser) {
    ParamMap my_params("");

    if (!CoachAgent::configure(cmd_parser)) {
        my_params.printHelp(std::cout, true);
        if (client()) client()->setServerAlive(false);
        return false;
    }

    reportUnknownOptions(cmd_parser);
    return true;
}

void SampleCoach::decideAction() {
    tryFirstSubstitution();
    announceOpponentTypes();
}

void SampleCoach::tryFirstSubstitution() {
    if (g_first_substitution_done) return;
    const MatchTime& now = world().time();
    // Only in the stoppage before kick-off, and only after more than ten stopped cycles there. The
    // flag is set even if the server turns the changes down, so the substitution never repeats.
    if (now.cycle != 0 || now.stopped <= 10) return;
    substituteFieldPlayers();
    g_first_substitution_done = true;
}

void SampleCoach::substituteFieldPlayers() {
    // The table goes through C's stderr, which does not flush std::cout first as
    // std::cerr does: what this wake-up wrote to std::cout comes before it.
    std::cout.flush();
    std::fprintf(stderr,
                 "id speed step inc  power  stam decay moment dprate   karea  krand effmax "
                 "effmin\n");

    std::vector<const PlayerType*> candidates;
    for (const auto& entry : PlayerTypeSet::instance().playerTypeMap()) {
        const PlayerType& t = entry.second;
        candidates.push_back(&t);
        const double power = t.dashPowerForTopSpeed(t.effort_max());
        std::fprintf(
            stderr, "%d  %.3f  %2d  %.1f %5.1f %5.1f %.3f  %4.1f  %.5f  %.3f  %.2f  %.3f  %.3f\n",
            t.id(), t.reachable_speed_max(), t.cycles_to_top_speed(), t.stamina_inc_max(), power,
            power - t.stamina_inc_max(), t.player_decay(), t.inertia_moment(), t.dash_power_rate(),
            t.kickable_area(), t.kick_rand(), t.effort_max(), t.effort_min());
    }
    std::fflush(stderr);

    // Each call sees the type the previous group took added to M_used_types, so the groups get
    // different types. A 0 from chooseType leaves that group and the rest of its turn unchanged.
    for (const std::vector<int>* group : {&M_group_a, &M_group_b, &M_group_c, &M_group_d}) {
        changeGroupType(*group, chooseType(candidates));
    }
}

int SampleCoach::chooseType(const std::vector<const PlayerType*>& candidates) const {
    if (candidates.empty()) return 0;

    // The floor is the default type's speed while type 0 is still unused. Otherwise it stays at
    // 1.0.
    double floor_speed = 1.0;
    std::vector<const PlayerType*> kept;
    for (const PlayerType* t : candidates) {
        if (M_used_types.count(t->id())) continue;
        kept.push_back(t);
        if (t->id() == 0) floor_speed = rankedSpeed(*t);
    }
    if (kept.empty()) return 0;

    std::stable_sort(kept.begin(), kept.end(), [](const PlayerType* a, const PlayerType* b) {
        if (rankedSpeed(*a) != rankedSpeed(*b)) {
            return rankedSpeed(*a) > rankedSpeed(*b);
        }
        return a->id() > b->id();
    });

    const PlayerType* chosen = kept.front();
    double chosen_speed = rankedSpeed(*chosen);
    // When even the fastest remaining type is below the floor, it is returned without the
    // tie-breaks.
    if (floor_speed > chosen_speed) return chosen->id();

    int best_cycles = 100;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const PlayerType* t = kept[i];
        // The window follows the current choice. With speeds 1.200, 1.195 and 1.188, taking 1.195
        // for fewer cycles moves the limit to 1.185, so 1.188 is still compared.
        if (i > 0 && (floor_speed > rankedSpeed(*t) || chosen_speed - 0.01 > rankedSpeed(*t))) {
            break;
        }
        if (t->cycles_to_top_speed() < best_cycles) {
            chosen = t;
            chosen_speed = rankedSpeed(*t);
            best_cycles = t->cycles_to_top_speed();
        } else if (t->cycles_to_top_speed() == best_cycles && netCost(*chosen) > netCost(*t)) {
            chosen = t;
            chosen_speed = rankedSpeed(*t);
        }
    }
    return chosen->id();
}

void SampleCoach::changeGroupType(const std::vector<int>& group, int type) {
    if (type == 0) return;

    const std::string& team = config().team_name();
    // Only a warning: the change requests still go out for every member.
    if (static_cast<long>(group.size()) > PlayerParam::instance().pt_max()) {
        std::cerr << team << " coach: "
                  << " ***WARNING** too many player " << group.size() << " to substitute to "
                  << type << std::endl;
    }
    if (M_used_types.count(type)) {
        std::cerr << team << " coach: "
                  << " ***ERROR*** player type " << type << "  is already used." << std::endl;
        return;
    }
    for (int unum : group) {
        std::cout << team << " coach: "
                  << "change player " << unum << " to type " << type << '\n';
        doChangePlayerType(unum, type);
    }
    // Recorded once the requests are sent, whatever the server answers.
    M_used_types.insert(type);
}

const std::array<int, TEAM_SIZE>& SampleCoach::told() const {
    return M_said.empty() ? M_announced_opponent_types : M_said.back().types;
}

void SampleCoach::announceOpponentTypes() {
    const CoachWorldState& wm = world();
    if (!wm.canSendFreeform()) return;

    const Side their_side = opposite(wm.our_side());
    const std::array<int, TEAM_SIZE>& told_types = told();
    // Even a pending, unconfirmed message counts as having told something, so a type that turns
    // unknown after it is news.
    const bool told_any = M_announced_once || !M_said.empty();
    std::array<int, TEAM_SIZE> types;
    bool news = M_tell_all;
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        const int t = wm.playerTypeOf(their_side, unum);
        types[unum - 1] = t;
        // A type found is news; so is one no longer known that the players were told: they
        // must not go on with it.
        const int was = told_types[unum - 1];
        // For example, was 3 and now -1 with told_any set: news. Was 0 (nothing said yet) and now
        // -1: not news.
        if (t != was && (t != -1 || (told_any && was != -1))) news = true;
    }
    if (!news) return;

    // The form the players read with zelk/util/player_types_message.h.
    const std::string msg = writePlayerTypesMessage(types);

    // Only a message the server took is queued. If sending fails, told() is unchanged and the same
    // news is found at the next chance.
    if (sayFreeform(msg)) {
        M_said.push_back(Said{msg, types});
        M_tell_all = false;
    }

    std::cout << config().team_name() << " Coach: " << wm.time() << " send freeform " << msg
              << '\n';
}

void SampleCoach::onOpponentTypeEvent(const OpponentTypeEvent& event) {
    // Other kinds of event wait for the next decision.
    if (event.kind == OpponentTypeEvent::CHANGED_BY_NOTICE) announceOpponentTypes();
}

void SampleCoach::onRequestAnswer(const RequestAnswer& answer) {
    if (answer.kind != CoachCommand::SAY) return;
    // Matches the first queued message whose text appears in the answered request.
    const auto said = std::find_if(M_said.begin(), M_said.end(), [&](const Said& s) {
        return answer.request.find(s.text) != std::string::npos;
    });
    if (said == M_said.end()) return;
    switch (answer.outcome) {
        case RequestAnswer::CONFIRMED:
            M_announced_opponent_types = said->types;
            M_announced_once = true;
            break;
        case RequestAnswer::REFUSED:
            // Not heard: what it told is compared again with what the players know.
            break;
        case RequestAnswer::UNANSWERED:
            M_tell_all = true;
            break;
    }
    M_said.erase(said);
}

}  // namespace zelk
