#!/usr/bin/env bash
# The demo: the sample coach plays a short match against the practice server on loopback.
# Shows the coach's own output (player type table, substitutions, determinations,
# announcements), then the server's report. Usage: scripts/demo.sh <build-dir>
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

build="${1:-build}"
server="$build/practice/practice_server"
coach="$build/coach/sample_coach"
for program in "$server" "$coach"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is missing; build first (make build)" >&2
    exit 2
  fi
done

work="$(mktemp -d)"
temp_dirs+=("$work")
cleanup_at_exit

# Two halves of 500 cycles at 10 ms a cycle: about ten seconds. Free-form messages may be sent
# during play every 50 cycles, so that announcements show up in a short match.
"$server" --port 0 --seed 5 --ms-per-cycle 10 --half-cycles 500 \
  --param freeform_wait_period=50 --param freeform_send_period=10 \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
pids+=("$server_pid")

if ! port="$(listening_port "$work/server.out" practice_server 5 "$server_pid")"; then
  echo "demo: the practice server did not start" >&2
  cat "$work/server.err" >&2
  exit 1
fi

echo "== practice server on 127.0.0.1:$port (seed 5, 2 x 500 cycles at 10 ms) =="
echo "== sample_coach --team_name Zelk --host 127.0.0.1 --port $port =="
coach_status=0
"$coach" --host 127.0.0.1 --port "$port" --team_name Zelk \
  >"$work/coach.out" 2>"$work/coach.err" || coach_status=$?

echo
echo "-- the coach's player type table (standard error) --"
sed -n '/^id speed step/,/^[^0-9i]/p' "$work/coach.err" | grep -E '^(id|[0-9])'
echo
echo "-- the coach's substitutions, determinations and announcements (standard output) --"
cat "$work/coach.out"
# The server's refusals are on the coach's standard error: say in one line why there are any.
asked="$(grep -c ' coach: change player ' "$work/coach.out" || true)"
refused="$(grep -cE 'recv \(warning (max_of_that_type_on_field|no_left_of_that_type)\)' "$work/coach.err" || true)"
if [ "${refused:-0}" -gt 0 ]; then
  echo "-- the server refused $refused of these $asked changes: it allows at most pt_max players of" \
    "a team on one type (1 by default), and the sample coach puts each of its groups of two or" \
    "three players on one type; the server gave those players types of its own at the kick-off --"
fi

server_status=0
wait "$server_pid" || server_status=$?
pids=()
echo
sed -n '/^==== practice_server report/,$p' "$work/server.out"

if [ "$coach_status" -ne 0 ] || [ "$server_status" -ne 0 ]; then
  echo "demo: sample_coach exited with $coach_status, practice_server with $server_status" >&2
  exit 1
fi
