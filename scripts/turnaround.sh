#!/usr/bin/env bash
# The loopback turnaround for both view streams (recorded, reporting), each as
# the scheduler places the processes and pinned to one CPU, REPS runs each.
# A run whose control echo is more than 10 % off the echo had the two echoes
# placed unequally, so its coach/echo ratio says nothing about the coach: the
# summary takes the median ratio over the other runs and says how many held.
# Usage: scripts/turnaround.sh BUILD_DIR OUT_FILE [ROUNDS] [REPS]
set -euo pipefail

BUILD="$1"
OUT="$2"
ROUNDS="${3:-3000}"
REPS="${4:-3}"
last_cpu=$(( $(nproc) - 1 ))
: >"$OUT"
summary=()
for stream in recorded reporting; do
  for placement in "" "--cpu $last_cpu"; do
    ratios=()
    for _ in $(seq "$REPS"); do
      # shellcheck disable=SC2086
      run=$("$BUILD/bench/zelk_turnaround_driver" --coach "$BUILD/coach/sample_coach" \
        --echo "$BUILD/bench/zelk_echo_coach" --rounds "$ROUNDS" --stream "$stream" $placement \
        --coach-log "$(dirname "$OUT")/turnaround-coach-$stream.log")
      echo "$run" | tee -a "$OUT"
      ratio=$(echo "$run" | awk '/^turnaround ratio/{print $5}')
      control=$(echo "$run" | awk '/^turnaround control echo/{print $5}')
      if awk -v c="$control" 'BEGIN{exit !(c >= 0.9 && c <= 1.1)}'; then
        ratios+=("$ratio")
      fi
    done
    target=$(echo "$run" | sed -n 's/^turnaround ratio.*(\(.*\)).*/\1/p')
    where=${placement:-unpinned}
    if [ "${#ratios[@]}" -gt 0 ]; then
      median=$(printf '%s\n' "${ratios[@]}" | sort -g |
        awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}')
    else
      median="-"
    fi
    summary+=("$(printf 'turnaround summary %-9s %-9s median ratio %s over %d of %d runs with the control within 10 %% (%s)' \
      "$stream" "${where/--cpu /cpu}" "$median" "${#ratios[@]}" "$REPS" "$target")")
  done
done
printf '%s\n' "${summary[@]}" | tee -a "$OUT"
