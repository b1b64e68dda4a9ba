// Parameter sets the practice server announces: the server parameters, the player parameters and
// the heterogeneous player types, with their two message forms (named pairs from protocol 8 on,
// positional values below it).
#ifndef ZELK_PRACTICE_PARAMS_H
#define ZELK_PRACTICE_PARAMS_H

#include <string>
#include <utility>
#include <vector>

#include "rng.h"

namespace practice {

// An ordered list of (name, value text) pairs; the value text is written as it is.
class ParamSet {
  public:
    explicit ParamSet(std::string tag = "") : M_tag(std::move(tag)) {}

    const std::string& tag() const { return M_tag; }
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return M_pairs; }

    // Replaces the value of an existing name or appends the pair.
    void set(const std::string& name, const std::string& value);
    bool has(const std::string& name) const;
    // The value text, or fallback when the name is missing.
    std::string text(const std::string& name, const std::string& fallback = "") const;
    // The value read as a number, or fallback when the name is missing or not a number.
    double real(const std::string& name, double fallback) const;
    int integer(const std::string& name, int fallback) const;
    bool flag(const std::string& name, bool fallback) const;

    // "(TAG (name value)(name value)...)" by name, as the server writes it, with only the
    // parameters a coach of that protocol version is told.
    std::string namedMessage(double version = 1000.0) const;

    // Reads a named message "(TAG (name value)...)" (as a recorded game log holds it).
    // Returns false, leaving out unchanged, when the text is not of that form.
    static bool parseNamed(const std::string& message, ParamSet* out);

  private:
    std::string M_tag;
    std::vector<std::pair<std::string, std::string>> M_pairs;
};

// The server parameters of a recent server as the simulation uses them.
ParamSet defaultServerParams();
// The player parameters of a recent server (18 types, pt_max 1).
ParamSet defaultPlayerParams();

// "(server_param v1 v2 ...)" with the 103 values of the positional form; values that the set
// lacks are taken from the defaults.
std::string positionalServerParam(const ParamSet& server);
// "(player_param ...)" with player_types, subs_max, pt_max and the 16 delta values.
std::string positionalPlayerParam(const ParamSet& player);

struct PlayerTypeSpec {
    int id = 0;
    double player_speed_max = 1.05;
    double stamina_inc_max = 45.0;
    double player_decay = 0.4;
    double inertia_moment = 5.0;
    double dash_power_rate = 0.006;
    double player_size = 0.3;
    double kickable_margin = 0.7;
    double kick_rand = 0.1;
    double extra_stamina = 50.0;
    double effort_max = 1.0;
    double effort_min = 0.6;
    double kick_power_rate = 0.027;
    double foul_detect_probability = 0.5;
    double catchable_area_l_stretch = 1.0;

    double kickableArea(double ball_size) const {
        return player_size + kickable_margin + ball_size;
    }
};

// The type message in the form of the protocol version: named from 8 on, positional below;
// from 14 on with the kick power rate, foul detection and catch stretch, from 18 on with the
// players' observation lengths and from 19 on with the sight noise rates.
std::string playerTypeMessage(const PlayerTypeSpec& type, double version);

// A recorded named "(player_type (id N)...)" message with only the fields a coach of that
// protocol version is told, in their order.
std::string playerTypeForVersion(const std::string& message, double version);

// A number as the server writes it, as a C++ stream does by default: six significant digits,
// no trailing zeros ("0.00543794", "125.096", "-0", "4.97e-06").
std::string formatSignificant(double value);

// Reads a named "(player_type (id N)(name value)...)" message; unknown names are skipped.
// Returns false when no id could be read.
bool parsePlayerType(const std::string& message, PlayerTypeSpec* out);

// Type 0 from the server parameters, then player_types - 1 heterogeneous types drawn within the
// player parameters' delta ranges.
std::vector<PlayerTypeSpec> generatePlayerTypes(const ParamSet& server, const ParamSet& player,
                                                Rng& rng);

}  // namespace practice

#endif
