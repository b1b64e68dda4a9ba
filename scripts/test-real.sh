#!/usr/bin/env bash
# Whole matches on the real simulator: two scripted teams and one coach per side, checked against
# the server's own game log (.rcg: every player's type at every step) and what each coach sent
# (written down by udp_tap; the server's text log .rcl is kept beside it for a look by hand).
# The matches and their checks are in scripts/real-match-lib.sh.
#
# Usage: scripts/test-real.sh [BUILD_DIR]   (make test-real builds what it needs first)
#
# The matches: one per seed of ZELK_REAL_SEEDS (the scripted teams' ordinary movement, one
# coach at the default protocol and one at 19, synchronous mode), then the named matches of
# ZELK_REAL_EXTRA:
#   hazard        seed 102: both teams stage hazards (scripted_team --style hazards: players that
#                 never run, failed kicks beside a foul tackle, goalie punches, with the server's
#                 catch_probability at 0.5), both coaches at protocol 19
#   faulted       seed 5: 5% loss and 1% truncation each way through both taps ("(done)" and
#                 "(think)" spared: a synchronous server waits 1.25 s for each one lost; the
#                 server's change notices too: it tells each once)
#   lost-start-1  seed 6: the first "(init" of the left coach and the first "(player_param" to
#                 the right coach are lost
#   lost-start-2  seed 7: the first "(eye on)" of the left coach and the "(player_type (id 5)"
#                 message to the right coach are lost
#   changes       seed 8: the right coach changes two of its players' types at every stop after
#                 the kick-off, so that what the left coach's players heard keeps going stale
#   forged-start  seed 9, 1000 cycles: the left coach starts before its players; strangers on
#                 the server's host send it an end of the match, an init reply from 127.0.0.2
#                 and a refusal of its init before the server answers; it must join
#   condition     seed 8: both teams spend and regain stamina (scripted_team --style stamina:
#                 sprints at the cap until exhausted, measured powers below it, unequal legs,
#                 rest); both coaches are condition_probe_coach (protocols 14 and 19), whose
#                 condition lines are scored against the game log's stamina figures
#
# Every match scores what the players heard of their coach (the scripted team writes it down)
# against the game log: a pair heard wrong fails the run, as a pair said or concluded wrongly.
#
# Environment:
#   ZELK_REAL_SEEDS                seeds of the ordinary matches (default "1 2 3"; "" for none)
#   ZELK_REAL_EXTRA                named matches (default "hazard faulted lost-start-1
#                                  lost-start-2 changes forged-start condition"; "" for none)
#   ZELK_REAL_HALF_TIME            simulated seconds per half, ten cycles each (default 150)
#   ZELK_REAL_EXTRA_HALF_TIME      the same for the faulted and lost-start matches (default 100)
#   ZELK_REAL_MATCH_TIMEOUT        seconds before a match counts as hung (default 300)
#   ZELK_REAL_REQUIRE_ZERO_WRONG   1 (default): a wrong determination or announced pair fails the
#                                  run; 0: they are only scored
#   ZELK_REAL_OUT                  folder for the matches' files (default BUILD_DIR/test-real)
#   ZELK_REAL_KEEP                 1: keep the files of passed matches too
#   ZELK_REAL_TEAM                 the scripted team program (default BUILD_DIR/practice/scripted_team)
#   ZELK_REAL_COACHES              0: the same matches without coaches, to time what coaches cost
#   ZELK_REAL_TAP                  0: coaches talk to the server directly (for timing; no faults);
#                                  their farewell is then not checked
#   ZELK_REAL_START                0: skip the start checks (scripts/real-start-checks.sh: the
#                                  example coach's whole-team plan, the wrong ports, no server)
#
# Fails on protocol faults: a coach that does not join, leaves before the end, does not end with
# status 0 or whose last datagram is not "(bye)", a report on a coach's standard error other than
# the expected ones, the coach's own players' types not those of the game log, a hung match, a
# lost-start match whose tap lost nothing, a hazard match without a failed kick beside a foul
# tackle. Wrong determinations and announced pairs are scored and shown, and fail the run too
# unless ZELK_REAL_REQUIRE_ZERO_WRONG=0. Where no server can be had, says so and passes as
# skipped; where the server's source is at hand ($RCSSSERVER_TARBALL) and no server can be built
# from it, fails.
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
seeds="${ZELK_REAL_SEEDS-1 2 3}"
extra="${ZELK_REAL_EXTRA-hazard faulted lost-start-1 lost-start-2 changes forged-start condition}"
half_time="${ZELK_REAL_HALF_TIME:-150}"
extra_half_time="${ZELK_REAL_EXTRA_HALF_TIME:-100}"
match_timeout="${ZELK_REAL_MATCH_TIMEOUT:-300}"
# A wrong determination or a wrong announced pair fails the run: what the coach tells its players
# must be true. 0 only shows and counts them (for looking at an experimental analyzer).
require_zero_wrong="${ZELK_REAL_REQUIRE_ZERO_WRONG:-1}"
out_root="${ZELK_REAL_OUT:-$build/test-real}"
coaches="${ZELK_REAL_COACHES:-1}"
tap="${ZELK_REAL_TAP:-1}"
team_bin="${ZELK_REAL_TEAM:-$build/practice/scripted_team}"
coach_bin="$build/tests/type_probe_coach"
condition_coach_bin="$build/tests/condition_probe_coach"
score_bin="$build/practice/score_match"
tap_bin="$build/practice/udp_tap"
forge_bin="$build/practice/udp_forge"

source "$here/scripts/real-match-lib.sh"

find_server
case $? in
  0) ;;
  3)
    # The server's source is at hand: a server that cannot be built is a failure, not a skip.
    say "FAILED: the server's source is at hand but no server came of it:"
    grep -v '^$' "$out_root/rcssserver.err" | tail -n 20 | sed 's/^/  /'
    exit 1
    ;;
  *)
    reason="$(grep -v '^$' "$out_root/rcssserver.err" | tail -n 1)"
    say "skipped: no rcssserver (${reason:-scripts/rcssserver.sh failed})"
    exit 0
    ;;
esac

require_programs
if [[ " $extra " == *" condition"* ]] && [ ! -x "$condition_coach_bin" ]; then
  say "$condition_coach_bin is missing; run make test-real, which builds it"
  exit 2
fi
cleanup_at_exit

# Sets the match_* settings and the seed of a match by its name; false for an unknown name.
configure_match() {
  reset_match
  case "$1" in
    seed-*)
      match_seed="${1#seed-}"
      ;;
    hazard)
      match_seed=102
      match_style=hazards
      match_versions=(19 19)
      # A goalie of the default type never fails a catch at the default probability of one.
      match_server_args=(server::catch_probability=0.5)
      ;;
    faulted)
      match_seed=5
      match_half_time="$extra_half_time"
      # A synchronous server waits 1.25 s for a lost "(done)" or "(think)": those pass whole. So
      # do the server's notices of type changes: it tells each once, and an own player's type
      # whose notice was lost is lost for good (the check of own types would fail on chance).
      match_tap_l=(--c2s-loss 0.05 --c2s-truncate 0.01 --s2c-loss 0.05 --s2c-truncate 0.01
        --spare-c2s "(done)" --spare-s2c "(think)" --spare-s2c "(change_player_type")
      match_tap_r=("${match_tap_l[@]}")
      match_reports=("${FAULT_REPORTS[@]}")
      ;;
    lost-start-1)
      match_seed=6
      match_half_time="$extra_half_time"
      lost_start "(init" "(player_param"
      ;;
    lost-start-2)
      match_seed=7
      match_half_time="$extra_half_time"
      lost_start "(eye on)" "(player_type (id 5)"
      ;;
    changes)
      match_seed=8
      match_half_time="$extra_half_time"
      changes_match
      ;;
    forged-start)
      match_seed=9
      match_half_time=50
      forged_start_match
      ;;
    condition | condition-*)
      # condition-N: seed N, and for longer runs by hand the styles and protocols in turn.
      match_seed=8
      [ "$1" = condition ] || match_seed="${1#condition-}"
      match_half_time="$extra_half_time"
      local styles=(stamina moves sprint legs paced stamina hazards stamina)
      match_style="${styles[$((match_seed % 8))]}"
      if [ $((match_seed % 2)) -eq 0 ]; then match_versions=(14 19); else match_versions=(19 14); fi
      match_coach="$condition_coach_bin"
      ;;
    *)
      return 1
      ;;
  esac
}

# The hazards the game log shows (scripts/scripted-match-stats.py), and a fault when the match
# staged no failed kick beside a foul tackle.
check_hazards() {
  local dir="$1" line
  if ! command -v python3 >/dev/null 2>&1; then
    say "  (no python3: the hazards of $dir are not counted)"
    return
  fi
  line="$(python3 "$here/scripts/scripted-match-stats.py" "$dir" 2>&1 | grep '^hazards: ')"
  echo "  ${line:-hazards: not counted (see scripts/scripted-match-stats.py $dir)}"
  [[ "$line" =~ ^hazards:\ failed\ kicks\ beside\ a\ foul\ tackle\ [1-9] ]] ||
    match_faults+="the hazard match staged no failed kick beside a foul tackle"$'\n'
}

# A forged start whose strangers' datagrams did not reach the coach proves nothing.
# Those from the server's address are dropped by the coach (the first one said, all counted),
# those from another one by its socket.
check_forged() {
  local err="$1/coach-$match_coach_first.err" entry same_host=0
  for entry in "${match_forge[@]}"; do
    [ "${entry%% *}" != 127.0.0.1 ] || same_host=$((same_host + 1))
  done
  grep -qx ".* messages dropped because they came before the server's init reply: $same_host" "$err" ||
    match_faults+="the coach did not drop the $same_host strangers' messages from the server's address (see $err)"$'\n'
  grep -q "dropped a datagram from 127.0.0.2:" "$err" ||
    match_faults+="the coach did not drop the init reply from 127.0.0.2 (see $err)"$'\n'
}

matches=()
for seed in $seeds; do
  matches+=("seed-$seed")
done
for name in $extra; do
  configure_match "$name" || { say "unknown match $name in ZELK_REAL_EXTRA"; exit 2; }
  matches+=("$name")
done

say "server $server_bin; matches ${matches[*]}; $((half_time * 20)) cycles a match ($((extra_half_time * 20)) for the faulted, lost-start and changes ones)$([ "$coaches" = 1 ] || echo "; no coaches")"
failed=0
status=0
score_args=()
[ "$require_zero_wrong" = 1 ] && score_args+=(--require-zero-wrong)
played=()
for name in "${matches[@]}"; do
  configure_match "$name"
  dir="$out_root/$name"
  start=$SECONDS
  play_match "$match_seed" "$dir"
  [ "$match_style" = hazards ] && [ -f "$dir/match.rcg" ] && check_hazards "$dir"
  [ -z "$match_coach_first" ] || check_forged "$dir"
  if [ -n "$match_faults" ]; then
    failed=1
    say "$name: FAILED after $((SECONDS - start))s ($(cat "$dir/rate" 2>/dev/null || echo "not timed")); every file is in $dir"
    printf '%s' "$match_faults" | sed 's/^/  /'
  else
    say "$name: played in $((SECONDS - start))s ($(cat "$dir/rate" 2>/dev/null || echo "not timed"))"
  fi
  if [ "$coaches" = 1 ] && [ -f "$dir/match.rcg" ] && [ -f "$dir/coach-l.out" ] && [ -f "$dir/coach-r.out" ]; then
    score_args+=(--game "$dir/match.rcg" "$dir/coach-l.out" "$dir/coach-r.out")
    # What each team's players heard of their coach.
    for side in l r; do
      [ -f "$dir/team-$side.out" ] && score_args+=("$dir/team-$side.out")
    done
    played+=("$name")
  fi
  [ -n "$match_faults" ] && touch "$dir/FAILED"
  [ "$coaches" = 1 ] || [ -n "$match_faults" ] || [ "${ZELK_REAL_KEEP:-0}" = 1 ] || rm -rf "$dir"
done

if [ "${#played[@]}" -gt 0 ]; then
  echo "test-real: score (${played[*]}, in this order)"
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
  for name in "${played[@]}"; do
    [ -f "$out_root/$name/FAILED" ] || [ "$status" -ne 0 ] || rm -rf "$out_root/$name"
  done
fi

# The start: the example coach's whole-team plan in the game log, the wrong ports and the other
# starts that do not become a match (scripts/real-start-checks.sh; ZELK_REAL_START=0 skips it).
if [ "${ZELK_REAL_START:-1}" = 1 ]; then
  ZELK_REAL_OUT="$out_root" "$here/scripts/real-start-checks.sh" "$build" || failed=1
fi

if [ "$failed" -ne 0 ]; then
  say "FAILED (files in $out_root)"
  exit 1
fi
say "passed"
