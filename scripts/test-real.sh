#!/usr/bin/env bash
# Whole matches on the real simulator: two scripted teams and one coach per side, in the server's
# auto and synchronous modes, checked against the server's own game log (.rcg: every player's type
# at every step) and what each coach sent (written down by udp_tap; the server's text log .rcl is
# kept beside it for a look by hand).
#
# Usage: scripts/test-real.sh [BUILD_DIR]   (make test-real builds what it needs first)
#
# Environment:
#   ZELK_REAL_SEEDS                seeds, one match each (default "1 2 3")
#   ZELK_REAL_HALF_TIME            simulated seconds per half; ten cycles each (default 150)
#   ZELK_REAL_MATCH_TIMEOUT        seconds before a match counts as hung (default 300)
#   ZELK_REAL_REQUIRE_ZERO_WRONG   1 (default): a wrong determination or announced pair fails the
#                                  run; 0: they are only scored
#   ZELK_REAL_OUT                  folder for the matches' files (default BUILD_DIR/test-real)
#   ZELK_REAL_KEEP                 1: keep the files of passed matches too
#   ZELK_REAL_TEAM                 the scripted team program (default BUILD_DIR/practice/scripted_team)
#   ZELK_REAL_COACHES              0: the same matches without coaches, to time what coaches cost
#   ZELK_REAL_TAP                  0: coaches talk to the server directly (for timing); their
#                                  farewell is then not checked
#
# Fails on protocol faults: a coach that does not end with status 0 or whose last datagram is not
# "(bye)", a report on a coach's standard error other than the expected ones, the coach's own
# players' types not those of the game log, a hung match. Wrong determinations and announced pairs
# are scored and shown, and fail the run too unless ZELK_REAL_REQUIRE_ZERO_WRONG=0.
# Where no server can be had, says so and passes as skipped.
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
seeds="${ZELK_REAL_SEEDS:-1 2 3}"
half_time="${ZELK_REAL_HALF_TIME:-150}"
match_timeout="${ZELK_REAL_MATCH_TIMEOUT:-300}"
# A wrong determination or a wrong announced pair fails the run: what the coach tells its players
# must be true. 0 only shows and counts them (for looking at an experimental analyzer).
require_zero_wrong="${ZELK_REAL_REQUIRE_ZERO_WRONG:-1}"
out_root="${ZELK_REAL_OUT:-$build/test-real}"
coaches="${ZELK_REAL_COACHES:-1}"
tap="${ZELK_REAL_TAP:-1}"
team_bin="${ZELK_REAL_TEAM:-$build/practice/scripted_team}"
coach_bin="$build/tests/type_probe_coach"
score_bin="$build/practice/score_match"
tap_bin="$build/practice/udp_tap"

say() { echo "test-real: $*"; }

mkdir -p "$out_root"
out_root="$(cd "$out_root" && pwd)"

if ! server_bin="$("$here/scripts/rcssserver.sh" 2>"$out_root/rcssserver.err")"; then
  reason="$(grep -v '^$' "$out_root/rcssserver.err" | tail -n 1)"
  say "skipped: no rcssserver (${reason:-scripts/rcssserver.sh failed})"
  exit 0
fi

for program in "$team_bin" "$coach_bin" "$score_bin" "$tap_bin"; do
  if [ ! -x "$program" ]; then
    say "$program is missing; run make test-real, which builds it"
    exit 2
  fi
done

# Every process this script starts, by id, so that the trap ends exactly these.
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# UDP ports in use on this machine, one a line.
ports_in_use() {
  if command -v ss >/dev/null 2>&1; then
    ss -Huln | awk '{ n = split($4, a, ":"); print a[n] }'
  else
    local line port
    for f in /proc/net/udp /proc/net/udp6; do
      [ -r "$f" ] || continue
      while read -r _ line _; do
        port="${line##*:}"
        [[ "$port" =~ ^[0-9A-Fa-f]+$ ]] && echo $((16#$port))
      done < <(tail -n +2 "$f")
    done
  fi
}

# A base port P with P, P+1 and P+2 free (players, trainer, online coaches).
pick_ports() {
  local used base try
  used="$(ports_in_use | sort -u)"
  for try in $(seq 100); do
    base=$((20000 + (RANDOM % 4000) * 10))
    if ! grep -qxE "$base|$((base + 1))|$((base + 2))" <<<"$used"; then
      echo "$base"
      return 0
    fi
  done
  return 1
}

# Waits up to $3 seconds for a line holding the fixed text $2 in file $1.
wait_for() {
  local i
  for i in $(seq $(($3 * 20))); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# Waits up to $2 seconds until UDP port $1 is bound.
wait_for_port() {
  local i
  for i in $(seq $(($2 * 10))); do
    ports_in_use | grep -qx "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Parameter names the library knows; a report on any other name is the expected one.
known_params="$out_root/known-params"
known_type_fields="$out_root/known-type-fields"
{
  sed -n 's/^ZELK_SERVER_PARAM(\([a-z0-9_]*\),.*/\1/p' "$here/zelk/common/server_param_table.def"
  sed -n 's/^ *X(\([a-z0-9_]*\),.*/\1/p' "$here/zelk/common/player_param.h"
} | sort -u >"$known_params"
sed -n 's/^ *{"\([a-z0-9_]*\)", &M_.*/\1/p' "$here/zelk/common/player_type.cpp" | sort -u >"$known_type_fields"
if [ "$(wc -l <"$known_params")" -lt 100 ] || [ "$(wc -l <"$known_type_fields")" -lt 5 ]; then
  say "cannot read the library's parameter names from zelk/common/; update this script"
  exit 2
fi

# The coach's standard error lines that are not expected, for team $2. The server's refusal of a
# free-form message during play on is expected: in synchronous mode the coach decides while the
# players act, and a set play taken in that same cycle turns into play on before the message
# arrives.
unexpected_reports() {
  local file="$1" team="$2" line name
  local t="${team//./\\.}"
  while IFS= read -r line; do
    case "$line" in
      "id speed step inc  power  stam decay moment dprate   karea  krand effmax effmin") continue ;;
    esac
    if [[ "$line" =~ ^[0-9]+(\ +-?[0-9]+(\.[0-9]+)?){12}$ ]] ||
      [[ "$line" =~ ^$t\ coach:\ \ \*\*\*WARNING\*\*\ too\ many\ player\ [0-9]+\ to\ substitute\ to\ [0-9]+$ ]] ||
      [[ "$line" =~ ^$t\ coach:\ \[[0-9]+,\ [0-9]+\]\ recv\ \(warning\ (max_of_that_type_on_field|no_left_of_that_type)\)$ ]] ||
      [[ "$line" =~ ^$t\ coach:\ \[[0-9]+,\ [0-9]+\]\ recv\ \(error\ cannot_say_freeform_while_playon\)$ ]] ||
      [[ "$line" =~ ^coach:\ \[[0-9]+,\ [0-9]+\]\ add\ new\ freeform\ allowed$ ]]; then
      continue
    fi
    if [[ "$line" =~ ^\*\*\*ERROR\*\*\*\ RCSSParamParser\.\ unknown\ parameter\ name\ or\ invalid\ value\.\ name=\[([a-z0-9_]+)\]\ value=\[.*\]$ ]] &&
      ! grep -qx "${BASH_REMATCH[1]}" "$known_params"; then
      continue
    fi
    if [[ "$line" =~ ^player_type:\ param\ name\ error\ \(([a-z0-9_]+)\  ]] &&
      ! grep -qx "${BASH_REMATCH[1]}" "$known_type_fields"; then
      continue
    fi
    echo "$line"
  done <"$file"
}

# Ends the processes of the match being played (a failed start).
stop_match() {
  local pid
  for pid in "$server_pid" "${team_pids[@]}" "${coach_pids[@]}" "${tap_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
}

# Sets cpu to the seconds of CPU used by the children this shell has waited for. Not in a
# subshell: there `times` would count the subshell's children only.
children_cpu() {
  times >"$out_root/.times"
  cpu="$(tail -n 1 "$out_root/.times" | awk '{
    t = 0
    for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.2f", t }')"
}

# Plays one match into folder $2 with seed $1. Sets match_faults (one fault a line).
play_match() {
  local seed="$1" dir="$2" attempt base server_pid
  local -a names=(Larks Rooks) versions
  # Each side meets both protocols over the seeds.
  if [ $((seed % 2)) -eq 1 ]; then versions=(default 19); else versions=(19 default); fi
  match_faults=""
  local cpu cpu_before
  children_cpu
  cpu_before="$cpu"
  rm -rf "$dir"
  mkdir -p "$dir/home"

  for attempt in 1 2 3; do
    base="$(pick_ports)" || { match_faults+="no free ports"$'\n'; return; }
    # Only the command line counts: HOME keeps ~/.rcssserver out of the match.
    # Line-buffered, so that the kick-off shows in server.out when it happens (for the timing).
    HOME="$dir/home" timeout -k 5 "$match_timeout" stdbuf -oL "$server_bin" \
      server::port=$base server::coach_port=$((base + 1)) server::olcoach_port=$((base + 2)) \
      server::auto_mode=true server::synch_mode=true server::half_time="$half_time" \
      server::kick_off_wait=100 server::connect_wait=600 server::game_over_wait=100 \
      server::nr_extra_halfs=0 server::penalty_shoot_outs=false \
      server::fullstate_l=true server::fullstate_r=true \
      server::game_log_dir="$dir" server::game_log_fixed=true server::game_log_fixed_name=match \
      server::game_log_compression=0 \
      server::text_log_dir="$dir" server::text_log_fixed=true server::text_log_fixed_name=match \
      server::text_log_compression=0 player::random_seed="$seed" \
      >"$dir/server.out" 2>"$dir/server.err" &
    server_pid=$!
    pids+=("$server_pid")
    # A server that finds its port taken ends at once ("Address already in use"): give it the
    # time to do so before taking the bound port for its own.
    if wait_for_port "$base" 10 && sleep 0.5 && kill -0 "$server_pid" 2>/dev/null; then
      break
    fi
    # Most likely another program took a port between the look and the bind: try others.
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
  done
  if [ -z "$server_pid" ]; then
    match_faults+="the server did not start (see $dir/server.err)"$'\n'
    return
  fi
  echo "$base" >"$dir/ports"

  local -a team_pids=() coach_pids=() tap_pids=()
  local i side name
  for i in 0 1; do
    side=$([ "$i" -eq 0 ] && echo l || echo r)
    name="${names[$i]}"
    timeout -k 5 "$match_timeout" "$team_bin" --team "$name" --host 127.0.0.1 --port "$base" \
      --seed "$((seed * 2 + i))" >"$dir/team-$side.out" 2>"$dir/team-$side.err" &
    team_pids+=($!)
    pids+=($!)
    # The server refuses a coach whose team has no player yet.
    if ! wait_for "$dir/team-$side.out" "scripted_team: $name first player connected" 30; then
      match_faults+="team $name did not connect (see $dir/team-$side.err)"$'\n'
      stop_match
      return
    fi
    [ "$coaches" = 1 ] || continue
    # The tap writes down what the coach sends: the server may drop a farewell that arrives as
    # the coach's process ends.
    local coach_port=$((base + 2))
    if [ "$tap" = 1 ]; then
      timeout -k 5 "$match_timeout" "$tap_bin" --server "$((base + 2))" --log "$dir/coach-$side.sent" \
        >"$dir/tap-$side.out" 2>"$dir/tap-$side.err" &
      tap_pids+=($!)
      pids+=($!)
      coach_port=""
      if wait_for "$dir/tap-$side.out" "udp_tap: listening on" 10; then
        coach_port="$(sed -n 's/^udp_tap: listening on [0-9.]*:\([0-9]*\)$/\1/p' "$dir/tap-$side.out")"
      fi
      if [ -z "$coach_port" ]; then
        match_faults+="the tap of $name did not start (see $dir/tap-$side.err)"$'\n'
        stop_match
        return
      fi
    fi
    local -a version_args=()
    [ "${versions[$i]}" = default ] || version_args=(--version "${versions[$i]}")
    timeout -k 5 "$match_timeout" "$coach_bin" --host 127.0.0.1 --port "$coach_port" \
      -t "$name" "${version_args[@]}" >"$dir/coach-$side.out" 2>"$dir/coach-$side.err" &
    coach_pids+=($!)
    pids+=($!)
    if ! wait_for "$dir/server.out" "online coach ($name) connected" 30; then
      match_faults+="the coach of $name did not connect (see $dir/coach-$side.err)"$'\n'
      stop_match
      return
    fi
  done

  local status kick_off_time=""
  wait_for "$dir/server.out" "Kick_off_left" 60 && kick_off_time="$(date +%s.%N)"
  wait "$server_pid"
  status=$?
  if [ -n "$kick_off_time" ] && [ "$status" -eq 0 ]; then
    # Cycles a second from the kick-off to the server's exit (a hundred quick steps after the end).
    awk -v a="$kick_off_time" -v b="$(date +%s.%N)" -v n="$((half_time * 20))" \
      'BEGIN { printf "%d cycles in %.1f s: %.0f cycles/s\n", n, b - a, n / (b - a) }' >"$dir/rate"
  fi
  [ "$status" -eq 124 ] && match_faults+="the match hung: the server was stopped after ${match_timeout}s"$'\n'
  for i in 0 1; do
    side=$([ "$i" -eq 0 ] && echo l || echo r)
    name="${names[$i]}"
    wait "${team_pids[$i]}"
    status=$?
    [ "$status" -eq 0 ] || match_faults+="team $name ended with status $status"$'\n'
    [ "$coaches" = 1 ] || continue
    wait "${coach_pids[$i]}"
    status=$?
    [ "$status" -eq 0 ] || match_faults+="the coach of $name (protocol ${versions[$i]}) ended with status $status"$'\n'
    echo "$status" >"$dir/coach-$side.status"
    if [ "$tap" = 1 ]; then
      kill "${tap_pids[$i]}" 2>/dev/null
      wait "${tap_pids[$i]}" 2>/dev/null
    fi
    # The farewell after the referee's end of the match, and nothing after it.
    [ "$tap" != 1 ] || [ "$(tail -n 1 "$dir/coach-$side.sent" 2>/dev/null)" = "(bye)" ] ||
      match_faults+="the coach of $name did not end with (bye) (see $dir/coach-$side.sent)"$'\n'
    grep -q " probe: \[" "$dir/coach-$side.out" ||
      match_faults+="the coach of $name never wrote its own players' types"$'\n'
    local reports
    reports="$(unexpected_reports "$dir/coach-$side.err" "$name")"
    if [ -n "$reports" ]; then
      match_faults+="unexpected reports on the standard error of the coach of $name:"$'\n'
      match_faults+="$(sort <<<"$reports" | uniq -c | sort -rn | head -n 10 | sed 's/^ */    /')"$'\n'
      if grep -qE 'missed cycles\? last updated time = (\[[0-9]+, [0-9]+\]) current = \1$' <<<"$reports"; then
        match_faults+="    (the same time twice: the server's clock stood still in a play mode the coach does not know; see the referee lines of match.rcl)"$'\n'
      fi
    fi
  done
  [ -f "$dir/match.rcg" ] || match_faults+="no game log $dir/match.rcg"$'\n'
  if [ -f "$dir/rate" ]; then
    # Server, teams and coaches together; a load-free measure of what the match costs.
    children_cpu
    echo "$(cat "$dir/rate"); CPU of all its processes $(awk -v a="$cpu_before" -v b="$cpu" 'BEGIN { printf "%.1f s", b - a }')" >"$dir/rate"
  fi
}

say "server $server_bin; seeds $seeds; $((half_time * 20)) cycles a match$([ "$coaches" = 1 ] || echo "; no coaches")"
failed=0
status=0
score_args=()
[ "$require_zero_wrong" = 1 ] && score_args+=(--require-zero-wrong)
played=()
for seed in $seeds; do
  dir="$out_root/seed-$seed"
  start=$SECONDS
  play_match "$seed" "$dir"
  if [ -n "$match_faults" ]; then
    failed=1
    say "seed $seed: FAILED after $((SECONDS - start))s ($(cat "$dir/rate" 2>/dev/null || echo "not timed")); every file is in $dir"
    printf '%s' "$match_faults" | sed 's/^/  /'
  else
    say "seed $seed: played in $((SECONDS - start))s ($(cat "$dir/rate" 2>/dev/null || echo "not timed"))"
  fi
  if [ "$coaches" = 1 ] && [ -f "$dir/match.rcg" ] && [ -f "$dir/coach-l.out" ] && [ -f "$dir/coach-r.out" ]; then
    score_args+=(--game "$dir/match.rcg" "$dir/coach-l.out" "$dir/coach-r.out")
    played+=("$seed")
  fi
  [ -n "$match_faults" ] && touch "$dir/FAILED"
  [ "$coaches" = 1 ] || [ -n "$match_faults" ] || [ "${ZELK_REAL_KEEP:-0}" = 1 ] || rm -rf "$dir"
done

if [ "${#played[@]}" -gt 0 ]; then
  echo "test-real: score (seeds ${played[*]})"
  "$score_bin" "${score_args[@]}" | tee "$out_root/score.txt"
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    failed=1
    if [ "$require_zero_wrong" = 1 ]; then
      say "FAILED: a coach held wrong types for its own players, or concluded a wrong type"
    else
      say "FAILED: a coach held wrong types for its own players"
    fi
  fi
fi

if [ "${ZELK_REAL_KEEP:-0}" != 1 ]; then
  for seed in "${played[@]}"; do
    [ -f "$out_root/seed-$seed/FAILED" ] || [ "$status" -ne 0 ] || rm -rf "$out_root/seed-$seed"
  done
fi

if [ "$failed" -ne 0 ]; then
  say "FAILED (files in $out_root)"
  exit 1
fi
say "passed"
