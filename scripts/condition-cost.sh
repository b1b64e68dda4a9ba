#!/usr/bin/env bash
# What the condition model costs a cycle, in instructions: the coach's cycle (the view, "(think)",
# the decision, "(done)") over the recorded match's views, 2300 cycles with the model and the same
# 2300 without it (zelk_micro_bench's fixed-count runs), counted by callgrind inside the cycle alone.
# Instruction counts do not move with the load of a shared machine, as CPU time does.
#
# Usage: scripts/condition-cost.sh BUILD_DIR   (BUILD_DIR holds bench/zelk_micro_bench, built with
#   -DZELK_BUILD_BENCH=ON; scripts/bench.sh makes one in build-bench/)
set -euo pipefail

BUILD="$1"
BENCH="$BUILD/bench/zelk_micro_bench"
command -v valgrind >/dev/null || { echo "condition-cost: no valgrind on this machine"; exit 0; }
[ -x "$BENCH" ] || { echo "condition-cost: $BENCH is missing (build with -DZELK_BUILD_BENCH=ON)"; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions counted in coachCycle over the run of one benchmark.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" --toggle-collect='*coachCycle*' \
    "$BENCH" --benchmark_filter="^$1/iterations:2300\$" >"$work/$1.log" 2>&1
  sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/$1.out" | tail -n 1
}

with="$(count BM_CoachCycle)"
without="$(count BM_CoachCycleNoCondition)"
awk -v w="$with" -v o="$without" 'BEGIN {
  printf "condition-cost: instructions a cycle with the condition model %.0f, without %.0f, ratio %.3f\n", w / 2300, o / 2300, w / o
  printf "condition-cost: (the target, <= 1.10, is CPU a round in real matches, kernel time and all: scripts/bench-real.sh)\n"
}'
