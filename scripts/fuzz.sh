#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs them, one at a time.
#
#   scripts/fuzz.sh run    each target for FUZZ_SECONDS (default 60) or until FUZZ_RUNS
#                          executions, whichever comes first, on a scratch corpus plus
#                          its seeds; prints executions, speed and findings per target
#   scripts/fuzz.sh smoke  each target over its checked-in corpus plus a few thousand
#                          new inputs (a few seconds each); fails on any finding
#   scripts/fuzz.sh build  only configure and build
#
# Environment: FUZZ_SECONDS, FUZZ_RUNS (default no limit), FUZZ_TARGETS
# (space-separated names such as "fuzz_coach_agent", default all), FUZZ_JOBS
# (targets run at the same time, default 1), FUZZ_BUILD_DIR (default build-fuzz),
# JOBS (build).
# Findings are written to fuzz/artifacts/<target>/ (crash-*, leak-*, timeout-*,
# oom-*); replay one with: build-fuzz/fuzz/<target> <file>
# (ZELK_FUZZ_VERBOSE=1 keeps the library's own output).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_RUNS=${FUZZ_RUNS:--1}
FUZZ_JOBS=${FUZZ_JOBS:-1}
MODE=${1:-run}

case "$MODE" in
  run | smoke | build) ;;
  *)
    echo "usage: $0 [run|smoke|build]" >&2
    exit 2
    ;;
esac

"$ROOT/scripts/install-deps.sh" clang libclang-rt-14-dev

CXX_FUZZ=${FUZZ_CXX:-}
if [ -z "$CXX_FUZZ" ]; then
  for c in clang++ clang++-14; do
    if command -v "$c" >/dev/null 2>&1; then
      CXX_FUZZ=$c
      break
    fi
  done
fi
if [ -z "$CXX_FUZZ" ]; then
  echo "fuzz: clang++ not found" >&2
  exit 1
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DZELK_BUILD_FUZZ=ON \
  -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_all

[ "$MODE" = build ] && exit 0

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for f in "$BUILD_DIR"/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] && targets+=("$(basename "$f")")
  done
fi

DICT="$ROOT/fuzz/dict/protocol.dict"
WORK="$BUILD_DIR/fuzz-work"
# A sanitizer report of any kind ends the run with a failure; leaks are checked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Longest input per target: a little above the largest seed. Longer inputs only
# repeat what shorter ones reach, at a cost that grows with their length.
max_len() {
  case "$1" in
    fuzz_coach_agent | fuzz_visual_sensor) echo 4096 ;;
    fuzz_team_graphic) echo 2048 ;;
    *) echo 1024 ;;
  esac
}

# Runs one target; its summary line goes to $WORK/<name>.result and its exit
# status (1 on a finding) is the function's.
run_target() {
  local t=$1 name=${1#fuzz_}
  local seeds="$ROOT/fuzz/corpus/$name" artifacts="$ROOT/fuzz/artifacts/$name"
  local log="$WORK/$name.log" scratch="$WORK/$name-corpus"
  mkdir -p "$seeds" "$artifacts"
  local before
  before=$(find "$artifacts" -type f | wc -l)

  # New inputs go to a scratch folder (the first corpus argument), never into
  # the checked-in seeds.
  local limits
  if [ "$MODE" = smoke ]; then
    rm -rf "$scratch"
    mkdir -p "$scratch"
    limits=(-runs=20000 -max_total_time=20)
  else
    mkdir -p "$scratch"
    # One child process at a time that is restarted after a finding, so that one
    # fault does not hide the others for the rest of the time.
    limits=(-max_total_time="$FUZZ_SECONDS" -runs="$FUZZ_RUNS" -fork=1 -ignore_crashes=1
      -ignore_timeouts=1 -ignore_ooms=1)
  fi

  local start rc
  start=$(date +%s)
  set +e
  # -close_fd_mask=3 points the program's stdout and stderr at /dev/null; the
  # sanitizers and libFuzzer keep a copy of stderr for their reports.
  "$BUILD_DIR/fuzz/$t" "$scratch" "$seeds" -dict="$DICT" -max_len="$(max_len "$t")" \
    -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${limits[@]}" >"$log" 2>&1
  rc=$?
  set -e
  local seconds=$(($(date +%s) - start))
  # CPU seconds of the fuzzer and the processes it waited for, from the second
  # line of `times` ("0m1.250s 0m0.310s"): on a shared machine the wall-clock
  # rate says more about the neighbours than about the program.
  local cpu
  times >"$WORK/$name.times"  # a builtin: a pipe would run it in a fresh process
  cpu=$(tail -1 "$WORK/$name.times" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split($i, a, /[ms]/); n += a[1] * 60 + a[2] } printf "%.1f", n }')

  local execs
  if [ "$MODE" = smoke ]; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  else
    # Fork mode reports "#<executions>: cov: ..." as it goes.
    execs=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 | sed -n 's/^#\([0-9]*\):.*/\1/p' || true)
  fi
  local speed='?' cpu_speed='?'
  if [ "$MODE" = smoke ]; then
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  elif [ -n "$execs" ] && [ "$seconds" -gt 0 ]; then
    speed=$((execs / seconds))
  fi
  if [ -n "$execs" ] && [ "$((10#${cpu/./}))" -gt 0 ]; then
    cpu_speed=$((execs * 10 / 10#${cpu/./}))
  fi
  local after found
  after=$(find "$artifacts" -type f | wc -l)
  found=$((after - before))
  {
    printf '%-20s seconds %5d  CPU s %7s  executions %10s  exec/s %6s  per CPU s %6s  findings %d\n' \
      "$t" "$seconds" "$cpu" "${execs:-?}" "$speed" "$cpu_speed" \
      "$((found > 0 ? found : (rc != 0 ? 1 : 0)))"
    if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
      echo "   FINDING (exit $rc): see $log and $artifacts/"
      grep -E 'ERROR:|runtime error|SUMMARY|Test unit written' "$log" | head -8 | sed 's/^/   /' || true
    fi
  } >"$WORK/$name.result"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]
}

mkdir -p "$WORK"
status=0
running=0
for t in "${targets[@]}"; do
  # At most FUZZ_JOBS at once: the next target starts as soon as one ends.
  if [ "$running" -ge "$FUZZ_JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  echo "== $t ($MODE)"
  rm -f "$WORK/${t#fuzz_}.result"
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

echo
echo "Fuzzing summary ($MODE; exec/s per wall second and per CPU second):"
for t in "${targets[@]}"; do
  sed 's/^/  /' "$WORK/${t#fuzz_}.result"
done
exit $status
