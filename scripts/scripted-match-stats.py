#!/usr/bin/env python3
"""Counts what really happened in a match of scripted teams: commands from the text log
(match.rcl), and kicks, tackles, catches, collisions and play modes from the game log
(match.rcg). usage: scripted-match-stats.py OUTDIR"""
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


if __name__ == "__main__":
    main()
