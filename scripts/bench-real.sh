#!/usr/bin/env bash
# The coach's cost in real synchronous matches on the real simulator: sample_coach on one side,
# the bare coach (bench/zelk_echo_coach) on the other, at protocols 9.4 and 19, each coach on each
# side. Per match: the CPU each coach used a round (from wait4), its peak resident size and whether
# that stayed flat; then the same matches under strace for the system calls a round (strace slows
# the traced processes, so those matches give no CPU figure). A match of two bare coaches shows how
# far two identical processes differ on this machine in this run. Matches of sample_coach against
# itself without the condition model (bench/zelk_no_condition_coach) give the model's cost.
#
# Usage: scripts/bench-real.sh BUILD_DIR OUT_FILE
#   (BUILD_DIR holds sample_coach, scripted_team, zelk_echo_coach, zelk_no_condition_coach and
#   zelk_real_match; the files of each match go to folders beside OUT_FILE)
# Environment: BENCH_REAL_HALF_TIME (simulated seconds a half, ten cycles each; 150),
#   BENCH_REAL_REPEATS (rounds of the CPU matches; 3), BENCH_REAL_STRACE (0: no system call count),
#   BENCH_REAL_CONTROL (0: no match of two bare coaches), BENCH_REAL_CONDITION (0: no matches
#   with and without the condition model; only: those alone)
# Where no server can be had it says so and ends with status 0.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$1"
OUT="$2"
HALF_TIME="${BENCH_REAL_HALF_TIME:-150}"
REPEATS="${BENCH_REAL_REPEATS:-3}"
STRACE="${BENCH_REAL_STRACE:-1}"
CONTROL="${BENCH_REAL_CONTROL:-1}"
CONDITION="${BENCH_REAL_CONDITION:-1}"
DIR="$(dirname "$OUT")/real-matches"

say() { echo "$*" | tee -a "$OUT"; }
: >"$OUT"
if ! server="$("$ROOT/scripts/rcssserver.sh" 2>"$DIR.rcssserver.err")"; then
  say "real: skipped: no rcssserver ($(grep -v '^$' "$DIR.rcssserver.err" | tail -n 1))"
  exit 0
fi
strace_bin=""
if [ "$STRACE" = 1 ]; then
  strace_bin="$(command -v strace || true)"
  [ -n "$strace_bin" ] || say "real: no strace on this machine: no system call counts"
fi
rm -rf "$DIR"
mkdir -p "$DIR"

# One match; its lines go to the output, its files to $DIR/NAME. Args: NAME VERSION LEFT RIGHT SEED [strace]
match() {
  local name="$1" version="$2" left="$3" right="$4" seed="$5" trace="${6:-}"
  local -a extra=()
  [ -z "$trace" ] || extra=(--strace "$strace_bin")
  "$BUILD/bench/zelk_real_match" --server "$server" --team "$BUILD/practice/scripted_team" \
    --coach "$BUILD/coach/sample_coach" --bare "$BUILD/bench/zelk_echo_coach" \
    --left "$left" --right "$right" --version "$version" --half-time "$HALF_TIME" \
    --seed "$seed" --out "$DIR/$name" "${extra[@]}" | tee -a "$OUT"
  echo | tee -a "$OUT"
}

# sample_coach beside itself without the condition model. Args: NAME VERSION LEFT RIGHT SEED
condition_match() {
  local name="$1" version="$2" left="$3" right="$4" seed="$5"
  "$BUILD/bench/zelk_real_match" --server "$server" --team "$BUILD/practice/scripted_team" \
    --coach "$BUILD/coach/sample_coach" --bare "$BUILD/bench/zelk_echo_coach" \
    --no-condition "$BUILD/bench/zelk_no_condition_coach" \
    --left "$left" --right "$right" --version "$version" --half-time "$HALF_TIME" \
    --seed "$seed" --out "$DIR/$name" | tee -a "$OUT"
  echo | tee -a "$OUT"
}

say "real: server $server; $((HALF_TIME * 20)) cycles a match; load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$CONDITION" != 0 ]; then
  for repeat in $(seq "$REPEATS"); do
    for version in 14 19; do
      condition_match "condition-$version-with-left-$repeat" "$version" coach nocond "$repeat"
      condition_match "condition-$version-with-right-$repeat" "$version" nocond coach "$repeat"
    done
  done
fi
[ "$CONDITION" = only ] && REPEATS=0 && strace_bin=""
for repeat in $(seq "$REPEATS"); do
  for version in 9.4 19; do
    match "cpu-$version-coach-left-$repeat" "$version" coach bare "$repeat"
    match "cpu-$version-coach-right-$repeat" "$version" bare coach "$repeat"
    [ "$CONTROL" != 1 ] || match "control-$version-$repeat" "$version" bare bare "$repeat"
  done
done
if [ -n "$strace_bin" ]; then
  for version in 9.4 19; do
    match "strace-$version-coach-left" "$version" coach bare 1 strace
    match "strace-$version-coach-right" "$version" bare coach 1 strace
  done
fi

# The figures of every match beside their targets, by protocol. A match's
# ratio moves with where the scheduler puts the two coaches (see the control):
# the target is the median over a protocol's matches, the coach on each side.
summary() {
  awk '
    function median(list,   n, v, i, j, t) {
      n = split(list, v, " ")
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n == 0 ? "-" : (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2)
    }
    /^real match: protocol/ { version = $4; sub(",", "", version) }
    /^real ratio coach\/bare cpu/ { cpu[version] = cpu[version] " " $7 }
    /^real ratio coach\/bare system calls a round [0-9]/ { sys[version] = sys[version] " " $8 }
    /^real ratio coach\/bare system calls a round after/ { steady[version] = steady[version] " " $11 }
    /^real ratio left\/right cpu/ { control[version] = control[version] " " $7 }
    /^real ratio coach\/nocond cpu/ { cond[version] = cond[version] " " $7 }
    /^real [lr] coach .* peak resident/ {
      for (i = 1; i <= NF; ++i) {
        if ($i == "resident" && $(i - 1) == "peak" && $(i + 1) > peak[version]) peak[version] = $(i + 1)
        if ($i == "growth" && $(i + 1) > growth[version]) growth[version] = $(i + 1)
        if ($i == "(anonymous" && $(i + 1) > anon[version]) anon[version] = $(i + 1)
      }
    }
    END {
      n = split("9.4 14 19", versions, " ")
      for (k = 1; k <= n; ++k) {
        v = versions[k]
        if (v in cond) {
          printf "real summary protocol %s: cpu a round with the condition model / without, ", v
          printf "median %.3f (target <= 1.10) over%s\n", median(cond[v]), cond[v]
        }
        if (!(v in cpu)) continue
        printf "real summary protocol %s: cpu a round coach/bare, median %.3f (target <= 1.15) over%s\n", v, median(cpu[v]), cpu[v]
        if (v in control) printf "real summary protocol %s: control, two bare coaches left/right%s\n", v, control[v]
        if (v in sys) printf "real summary protocol %s: system calls a round coach/bare%s, after the start-up%s (target <= 1)\n", v, sys[v], steady[v]
        printf "real summary protocol %s: coach peak resident %.2f MiB (target <= 6); largest growth after a tenth of the play %d KiB, anonymous %d KiB (target: flat)\n", v, peak[v], growth[v], anon[v]
      }
    }' "$OUT"
}
summary | tee -a "$OUT"
say "real: load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
