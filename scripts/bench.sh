#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them all: the
# micro-benchmarks beside their number-conversion baselines, real synchronous
# matches on the real simulator with the coach beside the bare coach
# (scripts/bench-real.sh), the loopback turnaround against a bare echo peer,
# and a whole match against the practice server. Ends with every figure beside
# its target.
# Environment: BENCH_DIR (build-bench), JOBS (nproc), BENCH_ROUNDS (10000),
# BENCH_CYCLES (6000), BENCH_REPETITIONS (5), BENCH_TURNAROUND_RUNS (3), and
# those of scripts/bench-real.sh (BENCH_REAL_HALF_TIME, BENCH_REAL_REPEATS,
# BENCH_REAL_STRACE, BENCH_REAL_CONTROL).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BENCH_DIR:-$ROOT/build-bench}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
ROUNDS="${BENCH_ROUNDS:-10000}"
CYCLES="${BENCH_CYCLES:-6000}"
REPS="${BENCH_REPETITIONS:-5}"
TURN_REPS="${BENCH_TURNAROUND_RUNS:-3}"
OUT="$BUILD/bench-results"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZELK_BUILD_BENCH=ON \
  -DZELK_BUILD_TESTS=OFF >/dev/null
targets=(zelk_micro_bench zelk_echo_coach zelk_turnaround_driver zelk_match_monitor zelk_real_match
  sample_coach practice_server scripted_team)
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"
mkdir -p "$OUT"

{
  echo "== machine"
  echo "cpu: $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1), $(nproc) logical cpus"
  echo "kernel: $(uname -sr); compiler: $(c++ --version | head -1)"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$OUT/machine.txt"

echo
echo "== micro-benchmarks (repetitions: $REPS, figures are medians)"
"$BUILD/bench/zelk_micro_bench" --benchmark_repetitions="$REPS" \
  --benchmark_report_aggregates_only=true --benchmark_color=false \
  --benchmark_out="$OUT/micro.json" --benchmark_out_format=json | tee "$OUT/micro.txt"

echo
echo "== real synchronous matches: the coach beside the bare coach (the target)"
"$ROOT/scripts/bench-real.sh" "$BUILD" "$OUT/real.txt"

echo
echo "== loopback turnaround ($ROUNDS rounds per peer and run, $TURN_REPS runs each, synchronous mode)"
# Each stream as the scheduler places the processes (the targets) and with the
# driver and its peers on one CPU (no cross-CPU wake-ups, the coach's own cost
# stands out). The recorded stream is the match's views as logged; in the
# reporting one the analyzer writes ten lines every cycle.
"$ROOT/scripts/turnaround.sh" "$BUILD" "$OUT/turnaround.txt" "$ROUNDS" "$TURN_REPS"

echo
echo "== whole match ($CYCLES cycles, synchronous mode, practice server)"
run_match() {
  "$BUILD/bench/zelk_match_monitor" --server "$BUILD/practice/practice_server" \
    --coach "$BUILD/coach/sample_coach" --cycles "$CYCLES" \
    --server-log "$OUT/match-server.log" --coach-log "$OUT/match-coach.log" >"$OUT/match.txt"
}
# One retry: a match that did not run through says nothing about the coach.
if ! run_match; then
  cat "$OUT/match.txt"
  echo "(the match did not run through; trying once more)"
  run_match || true
fi
cat "$OUT/match.txt"

echo
echo "== figures beside their targets"
grep -h -E '^micro |^real (summary|match FAILED)|^real: skipped|^turnaround summary|^match (wall|coach)' \
  "$OUT/micro.txt" "$OUT/real.txt" "$OUT/turnaround.txt" "$OUT/match.txt" || true
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(all output is kept in $OUT)"
