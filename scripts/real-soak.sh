#!/usr/bin/env bash
# Many whole matches of one kind on the real simulator, scored one by one and in total: for
# showing that the coach's word holds over many hazard, faulted or lost-start matches.
#
# Usage: scripts/real-soak.sh KIND N [options]   (after make test-real, which builds the programs)
#
# Kinds:
#   hazard      both teams stage hazards (scripted_team --style hazards), both coaches at
#               protocol 19, the server's catch_probability 0.5 (punches need failed catches)
#   faulted     seeded faults each way through both taps (rates below; default 5% loss and 1%
#               truncation)
#   lost-start  one datagram of the start lost per coach, a different case each match: the left
#               coach's first "(init", "(eye on)" or "(change_player_type"; the right coach's
#               "(player_param", one "(player_type (id K)" (K from the seed) or both
#   plain       the scripted teams' ordinary movement, no faults
#   changes     the right coach changes two of its players' types at every stop after the
#               kick-off (what the left coach's players heard keeps going stale)
#
# Options:
#   --seed S              seed of the first match (default 100); match i plays seed S + i
#   --half-time T         simulated seconds per half (default 150; 30 with --normal)
#   --normal              the server's normal mode (real time, 100 ms a cycle) instead of its
#                         synchronous mode
#   --version V           both coaches' protocol (default: one at the default, one at 19,
#                         swapped with the seed; 19 for hazard)
#   --loss P, --duplicate P, --reorder P, --truncate P, --flip P
#                         fault rates each way for faulted (in synchronous mode "(done)" and
#                         "(think)" pass whole: the server waits 1.25 s for each one lost);
#                         with flips the coaches' standard error is not checked (a damaged
#                         message in a report may hold any bytes, line breaks too)
#   --require-zero-wrong  a wrong determination or announced pair fails the run
#   --keep                keep the files of every match (else only those of failed matches)
#   --out DIR             folder for the matches (default BUILD_DIR/real-soak)
#   --build DIR           the build folder (default build)
#
# Prints a line per match and the total: wrong determinations, wrong announced pairs, opponents
# determined of those scored (non-goalies) and of those that moved (dashed at least once; the
# hazard style's statues never do); what the players heard (pairs heard wrong, stale ones: said
# in the cycle the opponent's coach changed the player, the longest a changed type was held)
# and the announcements the server confirmed, refused or left unanswered, with the coaches' own
# count of those said; for hazard matches also the hazard steps of the game log
# (scripts/scripted-match-stats.py, with python3). Exit status 1 when a match had a protocol
# fault (see scripts/real-match-lib.sh) or, with --require-zero-wrong, a wrong word; 2 for bad
# arguments.
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
usage() {
  sed -n '/^# Usage/,/^set -uo/{/^#/s/^# \{0,1\}//p}' "$0" >&2
  exit 2
}

[ $# -ge 2 ] || usage
kind="$1"
count="$2"
shift 2
[[ "$count" =~ ^[1-9][0-9]*$ ]] || usage
case "$kind" in hazard | faulted | lost-start | plain | changes) ;; *) usage ;; esac

first_seed=100
soak_half_time=""
synch=true
version=""
rates=()
flips=0
require_zero_wrong=0
keep=0
build=build
out_root=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) first_seed="${2:?}"; shift ;;
    --half-time) soak_half_time="${2:?}"; shift ;;
    --normal) synch=false ;;
    --version) version="${2:?}"; shift ;;
    --loss | --duplicate | --reorder | --truncate | --flip)
      [[ "${2:-}" =~ ^(0(\.[0-9]+)?|1(\.0+)?)$ ]] || usage
      rates+=("--c2s-${1#--}" "$2" "--s2c-${1#--}" "$2")
      [ "$1" != --flip ] || [[ "$2" =~ ^0(\.0*)?$ ]] || flips=1
      shift ;;
    --require-zero-wrong) require_zero_wrong=1 ;;
    --keep) keep=1 ;;
    --out) out_root="${2:?}"; shift ;;
    --build) build="${2:?}"; shift ;;
    *) usage ;;
  esac
  shift
done
[[ "$first_seed" =~ ^[0-9]+$ ]] || usage
[ "$kind" = faulted ] && [ "${#rates[@]}" -eq 0 ] &&
  rates=(--c2s-loss 0.05 --s2c-loss 0.05 --c2s-truncate 0.01 --s2c-truncate 0.01)
if [ -z "$soak_half_time" ]; then
  if [ "$synch" = true ]; then soak_half_time=150; else soak_half_time=30; fi
fi
[[ "$soak_half_time" =~ ^[1-9][0-9]*$ ]] || usage

say_prefix=real-soak
out_root="${out_root:-$build/real-soak}"
half_time="$soak_half_time"
# Normal mode runs in real time: two halves and the waits before and after.
if [ "$synch" = true ]; then match_timeout=300; else match_timeout=$((soak_half_time * 2 + 120)); fi
coaches=1
tap=1
team_bin="$build/practice/scripted_team"
coach_bin="$build/tests/type_probe_coach"
score_bin="$build/practice/score_match"
tap_bin="$build/practice/udp_tap"
forge_bin="$build/practice/udp_forge"

source "$here/scripts/real-match-lib.sh"

if ! find_server; then
  say "no rcssserver: $(grep -v '^$' "$out_root/rcssserver.err" | tail -n 1)"
  exit 2
fi
require_programs
cleanup_at_exit

# The match_* settings of match $1 (0-based) with seed $2.
configure_soak_match() {
  local i="$1" seed="$2"
  reset_match
  match_half_time="$soak_half_time"
  match_synch="$synch"
  [ -z "$version" ] || match_versions=("$version" "$version")
  if [ "$synch" = false ]; then
    # In real time the server's waits before the kick-off and after the end are seconds.
    match_server_args+=(server::kick_off_wait=20 server::game_over_wait=20)
  fi
  case "$kind" in
    hazard)
      match_style=hazards
      [ -n "$version" ] || match_versions=(19 19)
      match_server_args+=(server::catch_probability=0.5)
      ;;
    faulted)
      match_tap_l=("${rates[@]}")
      if [ "$synch" = true ]; then match_tap_l+=(--spare-c2s "(done)" --spare-s2c "(think)"); fi
      # The server tells each type change once: an own player's type lost with its notice is
      # lost for good, and the check of own types would fail on chance.
      match_tap_l+=(--spare-s2c "(change_player_type")
      match_tap_r=("${match_tap_l[@]}")
      match_reports=("${FAULT_REPORTS[@]}")
      [ "$flips" = 0 ] || match_check_reports=0
      ;;
    changes)
      changes_match
      ;;
    lost-start)
      case $((i % 3)) in
        0) lost_start "(init" "(player_param" ;;
        1) lost_start "(eye on)" "(player_type (id $((seed % 18)))" ;;
        *) lost_start "(change_player_type" "(player_param" "(player_type (id $((seed % 18)))" ;;
      esac
      ;;
  esac
}

# "W P D M" from score_match's line for one coach: wrong determinations, wrong pairs, opponents
# determined, opponents scored.
coach_figures() {
  sed -n 's/.*determinations right [0-9]* wrong \([0-9]*\), pairs right [0-9]* wrong \([0-9]*\), opponents determined \([0-9]*\) of \([0-9]*\).*/\1 \2 \3 \4/p'
}

# "W S H C R U N" from score_match's line for one coach: pairs heard wrong and stale, the longest
# a changed type was held (cycles), announcements confirmed, refused and unanswered, and the
# coach's count of those said.
hearing_figures() {
  sed -n 's/.*; heard: messages [0-9]*, pairs right [0-9]* wrong \([0-9]*\) stale \([0-9]*\),.* at most \([0-9]*\) cycles; announcements confirmed \([0-9]*\) refused \([0-9]*\) unanswered \([0-9]*\), counted \([0-9]*\).*/\1 \2 \3 \4 \5 \6 \7/p'
}

# The hazards line of scripts/scripted-match-stats.py for the game log of folder $1, "" without
# python3.
hazard_line() {
  command -v python3 >/dev/null 2>&1 || return 0
  python3 "$here/scripts/scripted-match-stats.py" "$1" 2>/dev/null | grep '^hazards: '
}

# The players of side $1 that never dashed, from a hazards line ($2).
still_players() {
  sed -n 's/^hazards: .*players that never dashed: //p' <<<"$2" | tr ' ' '\n' | grep -c "^$1" || true
}

failed=0
total_wrong=0
total_pairs=0
total_determined=0
total_scored=0
total_moving=0
total_fouls=0
total_punches=0
total_heard_wrong=0
total_heard_stale=0
max_hold=0
total_confirmed=0
total_refused=0
total_unanswered=0
total_counted=0
what="$kind"
[ "$kind" != faulted ] || what+=" (${rates[*]})"
say "$count $what matches, $((soak_half_time * 20)) cycles each, $([ "$synch" = true ] && echo synchronous || echo normal) mode, seeds $first_seed to $((first_seed + count - 1))"
for i in $(seq 0 $((count - 1))); do
  seed=$((first_seed + i))
  configure_soak_match "$i" "$seed"
  dir="$out_root/$kind-$seed"
  start=$SECONDS
  play_match "$seed" "$dir"
  line="match $((i + 1)) (seed $seed, $((SECONDS - start)) s)"
  [ -z "$match_lost_l$match_lost_r" ] ||
    line+=" lost: $(printf '%s\n%s\n' "$match_lost_l" "$match_lost_r" | sed -n 's/^.*: //p' | paste -sd ' ' -)"
  score_status=0
  if [ -f "$dir/match.rcg" ]; then
    score_args=(--game "$dir/match.rcg" "$dir/coach-l.out" "$dir/coach-r.out")
    for side in l r; do
      [ -f "$dir/team-$side.out" ] && score_args+=("$dir/team-$side.out")
    done
    [ "$require_zero_wrong" = 1 ] && score_args=(--require-zero-wrong "${score_args[@]}")
    "$score_bin" "${score_args[@]}" >"$dir/score.txt" 2>&1
    score_status=$?
    figures=""
    hazards="$(hazard_line "$dir")"
    for side in l r; do
      team=$([ "$side" = l ] && echo Larks || echo Rooks)
      read -r w p d m < <(grep "^  $team (" "$dir/score.txt" | coach_figures)
      w="${w:-0}" p="${p:-0}" d="${d:-0}" m="${m:-0}"
      # The coach of side l scores the opponents on side r, and the other way round.
      moving=$((m - $(still_players "$([ "$side" = l ] && echo r || echo l)" "$hazards")))
      total_wrong=$((total_wrong + w))
      total_pairs=$((total_pairs + p))
      total_determined=$((total_determined + d))
      total_scored=$((total_scored + m))
      total_moving=$((total_moving + moving))
      figures+="; $team: wrong $w, wrong pairs $p, determined $d of $m ($moving moved)"
      read -r hw hs hh hc hr hu hn < <(grep "^  $team (" "$dir/score.txt" | hearing_figures)
      if [ -n "${hw:-}" ]; then
        total_heard_wrong=$((total_heard_wrong + hw))
        total_heard_stale=$((total_heard_stale + hs))
        [ "$hh" -le "$max_hold" ] || max_hold="$hh"
        total_confirmed=$((total_confirmed + hc))
        total_refused=$((total_refused + hr))
        total_unanswered=$((total_unanswered + hu))
        total_counted=$((total_counted + hn))
        figures+=", heard wrong $hw stale $hs (held at most $hh), confirmed $hc refused $hr unanswered $hu counted $hn"
      fi
    done
    line+="$figures"
    if [ "$kind" = hazard ] && [ -n "$hazards" ]; then
      line+="; $(sed 's/; players that never dashed.*//; s/^hazards: //' <<<"$hazards")"
      total_fouls=$((total_fouls + $(sed -n 's/^hazards: failed kicks beside a foul tackle \([0-9]*\).*/\1/p' <<<"$hazards")))
      total_punches=$((total_punches + $(sed -n 's/.*, beside a punch \([0-9]*\);.*/\1/p' <<<"$hazards")))
    fi
  else
    line+="; not scored (no game log)"
  fi
  if [ -n "$match_faults" ] || [ "$score_status" -ne 0 ]; then
    failed=1
    say "$line; FAILED, files in $dir"
    printf '%s' "$match_faults" | sed 's/^/  /'
    [ "$score_status" -eq 0 ] || grep -E '^    ' "$dir/score.txt" | head -n 10 | sed 's/^  //'
  else
    say "$line"
    [ "$keep" = 1 ] || rm -rf "$dir"
  fi
done
totals="total over $count matches: wrong determinations $total_wrong, wrong pairs $total_pairs"
totals+=", determined $total_determined of $total_scored opponents ($total_moving moved)"
[ "$kind" != hazard ] || totals+="; failed kicks beside a foul tackle $total_fouls, beside a punch $total_punches"
totals+="; pairs heard wrong $total_heard_wrong, stale $total_heard_stale, a changed type held at most $max_hold cycles"
totals+="; announcements confirmed $total_confirmed, refused $total_refused, unanswered $total_unanswered, counted $total_counted"
say "$totals"
[ "$failed" -eq 0 ] || exit 1
