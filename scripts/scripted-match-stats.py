#!/usr/bin/env python3
"""Counts what really happened in a match of scripted teams: commands from the text log
(match.rcl), and kicks, tackles, catches, collisions, play modes and the hazards of the
scripted team's hazard styles from the game log (match.rcg).
usage: scripted-match-stats.py OUTDIR"""
import collections
import math
import re
import sys

PLAYER = re.compile(r"\(\((l|r) (\d+)\) (-?\d+) (0x[0-9a-fA-F]+) (\S+) (\S+) (\S+) (\S+)")
COMMAND = re.compile(r"Recv ([^_\s]+)_(\d+): \((\w+)(.*)$")
POSTS = [(sx * 52.5, sy * 7.01) for sx in (-1, 1) for sy in (-1, 1)]


def text_log(path):
    commands = collections.Counter()
    dash_kinds = collections.Counter()
    calls = collections.Counter()
    with open(path, errors="replace") as f:
        for line in f:
            if "(referee " in line:
                calls[line.split("(referee ", 1)[1].rstrip(")\n")] += 1
                continue
            m = COMMAND.search(line)
            if not m:
                continue
            name, rest = m.group(3), m.group(4)
            commands[name] += 1
            if name == "dash":
                if "(l " in rest or "(r " in rest:
                    legs = re.findall(r"\(([lr]) (\S+) (\S+)\)", rest)
                    dash_kinds["two_legs" if len(legs) == 2 else "one_leg"] += 1
                    continue
                args = [float(x) for x in rest.strip(" )").split()]
                power = args[0]
                direction = args[1] if len(args) > 1 else 0.0
                if power < 0:
                    dash_kinds["backward_power"] += 1
                if 45 <= abs(direction) <= 135:
                    dash_kinds["sideways_dir"] += 1
                elif abs(direction) > 135:
                    dash_kinds["backward_dir"] += 1
    return commands, dash_kinds, calls


def game_log(path, player_size=0.3, ball_size=0.085):
    modes = collections.Counter()
    flags = collections.Counter()
    onsets = collections.Counter()
    mode = "?"
    score = "0 0"
    was = {}
    close_pairs = set()
    last = {}
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("(playmode "):
                mode = line.split()[2].rstrip(")")
                continue
            if line.startswith("(team "):
                score = " ".join(line.split()[4:6]).rstrip(")")
                continue
            if not line.startswith("(show "):
                continue
            modes[mode] += 1
            ball = re.search(r"\(\(b\) (\S+) (\S+)", line)
            bx, by = float(ball.group(1)), float(ball.group(2))
            players = []
            kickers = []
            for m in PLAYER.finditer(line):
                key = (m.group(1), int(m.group(2)))
                state = int(m.group(4), 16)
                x, y = float(m.group(5)), float(m.group(6))
                vx, vy = float(m.group(7)), float(m.group(8))
                players.append((key, x, y))
                if state & 0x2:
                    kickers.append((key, x, y))
                body = float(line[m.end():].split()[0])
                before = last.get(key)
                # A turn at speed: the body swings while the player was running fast (the log
                # shows the velocity after the decay, so 0.3 is about 0.75 before it).
                if before and before[1] > 0.3 and abs((body - before[0] + 180) % 360 - 180) > 20:
                    onsets["fast_body_swing"] += 1
                last[key] = (body, math.hypot(vx, vy))
                for bit, name in ((0x2, "kick"), (0x10, "catch"), (0x1000, "tackle"),
                                  (0x400, "ball_collide"), (0x800, "player_collide"),
                                  (0x10000, "post_collide")):
                    if state & bit:
                        flags[name] += 1
                        if not was.get((key, bit)):
                            onsets[name] += 1
                    was[(key, bit)] = bool(state & bit)
                if math.hypot(x - bx, y - by) < player_size + ball_size:
                    flags["touching_ball"] += 1
                if any(math.hypot(x - px, y - py) < player_size + 0.06 for px, py in POSTS):
                    flags["touching_post"] += 1
            for key, x, y in kickers:
                if any(k != key and math.hypot(x - px, y - py) < 2.0 for k, px, py in players):
                    onsets["kick_with_player_within_2m"] += 1
            now_close = set()
            for i in range(len(players)):
                for j in range(i + 1, len(players)):
                    (a, ax, ay), (b, bx2, by2) = players[i], players[j]
                    if math.hypot(ax - bx2, ay - by2) < 2 * player_size:
                        now_close.add((a, b))
            onsets["close_pairs"] += len(now_close - close_pairs)
            close_pairs = now_close
    return modes, flags, onsets, score


BALL = re.compile(r"\(\(b\) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\)")
COUNTS = re.compile(r"\(c (\d+) (\d+)")
PARAM = re.compile(r"\((\w+) ([-0-9.e]+)\)")
KICK, KICK_FAULT, GOALIE, CATCH_FAULT, FOUL_CHARGED = 0x2, 0x4, 0x8, 0x20, 0x20000


def shows(path):
    """Every step of the game log: (time, play mode, ball (x, y, vx, vy), players), players
    a dict (side, unum) -> (type, state, x, y, dashes); and the parameters."""
    mode = "?"
    server, types = {}, {}
    steps = []
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("(server_param "):
                server = {k: float(v) for k, v in PARAM.findall(line)}
            elif line.startswith("(player_type "):
                t = {k: float(v) for k, v in PARAM.findall(line)}
                types[int(t["id"])] = t
            elif line.startswith("(playmode "):
                mode = line.split()[2].rstrip(")")
            elif line.startswith("(show "):
                ball = tuple(float(v) for v in BALL.search(line).groups())
                players = {}
                for m in PLAYER.finditer(line):
                    rest = line[m.end():]
                    counts = COUNTS.search(rest)
                    players[(m.group(1), int(m.group(2)))] = (
                        int(m.group(3)), int(m.group(4), 16), float(m.group(5)),
                        float(m.group(6)), int(counts.group(2)) if counts else 0)
                steps.append((int(line.split()[1]), mode, ball, players))
    return steps, server, types


def hazards(path):
    """The hazard steps: a failed kick (the kick mark with the ball beyond the kicker's reach)
    in a step where a foul tackle (a new foul charge) or a goalie's failed catch pushed the
    ball; and the players that never dashed."""
    steps, server, types = shows(path)
    ball_size = server.get("ball_size", 0.085)
    decay = server.get("ball_decay", 0.94)
    catch_reach = server.get("catchable_area_l", 1.2) * 1.3 + 0.1

    def area(type_id):
        t = types.get(type_id, {})
        return t.get("player_size", 0.3) + ball_size + t.get("kickable_margin", 0.7)

    # The players that ran, as of the end: the other side's coach soon knows their types.
    ran = {key: v[0] for key, v in steps[-1][3].items() if v[4] > 0 or v[1] & GOALIE} \
        if steps else {}

    def top_two(side):
        """The two largest kickable areas of the types no player of side that ran has."""
        held = {t for (s, _), t in ran.items() if s == side}
        return (sorted((area(i) for i in types if i not in held), reverse=True) + [0, 0])[:2]

    count = collections.Counter()
    for (t0, mode0, b0, p0), (t1, _, b1, p1) in zip(steps, steps[1:]):
        if mode0 != "play_on" or t1 != t0 + 1:
            continue
        # Pushed: the ball's velocity is not its last one decayed (within its noise).
        dvx, dvy = b1[2] / decay - b0[2], b1[3] / decay - b0[3]
        pushed = math.hypot(dvx, dvy) > 0.06 * math.hypot(b0[2], b0[3]) + 0.01
        failed = []
        for key, (ptype, state, x, y, _) in p1.items():
            before = p0.get(key)
            if not before or not (state & KICK_FAULT) or (before[1] & KICK_FAULT):
                continue
            d = math.hypot(before[2] - b0[0], before[3] - b0[1])
            if d > area(ptype):
                failed.append((key[0], d))
        fouls = sum(1 for k, v in p1.items()
                    if v[1] & FOUL_CHARGED and not (p0.get(k, (0, 0))[1] & FOUL_CHARGED))
        punch = any(v[1] & GOALIE and v[1] & CATCH_FAULT and
                    not (p0.get(k, (0, 0))[1] & CATCH_FAULT) and
                    math.hypot(p0[k][2] - b0[0], p0[k][3] - b0[1]) < catch_reach
                    for k, v in p1.items() if k in p0) and pushed
        count["punches"] += punch
        if failed and pushed:
            count["failed kicks with the ball pushed"] += 1
            if fouls:
                count["beside a foul tackle"] += 1
                # Beyond every kickable area but the largest of the types the kicker's running
                # teammates do not have: only that type seems to reach.
                if any(top_two(side)[1] < d <= top_two(side)[0] for side, d in failed):
                    count["beside a foul tackle, only the largest area reaching"] += 1
            if punch:
                count["beside a punch"] += 1
    never_ran = []
    if steps:
        last = steps[-1][3]
        never_ran = sorted("%s%d" % key for key, v in last.items() if v[4] == 0)
    return count, never_ran


def main():
    out = sys.argv[1]
    commands, dash_kinds, calls = text_log(out + "/match.rcl")
    modes, flags, onsets, score = game_log(out + "/match.rcg")
    total = sum(modes.values()) or 1
    print("score", score)
    print("commands", dict(sorted(commands.items())))
    print("dash kinds", dict(sorted(dash_kinds.items())))
    print("referee", dict(sorted(calls.items())))
    print("play modes (share of steps)",
          {k: round(v / total, 3) for k, v in sorted(modes.items(), key=lambda kv: -kv[1])})
    print("state flags (player-steps)", dict(sorted(flags.items())))
    print("onsets", dict(sorted(onsets.items())))
    count, never_ran = hazards(out + "/match.rcg")
    print("hazards: failed kicks beside a foul tackle %d (%d where only the largest kickable area "
          "left reaches), beside a punch %d; punches %d; failed kicks with the ball pushed %d; "
          "players that never dashed: %s" % (
              count["beside a foul tackle"],
              count["beside a foul tackle, only the largest area reaching"],
              count["beside a punch"], count["punches"],
              count["failed kicks with the ball pushed"], " ".join(never_ran) or "none"))


if __name__ == "__main__":
    main()
