# shellcheck shell=bash
# Helpers shared by the scripts (sourced, not run).
#
# A script that starts processes or makes scratch folders calls cleanup_at_exit once, then adds
# the id of every process it starts to pids and every folder to remove to temp_dirs.

pids=()
temp_dirs=()

# Ends exactly the processes in pids, then removes the folders in temp_dirs (after waiting for
# the processes, which may still write there).
cleanup() {
  local pid dir
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if [ "${#temp_dirs[@]}" -gt 0 ]; then
    for pid in "${pids[@]}"; do
      wait "$pid" 2>/dev/null || true
    done
    for dir in "${temp_dirs[@]}"; do
      rm -rf "$dir"
    done
  fi
}

# Runs cleanup when the script ends, also on an interrupt or a termination.
cleanup_at_exit() {
  trap cleanup EXIT
  trap 'exit 130' INT TERM HUP
}

# Prints the port of "NAME: listening on ADDR:PORT", the first line a program writes to FILE,
# once it is there. Waits up to SECONDS, and only while process PID (when given) runs; false
# when no such line came.
listening_port() {
  local file="$1" name="$2" seconds="$3" pid="${4:-}" port ended
  for _ in $(seq $((seconds * 20))); do
    ended=0
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      ended=1
    fi
    port="$(sed -n "1s/^$name: listening on [0-9.]*:\([0-9][0-9]*\)\$/\1/p" "$file" 2>/dev/null)"
    if [ -n "$port" ]; then
      echo "$port"
      return 0
    fi
    [ "$ended" = 0 ] || return 1
    sleep 0.05
  done
  return 1
}
