// sample_coach plus the lines a real match scores its condition model by: every player's
// condition at every view ("Larks condition: [C, S] l 5 s LOW HIGH EST e ... r ... c ... cap
// 0|1 sd SPREAD"), the substitutions the helper names at each stop where changes are left (it sends
// none: "Larks condition: [C, S] substitute (5 12)(7 3)", nothing after "substitute" when it
// names nobody) and, as type_probe_coach, its own
// players' types whenever they change. Nothing else differs from sample_coach.
#include <array>
#include <cstdio>
#include <iostream>

#include "coach/sample_coach.h"
#include "zelk/coach_agent/substitution_plan.h"
#include "zelk/common/player_param.h"
#include "zelk/common/player_type.h"
#include "zelk/net/program_entry.h"

namespace {

class ConditionProbeCoach : public zelk::SampleCoach {
  public:
    void decideAction() override {
        zelk::SampleCoach::decideAction();
        const zelk::CoachWorldState& wm = world();
        if (wm.our_side() == zelk::NEUTRAL || wm.time().cycle < 0) {
            return;
        }
        writeOwnTypes();
        if (wm.time() == M_last_written) {
            return;
        }
        M_last_written = wm.time();
        writeConditions();
        writeSubstitutions();
    }

  private:
    void writeOwnTypes() {
        const zelk::CoachWorldState& wm = world();
        std::array<int, zelk::TEAM_SIZE> types{};
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            types[unum - 1] = wm.playerTypeOf(wm.our_side(), unum);
        }
        if (M_types_written && types == M_types) {
            return;
        }
        M_types_written = true;
        M_types = types;
        std::cout << config().team_name() << " probe: " << wm.time() << " own player types ";
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            std::cout << '(' << unum << ' ' << types[unum - 1] << ')';
        }
        std::cout << '\n';
    }

    void writeConditions() const {
        const zelk::CoachWorldState& wm = world();
        char line[512];
        for (const zelk::Side side : {zelk::LEFT, zelk::RIGHT}) {
            for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
                const zelk::PlayerCondition& c = wm.condition(side, unum);
                if (!c.known) {
                    continue;
                }
                std::snprintf(line, sizeof(line),
                              " %c %d s %.3f %.3f %.3f e %.6f %.6f %.6f r %.6f %.6f %.6f c %.1f "
                              "%.1f %.1f cap %d sd %.1f",
                              side == zelk::LEFT ? 'l' : 'r', unum, c.stamina.low, c.stamina.high,
                              c.stamina_estimate, c.effort.low, c.effort.high, c.effort_estimate,
                              c.recovery.low, c.recovery.high, c.recovery_estimate, c.capacity.low,
                              c.capacity.high, c.capacity_estimate, c.at_speed_cap ? 1 : 0,
                              c.stamina_spread);
                std::cout << config().team_name() << " condition: " << wm.time() << line << '\n';
            }
        }
    }

    // What the helper would change at this stop; the changes left are subs_max less the
    // changes the server announced for this team after the kick-off.
    void writeSubstitutions() {
        const zelk::CoachWorldState& wm = world();
        const zelk::PlayMode& mode = wm.play_mode();
        if (mode.type() == zelk::PLAY_ON || mode.type() == zelk::BEFORE_KICK_OFF ||
            wm.time().cycle <= 0 || mode.type() == M_last_mode) {
            M_last_mode = mode.type();
            return;
        }
        M_last_mode = mode.type();
        zelk::TypePlanRules rules = zelk::TypePlanRules::beforeKickOff();
        rules.before_kick_off = false;
        rules.subs_left = zelk::PlayerParam::instance().subs_max();
        for (int unum = 1; unum <= zelk::TEAM_SIZE; ++unum) {
            const int type = wm.playerTypeOf(wm.our_side(), unum);
            rules.current[unum - 1] = type;
            if (type >= 0) {
                if (type >= static_cast<int>(rules.used.size())) {
                    rules.used.resize(static_cast<size_t>(type) + 1, 0);
                }
                ++rules.used[static_cast<size_t>(type)];
            }
        }
        // Written when it names nobody too: the stop was asked about.
        const std::vector<zelk::Substitution> plan =
            zelk::planSubstitutions(wm, zelk::PlayerTypeSet::instance(), rules);
        std::cout << config().team_name() << " condition: " << wm.time() << " substitute ";
        for (const zelk::Substitution& s : plan) {
            std::cout << '(' << s.unum << ' ' << s.type << ')';
        }
        std::cout << '\n';
    }

    bool M_types_written = false;
    std::array<int, zelk::TEAM_SIZE> M_types{};
    zelk::MatchTime M_last_written;
    zelk::PlayModeType M_last_mode = zelk::PLAY_ON;
};

// Static storage, as in sample_coach: the program entry's signal handling reaches it until exit.
ConditionProbeCoach g_coach;

}  // namespace

int main(int argc, char** argv) { return zelk::runProgram(g_coach, argc, argv); }
