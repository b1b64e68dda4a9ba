#!/usr/bin/env bash
# One short match of two scripted teams on the real server, for a quick look at what the
# scripted players do. The game log and text log land in OUTDIR as match.rcg and match.rcl.
#
# usage: scripts/scripted-match.sh OUTDIR [SEED] [PORT] [--normal] [--coach PATH]
#   SEED  scripted teams' seed and the server's player::random_seed (default 1)
#   PORT  first of three server ports (default 16000; never 6000)
#   --normal     the server's normal (timed) mode instead of its synchronous mode
#   --coach PATH an online coach for team A, started after A's first player, e.g.
#                build/coach/sample_coach
# HALF_TIME in the environment sets server::half_time (default 150: 1500 cycles a half).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: scripted-match.sh OUTDIR [SEED] [PORT] [--normal] [--coach PATH] [--style NAME] [--server NAME=VALUE]...}"
shift
seed=1
port=16000
synch=true
coach=""
style=moves
server_args=()
positional=0
while [ $# -gt 0 ]; do
  case "$1" in
    --normal) synch=false ;;
    --coach) coach="$2"; shift ;;
    --style) style="$2"; shift ;;
    --server) server_args+=("$2"); shift ;;
    *)
      if [ $positional -eq 0 ]; then seed="$1"; else port="$1"; fi
      positional=$((positional + 1)) ;;
  esac
  shift
done

mkdir -p "$out"
out="$(cd "$out" && pwd)"
# The server's --version check leaves a directory named "~" where it runs: keep it in OUTDIR.
server="$(cd "$out" && "$here/scripts/rcssserver.sh")"
team="${SCRIPTED_TEAM:-$out/scripted_team}"
if [ -z "${SCRIPTED_TEAM:-}" ]; then
  (cd "$here" && g++ -O2 -std=c++17 -o "$team" practice/scripted_team*.cpp)
fi

# The server reads and writes ~/.rcssserver; a private home keeps runs apart. Where $USER is
# unset it does not expand "~" at all and uses "./~/.rcssserver", so it also runs inside OUTDIR.
export HOME="$out/home"
mkdir -p "$HOME"

source "$here/scripts/lib.sh"
cleanup_at_exit

(cd "$out" && exec "$server" server::port="$port" server::coach_port=$((port + 1)) \
  server::olcoach_port=$((port + 2)) server::auto_mode=true server::synch_mode="$synch" \
  server::half_time="${HALF_TIME:-150}" server::kick_off_wait=100 server::connect_wait=600 \
  server::game_over_wait=10 server::nr_extra_halfs=0 server::penalty_shoot_outs=false \
  server::fullstate_l=true server::fullstate_r=true \
  server::game_log_dir="$out" server::game_log_fixed=true server::game_log_fixed_name=match \
  server::game_log_compression=0 server::text_log_dir="$out" server::text_log_fixed=true \
  server::text_log_fixed_name=match server::text_log_compression=0 \
  player::random_seed="$seed" "${server_args[@]}" >"$out/server.out" 2>"$out/server.err") &
server_pid=$!
pids+=("$server_pid")
sleep 1

"$team" --team A --port "$port" --seed "$seed" --style "$style" >"$out/A.out" 2>"$out/A.err" &
pids+=("$!")
if [ -n "$coach" ]; then
  for _ in $(seq 100); do
    grep -q "first player connected" "$out/A.out" 2>/dev/null && break
    sleep 0.1
  done
  "$coach" --host 127.0.0.1 --port $((port + 2)) -t A >"$out/coach.out" 2>"$out/coach.err" &
  pids+=("$!")
fi
"$team" --team B --port "$port" --seed "$((seed + 1000))" --style "$style" >"$out/B.out" 2>"$out/B.err" &
pids+=("$!")

wait "$server_pid" || true
sleep 1
cat "$out/A.out" "$out/B.out"
cat "$out/A.err" "$out/B.err"
