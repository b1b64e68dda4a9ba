#!/usr/bin/env bash
# The coach's start on the real simulator, as a team developer meets it:
# - the example coach (examples/my_coach) plans its whole team before the kick-off: every
#   planned change must be in the game log at the first step, and the mean top speed of its
#   field players is shown beside that of the other team, which the server's own assignment
#   gave its types (type_watcher changes nothing);
# - every way a start does not become a match (the players' port, the trainer's port, a team
#   that never joins, no server, a host that does not resolve, IPv6, an empty host, malformed
#   values) ends with status 2 and the line that says what was tried and what to do, and the
#   server dying in the middle of a match ends a coach that took part with status 0;
# - type_watcher, which silences the library, says why in one line when there is no server.
# Prints one line a case: its status and the last line of the coach's standard error.
#
# Usage: scripts/real-start-checks.sh [BUILD_DIR]   (make test-real builds what it needs first)
# Environment: ZELK_REAL_OUT (the files go to its folder start/), ZELK_REAL_KEEP=1 keeps them,
# ZELK_REAL_START_SEED the server's random seed, which draws the player types (default 1).
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
out_root="${ZELK_REAL_OUT:-$build/test-real}"
match_timeout=120
seed="${ZELK_REAL_START_SEED:-1}"
say_prefix=real-start
source "$here/scripts/real-match-lib.sh"

find_server
case $? in
  0) ;;
  3)
    say "FAILED: the server's source is at hand but no server came of it"
    exit 1
    ;;
  *)
    say "skipped: no rcssserver"
    exit 0
    ;;
esac
sample="$build/coach/sample_coach"
my_coach="$build/tests/my_coach"
watcher="$build/tests/type_watcher"
team_bin="$build/practice/scripted_team"
for program in "$sample" "$my_coach" "$watcher" "$team_bin"; do
  if [ ! -x "$program" ]; then
    say "$program is missing; run make test-real, which builds it"
    exit 2
  fi
done
cleanup_at_exit
work="$out_root/start"
rm -rf "$work"
mkdir -p "$work"
faults=""

# Starts a server in folder $1 (a match of two halves of $2 simulated seconds); sets server_pid
# and base (players base, trainer base+1, online coaches base+2).
start_server() {
  local dir="$1" half="$2" attempt
  mkdir -p "$dir/home"
  server_pid=""
  for attempt in 1 2 3; do
    base="$(pick_ports)" || return 1
    HOME="$dir/home" timeout -k 5 "$match_timeout" stdbuf -oL "$server_bin" \
      server::port=$base server::coach_port=$((base + 1)) server::olcoach_port=$((base + 2)) \
      server::auto_mode=true server::synch_mode=true server::half_time="$half" \
      server::kick_off_wait=50 server::connect_wait=600 server::game_over_wait=50 \
      server::nr_extra_halfs=0 server::penalty_shoot_outs=false \
      server::game_log_dir="$dir" server::game_log_fixed=true server::game_log_fixed_name=match \
      server::game_log_compression=0 server::text_logging=false player::random_seed="$seed" \
      >"$dir/server.out" 2>"$dir/server.err" &
    server_pid=$!
    pids+=("$server_pid")
    if wait_for_port "$base" 10 && sleep 0.5 && kill -0 "$server_pid" 2>/dev/null; then
      return 0
    fi
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
  done
  return 1
}

# Starts scripted team $1 on the server; false when no player connected.
start_team() {
  local name="$1" dir="$2" seed="$3"
  "$team_bin" --team "$name" --host 127.0.0.1 --port "$base" --seed "$seed" \
    >"$dir/team-$name.out" 2>"$dir/team-$name.err" &
  pids+=($!)
  wait_for "$dir/team-$name.out" "scripted_team: $name first player connected" 30
}

# Runs one case: a name, the expected status, a pattern (bash regular expression) the last line
# of standard error must match, then the program and its arguments.
check_case() {
  local name="$1" want_status="$2" want_line="$3" status=0 line
  shift 3
  local file="$work/case-${name// /-}"
  timeout -k 5 60 "$@" >"$file.out" 2>"$file.err" || status=$?
  line="$(tail -n 1 "$file.err")"
  echo "  $name | status $status | $line"
  if [ "$status" -ne "$want_status" ] || ! [[ "$line" =~ $want_line ]]; then
    faults+="$name: status $status (not $want_status), last line: $line"$'\n'
  fi
}

say "server $server_bin; player types of seed $seed"

# 1. The whole-team plan, and the server's own assignment beside it.
plan="$work/plan"
mkdir -p "$plan"
if ! start_server "$plan" 10; then
  faults+="the plan match's server did not start"$'\n'
elif ! start_team Larks "$plan" 11; then
  faults+="team Larks did not connect"$'\n'
else
  "$my_coach" --host 127.0.0.1 --port $((base + 2)) -t Larks --version 19 \
    >"$plan/coach-l.out" 2>"$plan/coach-l.err" &
  coach_l=$!
  pids+=("$coach_l")
  wait_for "$plan/server.out" "online coach (Larks) connected" 30 "$coach_l" ||
    faults+="my_coach did not join"$'\n'
  if start_team Rooks "$plan" 12; then
    "$watcher" --host 127.0.0.1 --port $((base + 2)) -t Rooks --version 19 \
      >"$plan/coach-r.out" 2>"$plan/coach-r.err" &
    coach_r=$!
    pids+=("$coach_r")
  else
    faults+="team Rooks did not connect"$'\n'
  fi
  wait "$coach_l" || faults+="my_coach ended with status $?"$'\n'
  [ -n "${coach_r:-}" ] && { wait "$coach_r" || faults+="type_watcher ended with status $?"$'\n'; }
  wait "$server_pid" 2>/dev/null
  if ! command -v python3 >/dev/null 2>&1; then
    say "  (no python3: the plan is not checked against the game log)"
  elif ! result="$(python3 - "$plan/match.rcg" "$plan/coach-l.out" <<'PY'
import re, sys
log, coach_out = sys.argv[1], sys.argv[2]
types, shows, sp = {}, None, {}
for line in open(log):
    if line.startswith('(server_param '):
        sp = dict(re.findall(r'\((\w+) ([^()\s]+)\)', line))
    elif line.startswith('(player_type '):
        t = dict(re.findall(r'\((\w+) ([^()\s]+)\)', line))
        types[int(t['id'])] = t
    elif line.startswith('(show ') and shows is None and int(line.split()[1]) >= 1:
        shows = {(s, int(u)): int(k) for s, u, k in re.findall(r'\(\((l|r) (\d+)\) (\d+) ', line)}
def top(k):
    t = types[k]
    reach = float(sp.get('maxpower', 100)) * float(t['dash_power_rate']) * float(t['effort_max']) \
        / (1 - float(t['player_decay']))
    return min(float(t['player_speed_max']), reach)
planned = [tuple(map(int, m)) for m in
           re.findall(r'^my_coach \[\d+, \d+\] player (\d+) to type (\d+)$', open(coach_out).read(), re.M)]
applied = [(u, k) for u, k in planned if shows.get(('l', u)) == k]
field = range(2, 12)
mean = lambda side: sum(top(shows[(side, u)]) for u in field) / len(field)
print('planned %d, applied %d, field players planned %s' % (len(planned), len(applied),
      sorted(u for u, _ in planned) == list(field)))
print('Larks (the plan): %s, mean top speed %.4f' % (
    ' '.join('%d:%d' % (u, shows[('l', u)]) for u in field), mean('l')))
print('Rooks (the server\'s own assignment): %s, mean top speed %.4f' % (
    ' '.join('%d:%d' % (u, shows[('r', u)]) for u in field), mean('r')))
sys.exit(0 if len(applied) == len(planned) == 10 else 1)
PY
)"; then
    faults+="the plan was not applied whole: $result"$'\n'
  fi
  [ -n "${result:-}" ] && printf '%s\n' "$result" | sed 's/^/  /'
fi

# 2. The server dies in the middle of a match: a coach that took part ends with 0.
died="$work/died"
mkdir -p "$died"
if start_server "$died" 30 && start_team Larks "$died" 21; then
  "$sample" --host 127.0.0.1 --port $((base + 2)) -t Larks --server_wait_seconds 1 \
    >"$died/coach.out" 2>"$died/coach.err" &
  coach=$!
  pids+=("$coach")
  wait_for "$died/server.out" "Kick_off_left" 60 "$coach"
  # The server itself, not the timeout that runs it: no farewell, no game over.
  server_itself="$(pgrep -P "$server_pid" | head -n 1)"
  kill -9 "${server_itself:-$server_pid}" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  status=0
  wait "$coach" || status=$?
  line="$(grep ' sent nothing for ' "$died/coach.out")"
  echo "  the server dies in the match | status $status | (standard output) $line"
  [ "$status" -eq 0 ] && [[ "$line" =~ ^Larks\ coach:\ the\ server\ at\ 127\.0\.0\.1:$((base + 2))\ sent\ nothing ]] ||
    faults+="the server died in the match: status $status, line: $line"$'\n'
else
  faults+="the match for the dying server did not start"$'\n'
fi

# 3. The wrong ports and the rest, against a server with no team yet.
ports="$work/ports"
mkdir -p "$ports"
if start_server "$ports" 30; then
  p=$base
  check_case "the trainer's port" 2 "is the server's trainer port, coach_port \\(it answered as to the trainer: \\(error connected_offline_coach_without_coach_mode\\)\\)" \
    "$sample" --host 127.0.0.1 --port $((p + 1)) -t Hawks
  check_case "a team that never joins" 2 "team Hawks had no player on the server at 127\\.0\\.0\\.1:$((p + 2)) within 1 seconds" \
    "$sample" --host 127.0.0.1 --port $((p + 2)) -t Hawks --server_wait_seconds 1
  # Last: the player the server makes for the init registers the team name.
  check_case "the players' port" 2 "is the server's players' port \\(it answered as to a player: \\(init l 1 before_kick_off\\)\\)" \
    "$sample" --host 127.0.0.1 --port "$p" -t Hawks
  wait_for "$ports/server.out" "A player disconnected : (Hawks 1)" 5 ||
    faults+="the player the players' port made was not taken off again"$'\n'
else
  faults+="the server for the wrong ports did not start"$'\n'
fi
nobody="$(pick_ports)"
check_case "no server" 2 "no answer from 127\\.0\\.0\\.1:$nobody within 1 seconds; is rcssserver running\\?" \
  "$sample" --host 127.0.0.1 --port "$nobody" -t Hawks --server_wait_seconds 1
check_case "a host that does not resolve" 2 "the host name no\\.such\\.host\\.invalid did not resolve" \
  "$sample" --host no.such.host.invalid -t Hawks
check_case "IPv6" 2 "::1 is an IPv6 address" "$sample" --host ::1 -t Hawks
check_case "an empty host" 2 "the host name is empty" "$sample" --host "" -t Hawks
for bad in "--port abc" "--port 70000" "--version abc" "--version 3"; do
  # shellcheck disable=SC2086  # the option and its value
  check_case "$bad" 2 "did not start: the value above cannot be used\\. Usage: sample_coach" \
    "$sample" --host 127.0.0.1 --port "$nobody" -t Hawks $bad
done
check_case "type_watcher with no server" 2 "no answer from 127\\.0\\.0\\.1:$nobody within 1 seconds" \
  "$watcher" --host 127.0.0.1 --port "$nobody" --server_wait_seconds 1
lines="$(wc -l <"$work/case-type_watcher-with-no-server.err")"
[ "$lines" -eq 1 ] || faults+="type_watcher with no server wrote $lines lines on standard error, not one"$'\n'

if [ -n "$faults" ]; then
  say "FAILED (files in $work):"
  printf '%s' "$faults" | sed 's/^/  /'
  exit 1
fi
[ "${ZELK_REAL_KEEP:-0}" = 1 ] || rm -rf "$work"
say "passed"
