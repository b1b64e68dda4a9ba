#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz programs from the recorded match in
tests/data (real server messages) plus a few hand-made messages of the forms
the server and the command line use. Run from anywhere; rewrites the generated
seeds (files named gen-*) and leaves other seeds, regression inputs included,
alone."""
import gzip
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(ROOT, "tests", "data")
CORPUS = os.path.join(HERE, "corpus")


def data(name):
    with open(os.path.join(DATA, name), encoding="ascii") as f:
        return f.read()


def write(target, name, content):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(content, str):
        content = content.encode("latin-1")
    with open(os.path.join(d, "gen-" + name), "wb") as f:
        f.write(content)


def fmt(v):
    s = ("%.4f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# ---- the recorded match -------------------------------------------------------
with gzip.open(os.path.join(DATA, "recorded-match.rcg.gz"), "rt", encoding="ascii") as f:
    RCG = f.read().splitlines()

SHOW_PLAYER = re.compile(
    r"\(\((l|r) (\d+)\) (\d+) (0x[0-9a-f]+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+)((?: \S+ \S+)?) \(v")


def frames():
    out = []
    for line in RCG:
        if not line.startswith("(show "):
            continue
        cycle = int(line.split()[1])
        b = re.search(r"\(\(b\) (\S+) (\S+) (\S+) (\S+)\)", line)
        ball = [float(x) for x in b.groups()]
        players = []
        for m in SHOW_PLAYER.finditer(line):
            side, unum, ptype, state = m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4), 16)
            x, y, vx, vy, body, neck = (float(m.group(i)) for i in range(5, 11))
            point = m.group(11).split()
            pdir = None
            if point:
                px, py = float(point[0]), float(point[1])
                pdir = math.degrees(math.atan2(py - y, px - x))
            players.append(dict(side=side, unum=unum, type=ptype, state=state, x=x, y=y, vx=vx,
                                vy=vy, body=body, neck=neck, pdir=pdir))
        out.append(dict(cycle=cycle, ball=ball, players=players))
    return out


FRAMES = frames()
PLAYMODES = [(int(l.split()[1]), l.split()[2].rstrip(")")) for l in RCG if l.startswith("(playmode ")]


def view(frame, current=True, left='"Orcas"', right='"Lynxes"', cycle=None):
    c = frame["cycle"] if cycle is None else cycle
    parts = ["(see_global %d" % c]
    if current:
        parts.append("((g l) -52.5 0) ((g r) 52.5 0)")
        parts.append("((b) %s)" % " ".join(fmt(v) for v in frame["ball"]))
    else:
        parts.append("((goal l) -52.5 0) ((goal r) 52.5 0)")
        parts.append("((ball) %s)" % " ".join(fmt(v) for v in frame["ball"]))
    for p in frame["players"]:
        team = left if p["side"] == "l" else right
        ident = "(%s %s %d%s)" % ("p" if current else "player", team, p["unum"],
                                  " goalie" if p["state"] & 0x8 else "")
        nums = " ".join(fmt(p[k]) for k in ("x", "y", "vx", "vy", "body", "neck"))
        extra = ""
        if current:
            if p["pdir"] is not None:
                extra += " " + fmt(p["pdir"])
            if p["state"] & 0x1000:
                extra += " t"
        parts.append("(%s %s%s)" % (ident, nums, extra))
    return " ".join(parts) + ")"


def interesting_frames():
    """Frames with a pointing player, a tackle, and a moving ball, plus the first."""
    picks = [FRAMES[0]]
    for f in FRAMES:
        if any(p["pdir"] is not None for p in f["players"]):
            picks.append(f)
            break
    for f in FRAMES:
        if any(p["state"] & 0x1000 for p in f["players"]):
            picks.append(f)
            break
    for f in FRAMES:
        if abs(f["ball"][2]) > 1.0:
            picks.append(f)
            break
    return picks


SERVER_PARAM = data("server_param_v19.txt").splitlines()[0]
PLAYER_PARAM = data("player_param_v19.txt").splitlines()[0]
PLAYER_TYPES = [l for l in data("player_types_v19.txt").splitlines() if l]


def table(path, pattern):
    with open(os.path.join(ROOT, path), encoding="ascii") as f:
        return re.findall(pattern, f.read())


SP_TABLE = table("zelk/common/server_param_table.def", r"ZELK_SERVER_PARAM\((\w+), (\w+), ([^)]*)\)")
PP_TABLE = table("zelk/common/player_param.h", r"X\((\w+), (\w+), ([^)]*)\)")


def positional_value(kind, default):
    if kind in ("bool", "sw"):
        return "1" if default.strip() == "true" else "0"
    return default.strip().rstrip("f")


def server_param_positional():
    names = [n for n, _, _ in SP_TABLE]
    kinds = {n: (k, d) for n, k, d in SP_TABLE}
    order = names[:97] + ["send_vi_step", "start_goal_l", "start_goal_r", "fullstate_l",
                          "fullstate_r", "drop_ball_time"]
    return "(server_param " + " ".join(positional_value(*kinds[n]) for n in order) + ")"


def player_param_positional():
    return "(player_param " + " ".join(positional_value(k, d) for _, k, d in PP_TABLE[:19]) + ")"


def player_type_positional(msg):
    fields = ["player_speed_max", "stamina_inc_max", "player_decay", "inertia_moment",
              "dash_power_rate", "player_size", "kickable_margin", "kick_rand", "extra_stamina",
              "effort_max", "effort_min"]
    vals = dict(re.findall(r"\((\w+) ([^()\s]+)\)", msg))
    return "(player_type %s %s)" % (vals["id"], " ".join(vals[f] for f in fields))


# ---- param_message: '0' tokenizer, '1' server named, '2' server positional,
#      '3' player named, '4' player positional -------------------------------------
# The real message in pieces of whole entries, each a complete message: every
# name is seeded while the inputs stay below the fuzzer's length limit (1 KB).
def pieces(msg, limit=900):
    head, body = msg.split(" ", 1)
    entries = re.findall(r"\([^()]*\)", body)
    out, cur = [], []
    for e in entries:
        if cur and len(head) + sum(len(c) for c in cur) + len(e) + 2 > limit:
            out.append(head + " " + "".join(cur) + ")")
            cur = []
        cur.append(e)
    if cur:
        out.append(head + " " + "".join(cur) + ")")
    return out


for i, piece in enumerate(pieces(SERVER_PARAM)):
    write("param_message", "server-v19-piece%d" % i, "1" + piece)
write("param_message", "server-v19-tokens", "0" + pieces(SERVER_PARAM)[0])
write("param_message", "server-v7", "2" + server_param_positional())
write("param_message", "player-v19", "3" + PLAYER_PARAM)
write("param_message", "player-v19-tokens", "0" + PLAYER_PARAM)
write("param_message", "player-v7", "4" + player_param_positional())
write("param_message", "small-kinds", '0(server_param (port 6000)(ball_size 0.085)(synch_mode 1)'
      '(coach_msg_file "a b")(verbose on))')

# ---- player_type: '0' named, '1' positional, '2' binary record ----------------------
for i in (0, 1, 7, 17):
    write("player_type", "named-%d" % i, "0" + PLAYER_TYPES[i])
    write("player_type", "positional-%d" % i, "1" + player_type_positional(PLAYER_TYPES[i]))


def binary_record(msg):
    fields = ["player_speed_max", "stamina_inc_max", "player_decay", "inertia_moment",
              "dash_power_rate", "player_size", "kickable_margin", "kick_rand", "extra_stamina",
              "effort_max", "effort_min"]
    vals = dict(re.findall(r"\((\w+) ([^()\s]+)\)", msg))
    out = int(vals["id"]).to_bytes(2, "big", signed=True)
    for f in fields:
        out += int(round(float(vals[f]) * 65536)).to_bytes(4, "big", signed=True)
    return out


write("player_type", "binary-3", b"2" + binary_record(PLAYER_TYPES[3]))

# ---- visual_sensor: bit 0 old format, bit 1 our side right; one view per line -------
for i, f in enumerate(interesting_frames()):
    write("visual_sensor", "current-%d" % i, "0" + view(f))
    write("visual_sensor", "old-%d" % i, "1" + view(f, current=False, left="Orcas", right="Lynxes"))
write("visual_sensor", "current-run", "2" + "\n".join(view(f) for f in FRAMES[100:102]))
write("visual_sensor", "right-only",
      "0" + view(dict(FRAMES[5], players=[p for p in FRAMES[5]["players"] if p["side"] == "r"])))

# ---- play_mode: one referee text per line -----------------------------------------
modes = ["before_kick_off", "kick_off_l", "play_on", "kick_in_r", "foul_charge_l", "free_kick_r",
         "goal_l_1", "goal_r_2", "goalie_catch_ball_l", "free_kick_l", "corner_kick_r",
         "offside_l", "half_time", "penalty_setup_l", "penalty_score_r", "time_over", "drop_ball",
         "back_pass_r", "free_kick_fault_l", "indirect_free_kick_r", "illegal_defense_l"]
write("play_mode", "recorded", "\n".join(m for _, m in PLAYMODES))
write("play_mode", "assorted", "\n".join(modes))

# ---- audio_sensor: team "Orcas"; 'T' trainer, '+'/'-' parser registry -------------
write("audio_sensor", "player-quoted", '(hear 120 (p "Orcas" 3) "abcd")\n(hear 120 (p "Orcas" 4) "dddd a")')
write("audio_sensor", "player-plain", "(hear 3002 (p \"Orcas\" 9) ab)\n(hear 3003 (p \"Lynxes\" 9) \"x\")")
write("audio_sensor", "player-long", '(hear 7 (player "Orcas" 11 goalie) "a\"b\"c")')
write("audio_sensor", "trainer", 'T(hear 55 coach "(player_types (1 0)(2 3))")\nT(hear 56 trainer plain)')
write("audio_sensor", "registry", "+\x05e\n-\x05e\n-\x0cz\n(hear 1 (p \"Orcas\" 5) \"eeee\")")

# ---- team_graphic: odd first byte = XPM lines, even = tile messages ---------------
def xpm(width, height, colors):
    chars = "".join(c[0] for c in colors)
    rows = ["".join(chars[(x // 4 + y // 3) % len(chars)] for x in range(width)) for y in range(height)]
    return ["%d %d %d 1" % (width, height, len(colors))] + colors + rows


write("team_graphic", "xpm-16x8", "1" + "\n".join(xpm(16, 8, [". c None", "# c #ff0000", "o c #00ff00"])))
write("team_graphic", "xpm-48x16", "1" + "\n".join(xpm(48, 16, ["a c #000000", "b c #ffffff"])))
tile = ' "8 8 2 1" ". c None" "# c #ff0000"' + "".join(' "%s"' % ("#." * 4) for _ in range(8))
write("team_graphic", "tiles", "0" + "\n".join("(team_graphic_%s (%d %d%s))" % (s, x, y, tile)
                                                for s, x, y in (("l", 0, 0), ("r", 31, 7), ("l", 0, 0))))

# ---- cmd_line: bit 0 list form, bit 1 namespace; one argument per line ------------
write("cmd_line", "long-options", "0" + "\n".join(
    ["--team_name", "Orcas", "--version=19", "-h", "localhost", "--port", "6002", "--use_eye",
     "off", "--compression=6", "extra"]))
write("cmd_line", "switches", "1" + "\n".join(["--help", "-t", "Lynxes", "=", "--hear_say=on", "-",
                                                "--coach-config", "x.conf", "--", ""]))
write("cmd_line", "namespace", "2" + "\n".join(["--coach::team_name", "A", "--coach::port=1",
                                                 "--interval_msec", "10"]))

# ---- conf_file: low bits delimiter set (":=", "=", " ", ""), bit 2 namespace ------
write("conf_file", "plain", "0" + "\n".join(
    ["# coach options", "team_name : Orcas", "version = 19", "// comment", "; comment", "",
     "port 6002", "use_eye: off", "compression=6", "interval_msec", "host=\"a b\""]) + "\n")
write("conf_file", "namespace", "4" + "coach :: team_name Orcas\ncoach::port 6002\nother :: x 1\n")

# ---- decompressor: first byte cut/level; then zlib data of server messages --------
import zlib


def sync_flushed(text, level=9):
    c = zlib.compressobj(level, zlib.DEFLATED, 15, 8)
    return c.compress(text.encode() + b"\0") + c.flush(zlib.Z_SYNC_FLUSH)


write("decompressor", "view", b"\x07" + sync_flushed(view(FRAMES[50])))
write("decompressor", "hear", b"\x20" + sync_flushed("(hear 100 referee play_on)", 1))
write("decompressor", "two-datagrams", b"\x10" + sync_flushed("(ok compression 6)") +
      sync_flushed("(think)"))
write("decompressor", "complete-stream", b"\x03" + zlib.compress(b"(see_global 0)\0"))

# ---- coach_agent: whole sessions, one datagram per line, "" ends a wake-up --------
def session(opts, state, lines):
    head = []
    if opts is not None:
        head.append("#opts " + opts)
    if state is not None:
        head.append("#state %d" % state)
    return "\n".join(head + lines)


views = [view(f) for f in FRAMES[:30]]
# The parameter messages through the agent, short forms (the full ones are the
# parameter programs' seeds; "#state 2" starts from them).
handshake = ["(init l ok)", "",
             "(server_param (synch_mode 0)(say_coach_cnt_max 128)(player_speed_max 1.05)"
             "(slow_down_factor 1)(freeform_wait_period 600)(freeform_send_period 20))",
             "(player_param (player_types 18)(pt_max 1)(subs_max 3)(random_seed -1))"] + \
    PLAYER_TYPES[:2] + [""]
before_kick_off = []
for _ in range(2):
    before_kick_off += [view(FRAMES[0], cycle=0), "(think)", ""]
before_kick_off += ["(hear 0 referee before_kick_off)", "(ok change_player_type 9 4)",
                    "(ok change_player_type 10 4)", "(change_player_type 3 5)",
                    "(change_player_type 7)", ""]
write("coach_agent", "handshake", session("--version 19", None, handshake + before_kick_off))
cycle_mode = dict(PLAYMODES)


def play(frames):
    out = []
    for f in frames:
        if f["cycle"] in cycle_mode:
            out.append("(hear %d referee %s)" % (f["cycle"], cycle_mode[f["cycle"]]))
        out += [view(f), "(think)", ""]
    return out


write("coach_agent", "play", session("--version 19 -t Orcas", 3, play(FRAMES[:2])))
write("coach_agent", "play-later", session("--version 19 -t Orcas", 3, play(FRAMES[30:32])))
write("coach_agent", "replies", session("--version 19 --compression 6 --use_eye off", 2, [
    "(ok compression 6)", "(ok team_graphic 3 2)", "(ok team_graphic -1 2)", "(ok look 0)",
    "(ok check_ball 12 ((b) 0 0))", "(ok eye on)", "(ok team_names (team l Orcas) (team r Lynxes))",
    "(ok team_names (team l A))", "(ok say)", "(ok bye)", "(error unknown_command)",
    "(warning no_team_found)", "(score 100 1 0)", "(include 1)", "(clang (ver 8 8))",
    "(what is this)", "", "#timeout 101 5050", "#timeout 150 7500", "#timeout 201 10050"]))
write("coach_agent", "hear", session("-t Orcas --version 19", 2, [
    '(hear 10 (p "Orcas" 3) "abc")', '(hear 10 (p "Lynxes" 3) "abc")', "(hear 10 online_coach_left hi)",
    "(hear 11 referee goal_l_1)", "(hear 11 referee drop_ball)", "(think)", "",
    "(hear 3000 referee kick_in_r)", "(hear 3002 referee play_on)", "(hear 3010 referee time_over)", ""]))
write("coach_agent", "before-init", session(None, None, [
    "(init r ok)", "(init x ok)", "(init)", "(see_global 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0))", ""]))
write("coach_agent", "old-protocol", session("--version 6", 1, [
    view(FRAMES[0], current=False, left="Orcas", right="Lynxes", cycle=0), "",
    server_param_positional(), player_param_positional()] +
    [player_type_positional(t) for t in PLAYER_TYPES[:7]] + [""]))
write("coach_agent", "synch", session("--version 19", 2, [
    "(server_param (synch_mode 1)(slow_down_factor 2))", views[3], "", "(think)", "", "(think)", ""]))
write("coach_agent", "help", session("--help", None, []))
