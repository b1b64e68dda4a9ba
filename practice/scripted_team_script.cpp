#include "scripted_team_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace scripted {

namespace {

constexpr double PITCH_HALF_LENGTH = 52.5;
constexpr double GOAL_HALF_WIDTH = 7.01;
constexpr double PENALTY_AREA_X = PITCH_HALF_LENGTH - 16.5;
constexpr double PENALTY_AREA_HALF_WIDTH = 20.16;
// Below every type's kickable distance (player size, ball size and the smallest margin).
constexpr double KICK_REACH = 1.0;
constexpr double CATCH_REACH = 1.4;
constexpr double BALL_DECAY = 0.94;
// The default type's inertia: a turn at speed needs this much more moment.
constexpr double INERTIA_MOMENT = 5.0;
constexpr int SEGMENT_CYCLES = 40;
constexpr int CATCH_BAN_CYCLES = 6;
constexpr int SET_PLAY_HANDS_OFF = 20;

std::string num(double v) { return formatNumber(v, 2); }
Command make(CommandKind kind, std::string text) { return makeCommand(kind, std::move(text)); }
Command dash(double power, double dir) {
    if (dir == 0.0) {
        return make(CommandKind::DASH, "(dash " + num(power) + ")");
    }
    return make(CommandKind::DASH, "(dash " + num(power) + " " + num(dir) + ")");
}
Command turn(double moment) { return make(CommandKind::TURN, "(turn " + num(moment) + ")"); }
Command kick(double power, double dir) {
    return make(CommandKind::KICK, "(kick " + num(power) + " " + num(dir) + ")");
}
Command tackle(double dir) { return make(CommandKind::TACKLE, "(tackle " + num(dir) + ")"); }
Command catchBall(double dir) { return make(CommandKind::CATCH, "(catch " + num(dir) + ")"); }
Command move(Vec p) { return make(CommandKind::MOVE, "(move " + num(p.x) + " " + num(p.y) + ")"); }

// The global direction a dash of this power and relative direction pushes the player.
double pushDir(double body, double power, double dir) {
    return normDeg(body + dir + (power < 0.0 ? 180.0 : 0.0));
}

bool endsWithSide(const std::string& mode, const std::string& stem, char side) {
    return mode.size() == stem.size() + 2 && mode.compare(0, stem.size(), stem) == 0 &&
           mode[stem.size()] == '_' && mode[stem.size() + 1] == side;
}

// Modes in which one side must put the ball back in play.
bool isSetPlayOf(const std::string& mode, char side) {
    for (const char* stem : {"kick_off", "kick_in", "free_kick", "corner_kick", "goal_kick",
                             "indirect_free_kick", "goalie_catch_ball"}) {
        if (endsWithSide(mode, stem, side)) {
            return true;
        }
    }
    return false;
}

bool isKickOffPositioning(const std::string& mode) {
    return mode == "before_kick_off" || mode == "goal_l" || mode == "goal_r";
}

}  // namespace

std::string formatNumber(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    std::string s(buf);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    if (s == "-0") {
        s = "0";
    }
    return s;
}

Command makeCommand(CommandKind kind, std::string text) {
    Command c;
    c.kind = kind;
    c.text = std::move(text);
    return c;
}

const char* commandKindName(CommandKind kind) {
    switch (kind) {
        case CommandKind::NONE:
            return "none";
        case CommandKind::DASH:
            return "dash";
        case CommandKind::LEG_DASH:
            return "leg_dash";
        case CommandKind::TURN:
            return "turn";
        case CommandKind::KICK:
            return "kick";
        case CommandKind::TACKLE:
            return "tackle";
        case CommandKind::CATCH:
            return "catch";
        case CommandKind::MOVE:
            return "move";
        case CommandKind::TURN_NECK:
            return "turn_neck";
        case CommandKind::POINTTO:
            return "pointto";
    }
    return "none";
}

PlayerScript::PlayerScript(std::uint64_t seed, int unum, bool goalie)
    : M_seed(seed),
      M_unum(unum),
      M_goalie(goalie),
      M_rng(seed * 0x2545F4914F6CDD1DULL + static_cast<std::uint64_t>(unum) * 7919ULL),
      M_extra_rng(seed * 0xD1B54A32D192ED03ULL + static_cast<std::uint64_t>(unum) * 104729ULL) {}

Command PlayerScript::decideExtra() {
    const double r = M_extra_rng.uniform(0.0, 1.0);
    if (r < 0.08) {
        return make(CommandKind::TURN_NECK,
                    "(turn_neck " + num(std::round(M_extra_rng.uniform(-180.0, 180.0))) + ")");
    }
    if (r < 0.10) {
        return make(CommandKind::POINTTO,
                    "(pointto " + num(std::round(M_extra_rng.uniform(1.0, 30.0))) + " " +
                        num(std::round(M_extra_rng.uniform(-180.0, 180.0))) + ")");
    }
    if (r < 0.12) {
        return make(CommandKind::POINTTO, "(pointto off)");
    }
    return Command();
}

Command PlayerScript::decide(const FullState* world, const std::string& play_mode) {
    if (M_phase_mode != play_mode) {
        M_phase_mode = play_mode;
        M_phase_moves = 0;
    }
    const FieldPlayer* self = world != nullptr ? world->find(M_side, M_unum) : nullptr;
    if (self == nullptr) {
        return decideBlind(play_mode);
    }

    // Everything below thinks in this team's frame: the server's frame turned half a circle
    // for the right side.
    const double flip = M_side == 'l' ? 1.0 : -1.0;
    auto own = [flip](Vec v) { return Vec{v.x * flip, v.y * flip}; };
    View v;
    v.time = world->time;
    v.me.pos = own(self->pos);
    v.me.vel = own(self->vel);
    v.me.body = M_side == 'l' ? self->body : normDeg(self->body + 180.0);
    v.me.stamina = self->stamina;
    v.ball = own(world->ball);
    v.ball_vel = own(world->ball_vel);
    for (const FieldPlayer& p : world->players) {
        const bool statue =
            std::find(M_statues.begin(), M_statues.end(), p.unum) != M_statues.end();
        if (p.side == M_side && p.unum != M_unum && !p.goalie && !statue && v.mate_count < 12) {
            v.mates[v.mate_count++] = own(p.pos);
        } else if (p.side != M_side && v.opponent_count < 12) {
            v.opponents[v.opponent_count++] = own(p.pos);
        }
    }
    // Rest before the server starts to cut effort and recovery (below 30% of the maximum).
    if (v.me.stamina < 2600.0) {
        M_resting = true;
    } else if (v.me.stamina > 5000.0) {
        M_resting = false;
    }
    const int segment = std::max(0, v.time) / SEGMENT_CYCLES;
    if (segment != M_segment) {
        startSegment(segment);
    }

    if (isKickOffPositioning(play_mode)) {
        return decideKickOffPosition(v, play_mode);
    }
    if (M_goalie) {
        return decideGoalie(v, play_mode);
    }
    if (play_mode == "play_on") {
        return decidePlayOn(v);
    }
    // The goalie's own catch is its to kick out.
    const bool ours =
        isSetPlayOf(play_mode, M_side) && !endsWithSide(play_mode, "goalie_catch_ball", M_side);
    return decideSetPlay(v, ours);
}

// Without a full state there is nothing to aim at: paired dashes that cancel each other keep
// the player near where it stands.
Command PlayerScript::decideBlind(const std::string& play_mode) {
    if (isKickOffPositioning(play_mode)) {
        if (M_phase_moves > 0) {
            return Command();
        }
        ++M_phase_moves;
        return move(formation());
    }
    if (play_mode != "play_on") {
        return Command();
    }
    const int step = M_blind_step++;
    if (step % 7 == 6) {
        return turn(M_rng.uniform(-180.0, 180.0));
    }
    if (step % 2 == 0) {
        M_last_power = std::round(M_rng.uniform(0.0, 100.0));
        M_last_dir = std::round(M_rng.uniform(-180.0, 180.0));
        return dash(M_last_power, M_last_dir);
    }
    return dash(M_last_power, normDeg(M_last_dir + 180.0));
}

Vec PlayerScript::formation() const {
    static const Vec spots[11] = {{-50.0, 0.0},  {-38.0, -20.0}, {-40.0, -7.0}, {-40.0, 7.0},
                                  {-38.0, 20.0}, {-24.0, -24.0}, {-25.0, -8.0}, {-25.0, 8.0},
                                  {-24.0, 24.0}, {-11.0, -6.0},  {-1.0, 0.0}};
    return spots[std::max(1, std::min(11, M_unum)) - 1];
}

Command PlayerScript::decideKickOffPosition(const View& v, const std::string& play_mode) {
    (void)play_mode;
    const Vec spot = formation();
    // Another move only if the first did not land (a collision may push a little).
    if (M_phase_moves < 3 && dist(v.me.pos, spot) > 1.0) {
        ++M_phase_moves;
        return move(spot);
    }
    // Turns on the spot: they keep the position and still show the body turning.
    if (M_rng.chance(0.2)) {
        return turn(M_rng.uniform(-60.0, 60.0));
    }
    return Command();
}

void PlayerScript::startSegment(int segment) {
    M_segment = segment;
    M_kind = segmentKind(segment);
    M_waypoint = {M_rng.uniform(-45.0, 45.0), M_rng.uniform(-28.0, 28.0)};
    M_side_dash = M_rng.chance(0.5);
    // Every player of the team draws the same meeting point for a segment.
    Rng shared(M_seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(segment) + 17ULL);
    M_crowd_point = {shared.uniform(-35.0, 10.0), shared.uniform(-20.0, 20.0)};
}

PlayerScript::Kind PlayerScript::segmentKind(int segment) {
    // Every fifth segment a third of the field players run to one point and collide there.
    if (segment % 5 == 3 && (M_unum + segment) % 3 == 0) {
        return Kind::CROWD;
    }
    static const Kind order[] = {Kind::SWEEP,    Kind::TWO_LEG, Kind::TURN_FAST, Kind::SWEEP,
                                 Kind::RUN_BALL, Kind::TWO_LEG, Kind::RUN_POST,  Kind::BALL};
    const int n = static_cast<int>(sizeof(order) / sizeof(order[0]));
    const int offset =
        static_cast<int>((M_seed * 31ULL + static_cast<std::uint64_t>(M_unum) * 5ULL) %
                         static_cast<std::uint64_t>(n));
    return order[(segment + offset) % n];
}

bool PlayerScript::nearestToBall(const View& v, int places) const {
    const double mine = dist(v.me.pos, v.ball);
    int closer = 0;
    for (int i = 0; i < v.mate_count; ++i) {
        if (dist(v.mates[i], v.ball) < mine) {
            ++closer;
        }
    }
    return closer < places;
}

double PlayerScript::powerLimit() const { return M_resting ? 25.0 : 100.0; }

Command PlayerScript::decidePlayOn(const View& v) {
    // Two players of each team always go for the ball, so that it keeps moving and play_on
    // stays the usual mode.
    // Whoever put the ball back in play leaves it to others for a while: touching it again
    // first is a free kick fault.
    const bool just_took_set_play = v.time - M_last_set_kick < SET_PLAY_HANDS_OFF;
    if (!M_leave_ball && !just_took_set_play && (nearestToBall(v, 2) || M_kind == Kind::BALL)) {
        return ballPlay(v, false);
    }
    if ((M_leave_ball || just_took_set_play) &&
        (M_kind == Kind::BALL || M_kind == Kind::RUN_BALL)) {
        return script(v, Kind::SWEEP);
    }
    return script(v, M_kind);
}

Command PlayerScript::decideSetPlay(const View& v, bool ours) {
    if (ours && nearestToBall(v, 1)) {
        Command c = ballPlay(v, true);
        if (c.kind == CommandKind::KICK) {
            M_last_set_kick = v.time;
        }
        return c;
    }
    // Away from the ball: the kinds that chase it wait for play to resume.
    Kind kind = M_kind;
    if (kind == Kind::BALL || kind == Kind::RUN_BALL) {
        kind = Kind::SWEEP;
    }
    return script(v, kind);
}

Command PlayerScript::script(const View& v, Kind kind) {
    const Vec centre{0.0, 0.0};
    // Back onto the field first, whatever the script says.
    if (kind != Kind::RUN_POST && (std::fabs(v.me.pos.x) > 50.5 || std::fabs(v.me.pos.y) > 32.5)) {
        return goTo(v, scale(v.me.pos, 0.7), std::min(60.0, powerLimit()), false);
    }
    switch (kind) {
        case Kind::SWEEP:
            return sweep(v, centre, 0.0, powerLimit());
        case Kind::TWO_LEG:
            return twoLegs(v, centre, 0.0, powerLimit());
        case Kind::TURN_FAST:
            return turnFast(v);
        case Kind::RUN_BALL: {
            const Vec ahead = add(v.ball, scale(v.ball_vel, 2.0));
            return goTo(v, ahead, powerLimit(), M_side_dash);
        }
        case Kind::RUN_POST: {
            Vec post{v.me.pos.x < 0.0 ? -PITCH_HALF_LENGTH : PITCH_HALF_LENGTH,
                     v.me.pos.y < 0.0 ? -GOAL_HALF_WIDTH : GOAL_HALF_WIDTH};
            return goTo(v, post, powerLimit(), M_side_dash);
        }
        case Kind::CROWD:
            return goTo(v, M_crowd_point, powerLimit(), M_side_dash);
        case Kind::BALL:
            return ballPlay(v, false);
    }
    return Command();
}

// A dash with a fresh power and direction most cycles (every one in [-100, 100] and
// [-180, 180] comes up, the ends included); turned round when it would carry the player away
// from home while it is already far. keep_within 0 means "the field".
Command PlayerScript::sweep(const View& v, Vec home, double keep_within, double max_power) {
    if (M_rng.chance(0.08)) {
        return turn(std::round(M_rng.uniform(-180.0, 180.0)));
    }
    if (M_rng.chance(0.7)) {
        static const double ends[] = {-100.0, 100.0};
        static const double dirs[] = {-180.0, -90.0, 0.0, 90.0, 180.0};
        M_last_power = M_rng.chance(0.15) ? ends[M_rng.below(2)]
                                          : std::round(M_rng.uniform(-100.0, 100.0) * 10.0) / 10.0;
        M_last_dir =
            M_rng.chance(0.15) ? dirs[M_rng.below(5)] : std::round(M_rng.uniform(-180.0, 180.0));
    }
    double power = M_last_power * max_power / 100.0;
    double dir = M_last_dir;
    const bool far = keep_within > 0.0
                         ? dist(v.me.pos, home) > keep_within
                         : (std::fabs(v.me.pos.x) > 44.0 || std::fabs(v.me.pos.y) > 27.0);
    if (far) {
        const double inward = degOf(sub(home, v.me.pos));
        if (std::cos((pushDir(v.me.body, power, dir) - inward) * PI / 180.0) < 0.0) {
            dir = normDeg(dir + 180.0);
            if (dir == -180.0) {
                dir = 180.0;
            }
        }
    }
    return dash(power, dir);
}

// Both legs at once with different powers (and often different directions): the body turns
// while the player accelerates. Now and then only one leg dashes.
Command PlayerScript::twoLegs(const View& v, Vec home, double keep_within, double max_power) {
    double pl = std::round(M_rng.uniform(-100.0, 100.0));
    double pr = std::round(M_rng.uniform(-100.0, 100.0));
    if (std::fabs(pl - pr) < 10.0) {
        pr = pl >= 0.0 ? pl - 40.0 : pl + 40.0;
    }
    pl *= max_power / 100.0;
    pr *= max_power / 100.0;
    double dl = 0.0;
    double dr = 0.0;
    if (M_rng.chance(0.5)) {
        dl = std::round(M_rng.uniform(-180.0, 180.0));
        dr = std::round(M_rng.uniform(-180.0, 180.0));
    }
    const bool far = keep_within > 0.0
                         ? dist(v.me.pos, home) > keep_within
                         : (std::fabs(v.me.pos.x) > 44.0 || std::fabs(v.me.pos.y) > 27.0);
    if (far) {
        const Vec push = add(polar(std::fabs(pl), pushDir(v.me.body, pl, dl)),
                             polar(std::fabs(pr), pushDir(v.me.body, pr, dr)));
        const Vec inward = sub(home, v.me.pos);
        if (push.x * inward.x + push.y * inward.y < 0.0) {
            dl = normDeg(dl + 180.0);
            dr = normDeg(dr + 180.0);
        }
    }
    const std::string left = "(l " + num(pl) + " " + num(dl) + ")";
    const std::string right = "(r " + num(pr) + " " + num(dr) + ")";
    const int form = M_rng.below(10);
    if (form == 0) {
        return make(CommandKind::LEG_DASH, "(dash " + left + ")");
    }
    if (form == 1) {
        return make(CommandKind::LEG_DASH, "(dash " + right + ")");
    }
    if (form == 2) {
        return make(CommandKind::LEG_DASH, "(dash " + right + " " + left + ")");
    }
    return make(CommandKind::LEG_DASH, "(dash " + left + " " + right + ")");
}

// Full speed towards a waypoint with sharp turns in between: turns at speed.
Command PlayerScript::turnFast(const View& v) {
    if (dist(v.me.pos, M_waypoint) < 3.0) {
        M_waypoint = {M_rng.uniform(-45.0, 45.0), M_rng.uniform(-28.0, 28.0)};
    }
    if (length(v.me.vel) > 0.5 && M_rng.chance(0.35)) {
        const double moment = M_rng.uniform(20.0, 180.0);
        return turn(std::round(M_rng.chance(0.5) ? moment : -moment));
    }
    return goTo(v, M_waypoint, powerLimit(), false);
}

Command PlayerScript::goTo(const View& v, Vec target, double power, bool side_dash) {
    const Vec to = sub(target, v.me.pos);
    const double rel = normDeg(degOf(to) - v.me.body);
    if (side_dash) {
        return dash(power, std::round(rel));
    }
    if (std::fabs(rel) > 15.0 && length(to) > 1.0) {
        const double moment = rel * (1.0 + INERTIA_MOMENT * length(v.me.vel));
        return turn(std::round(clampTo(moment, -180.0, 180.0)));
    }
    return dash(power, 0.0);
}

Command PlayerScript::kickTowards(const View& v, Vec target, double power) {
    const double rel = normDeg(degOf(sub(target, v.ball)) - v.me.body);
    return kick(std::round(clampTo(power, 0.0, 100.0)), std::round(rel));
}

Command PlayerScript::ballPlay(const View& v, bool set_play) {
    const Vec to_ball = sub(v.ball, v.me.pos);
    const double ball_dist = length(to_ball);
    const double ball_rel = normDeg(degOf(to_ball) - v.me.body);
    double opponent_gap = 1.0e9;
    for (int i = 0; i < v.opponent_count; ++i) {
        opponent_gap = std::min(opponent_gap, dist(v.opponents[i], v.ball));
    }
    if (ball_dist <= KICK_REACH) {
        Vec target;
        double power;
        // Shots give the goalies something to catch and now and then a goal and a kick-off.
        if (!set_play && v.ball.x > 15.0 && M_rng.chance(0.5)) {
            target = {PITCH_HALF_LENGTH, M_rng.uniform(-6.0, 6.0)};
            power = 100.0;
        } else {
            // Towards the middle, hard enough to get there and no further: the ball stays in.
            target = {M_rng.uniform(-15.0, 30.0), M_rng.uniform(-20.0, 20.0)};
            power = 20.0 + dist(target, v.ball) * 2.3;
        }
        if (!set_play && opponent_gap < 2.0 && M_rng.chance(0.25)) {
            return tackle(std::round(normDeg(degOf(sub(target, v.ball)) - v.me.body)));
        }
        return kickTowards(v, target, power);
    }
    // Ball in front within the tackle area: tackle when an opponent contests it.
    const double ahead = ball_dist * std::cos(ball_rel * PI / 180.0);
    const double aside = ball_dist * std::sin(ball_rel * PI / 180.0);
    if (!set_play && ahead > 0.0 && ahead < 1.9 && std::fabs(aside) < 1.1 &&
        (opponent_gap < 1.5 || (M_kind == Kind::BALL && M_rng.chance(0.3)))) {
        return tackle(
            std::round(normDeg(degOf({PITCH_HALF_LENGTH - v.ball.x, -v.ball.y}) - v.me.body)));
    }
    // Where the ball will be by the time we get there, roughly.
    const int cycles = static_cast<int>(std::min(6.0, ball_dist));
    const double travel = (1.0 - std::pow(BALL_DECAY, cycles)) / (1.0 - BALL_DECAY);
    const Vec meet = add(v.ball, scale(v.ball_vel, travel));
    return goTo(v, meet, set_play && ball_dist < 3.0 ? 40.0 : M_resting ? 40.0 : 100.0, false);
}

Command PlayerScript::decideGoalie(const View& v, const std::string& play_mode) {
    const bool ball_in_area =
        v.ball.x < -PENALTY_AREA_X - 0.5 && std::fabs(v.ball.y) < PENALTY_AREA_HALF_WIDTH - 0.5;
    if (play_mode == "play_on") {
        const double ball_dist = dist(v.ball, v.me.pos);
        if (ball_in_area && ball_dist < CATCH_REACH && v.time - M_last_catch > CATCH_BAN_CYCLES) {
            M_last_catch = v.time;
            return catchBall(std::round(normDeg(degOf(sub(v.ball, v.me.pos)) - v.me.body)));
        }
        if (ball_in_area && v.time - M_last_set_kick >= SET_PLAY_HANDS_OFF) {
            return ballPlay(v, false);
        }
    }
    if (endsWithSide(play_mode, "goalie_catch_ball", M_side) &&
        dist(v.ball, v.me.pos) <= KICK_REACH) {
        // Holding the ball the goalie may move inside its area before it kicks.
        if (M_phase_moves == 0 && M_rng.chance(0.6)) {
            ++M_phase_moves;
            return move({-46.0, std::round(M_rng.uniform(-12.0, 12.0))});
        }
        const Vec target{M_rng.uniform(-20.0, 0.0), M_rng.chance(0.5) ? 22.0 : -22.0};
        M_last_set_kick = v.time;
        return kickTowards(v, target, 20.0 + dist(target, v.ball) * 2.3);
    }
    // Between ball and goal; when it is there already, the same movement kinds as the field
    // players, kept near its spot.
    const Vec guard{-49.0, clampTo(v.ball.y * 0.15, -5.0, 5.0)};
    if (dist(v.me.pos, guard) > 5.0) {
        return goTo(v, guard, std::min(80.0, powerLimit()), M_side_dash);
    }
    if (M_kind == Kind::TWO_LEG) {
        return twoLegs(v, guard, 2.0, 60.0);
    }
    return sweep(v, guard, 2.0, 60.0);
}

}  // namespace scripted
