# Whole matches on the real simulator, shared by scripts/test-real.sh and scripts/real-soak.sh
# (sourced, not run): two scripted teams and one coach per side, each coach behind a udp_tap that
# writes down what it sends and may put faults on its datagrams, every match checked against the
# server's game log (.rcg: every player's type at every step).
#
# The caller sets here (the project), out_root, match_timeout, coaches, tap, team_bin, coach_bin,
# score_bin, tap_bin and (for a forged start) forge_bin, and calls find_server, require_programs and cleanup_at_exit once. One
# match: set the match_* settings (reset_match gives the defaults, lost_start a lost start),
# then play_match SEED DIR; it sets match_faults, one protocol fault a line, empty when none.

source "$here/scripts/lib.sh"

say() { echo "${say_prefix:-test-real}: $*"; }

# Byte for byte: damaged datagrams reach the coaches' reports, and regular expressions must
# match them whatever their bytes.
export LC_ALL=C

# The defaults of one match: the scripted teams' ordinary movement, the coaches at the default
# protocol and at 19 (swapped on even seeds), synchronous mode, no faults.
reset_match() {
  match_style=moves
  match_versions=()
  match_half_time="${half_time:-150}"
  match_synch=true
  match_server_args=()
  match_tap_l=()
  match_tap_r=()
  # Prefixes the tap of each side must have lost (a lost-start match that lost nothing proves
  # nothing), separated by newlines.
  match_lost_l=""
  match_lost_r=""
  # Lines on a coach's standard error that this match may show besides the usual ones
  # (EXPECTED_REPORTS), as bash regular expressions; TEAM stands for the team's name.
  match_reports=()
  # 0: the coaches' standard error is not checked (byte flips put any bytes into the reports of
  # damaged messages, line breaks included).
  match_check_reports=1
  # More arguments for each side's coach.
  match_coach_args_l=()
  match_coach_args_r=()
  # l or r: that side's coach starts before its team's players, and, before they come, strangers
  # on the server's host send it the datagrams of match_forge ("ADDRESS TEXT" each, through
  # forge_bin); it must still join when the server answers.
  match_coach_first=""
  match_forge=()
  # The coach program of this match; empty for coach_bin.
  match_coach=""
}

# A lost start: the left coach's first datagram starting with $1 is lost on its way to the
# server, and the first datagrams to the right coach starting with each of the other arguments.
lost_start() {
  local prefix
  match_tap_l=(--drop-first-c2s "$1")
  match_lost_l="client to server: $1"
  shift
  match_tap_r=()
  match_lost_r=""
  for prefix in "$@"; do
    match_tap_r+=(--drop-first-s2c "$prefix")
    match_lost_r+="server to client: $prefix"$'\n'
  done
  match_reports=("${START_LOSS_REPORTS[@]}")
}

# Makes out_root (an absolute path from then on) and sets server_bin; the status of
# scripts/rcssserver.sh: 0 found, 3 when the source was at hand and no server came of it, else no
# server (its reasons in out_root/rcssserver.err).
find_server() {
  mkdir -p "$out_root"
  out_root="$(cd "$out_root" && pwd)"
  server_bin="$("$here/scripts/rcssserver.sh" 2>"$out_root/rcssserver.err")"
}

# Exits with status 2 when a program the matches need is not built.
require_programs() {
  local program
  for program in "$team_bin" "$coach_bin" "$score_bin" "$tap_bin" ${forge_bin:+"$forge_bin"}; do
    if [ ! -x "$program" ]; then
      say "$program is missing; run make test-real, which builds it"
      exit 2
    fi
  done
}

# UDP ports in use on this machine, one a line.
ports_in_use() {
  if command -v ss >/dev/null 2>&1; then
    ss -Huln | awk '{ n = split($4, a, ":"); print a[n] }'
  else
    local line port
    for f in /proc/net/udp /proc/net/udp6; do
      [ -r "$f" ] || continue
      while read -r _ line _; do
        port="${line##*:}"
        [[ "$port" =~ ^[0-9A-Fa-f]+$ ]] && echo $((16#$port))
      done < <(tail -n +2 "$f")
    done
  fi
}

# A base port P with P, P+1 and P+2 free (players, trainer, online coaches).
pick_ports() {
  local used base try
  used="$(ports_in_use | sort -u)"
  for try in $(seq 100); do
    base=$((20000 + (RANDOM % 4000) * 10))
    if ! grep -qxE "$base|$((base + 1))|$((base + 2))" <<<"$used"; then
      echo "$base"
      return 0
    fi
  done
  return 1
}

# Waits up to $3 seconds for a line holding the fixed text $2 in file $1; with $4, only while
# process $4 runs.
wait_for() {
  local i
  for i in $(seq $(($3 * 20))); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then
      grep -qF -- "$2" "$1" 2>/dev/null
      return
    fi
    sleep 0.05
  done
  return 1
}

# Waits up to $2 seconds until UDP port $1 is bound.
wait_for_port() {
  local i
  for i in $(seq $(($2 * 10))); do
    ports_in_use | grep -qx "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The lines every coach may write on its standard error, as bash regular expressions (TEAM is
# the team's name). One pattern a line; add new expected reports here.
# - the player type table the coach prints, and its header;
# - the first substitution refused by the server (too many of a type) and the coach's warning;
# - the server's refusal of a free-form message during play on: in synchronous mode the coach
#   decides while the players act, and a set play taken in that same cycle turns into play on
#   before the message arrives;
# - the coach's note that a free-form message may be said again.
EXPECTED_REPORTS=(
  '^id speed step inc  power  stam decay moment dprate   karea  krand effmax effmin$'
  '^[0-9]+( +-?[0-9]+(\.[0-9]+)?){12}$'
  '^TEAM coach:  \*\*\*WARNING\*\* too many player [0-9]+ to substitute to [0-9]+$'
  '^TEAM coach: \[[0-9]+, [0-9]+\] recv \(warning (max_of_that_type_on_field|no_left_of_that_type)\)$'
  '^TEAM coach: \[[0-9]+, [0-9]+\] recv \(error cannot_say_freeform_while_playon\)$'
  '^coach: \[[0-9]+, [0-9]+\] add new freeform allowed$'
)

# Reports of lost or damaged datagrams: expected where the tap loses or damages them, and only
# there. One pattern a line; add new ones here.
# - the server's refusal of a damaged command, or its warning about a missing NUL;
# - a message the coach could not read, or read only in part (its time, its sender, the
#   referee's call, a type change, a view, a parameter);
# - the cycles the coach missed when views were lost, and a cycle that jumped while the
#   server's clock stood still;
# - the coach's once-only report of an incomplete player type set (a parameter message lost).
FAULT_REPORTS=(
  '^TEAM coach: \[[0-9]+, [0-9]+\] recv \((error|warning) [a-z_]+\)$'
  '^TEAM coach: \[[0-9]+, [0-9]+\] received unsupported Message : \[.*$'
  '^TEAM coach:\[[0-9]+, [0-9]+\] \*\*\*ERROR\*\*\* failed to parse time msg=\[.*$'
  '^TEAM coach: \[[0-9]+, [0-9]+\] Error\. failed to parse audio sender\. \[.*$'
  '^TEAM coach: \[[0-9]+, [0-9]+\] \*\*\*ERROR\*\*\* Failed to scan playmode\..*$'
  '^ \*\*\*ERROR\*\*\* parse error\. .*$'
  '^global_visual_sensor [0-9]+\*\*\*ERROR\*\*\* invalide message\([0-9]+\) .*$'
  '^\*\*\*ERROR\*\*\* RCSSParamParser\. .*$'
  '^player_type: param name error .*$'
  '^PlayerType parameter read error: .*$'
  '^PlayerTypeSet: insert : player type id error -?[0-9]+$'
  '^global_world_model [0-9]+ missed cycles\? last updated time = \[[0-9]+, [0-9]+\] current = \[[0-9]+, [0-9]+\]$'
  '^TEAM coach: parser used several steps -- missed an action!  received[0-9]+ messages     start time=\[[0-9]+, [0-9]+\] end time=\[[0-9]+, [0-9]+\]$'
  '^coach: server cycle stopped mode: previous server time is incorrect\?\? \[[0-9]+, [0-9]+\] -> [0-9]+$'
  '^TEAM coach: player types incomplete: .*$'
  '^TEAM coach: no server_param received: opponent types are not analysed\.$'
)

# Reports of a lost start (a lost player_param or player_type message): expected in the
# lost-start matches only. One pattern a line.
# - the coach's once-only report of an incomplete player type set.
START_LOSS_REPORTS=(
  '^TEAM coach: player types incomplete: .*$'
  '^TEAM coach: no server_param received: opponent types are not analysed\.$'
)

# Reports of the coach that changes its players' types at every stop (changes_match): the
# server's refusal of a change asked as a set play was taken (play on before it arrived), or
# once the substitutions are used up. One pattern a line.
CHANGE_REPORTS=(
  '^TEAM coach: \[[0-9]+, [0-9]+\] recv \(warning (cannot_sub_while_playon|no_subs_left)\)$'
)

# Reports of a coach started before its players and sent strangers' datagrams before the
# server's reply (forged_start_match): the init port's word that the team is not there yet, and
# the drops of what did not come from the server. One pattern a line.
FORGED_START_REPORTS=(
  '^TEAM coach: \[-1, 0\] recv \(error no_such_team\)$'
  '^TEAM coach: waiting for team TEAM to join the server: sending the init again each second for up to [0-9]+ seconds$'
  '^TEAM coach: \*\*\*WARNING\*\*\* dropped a message that came before the server.s init reply: \[.*\]; further ones are counted\.$'
  '^TEAM coach: \*\*\*WARNING\*\*\* messages dropped because they came before the server.s init reply: [0-9]+$'
  '^\*\*\*WARNING\*\*\* dropped a datagram from [0-9.]+:[0-9]+, which is not the server.s address; further ones are counted\.$'
  '^\*\*\*WARNING\*\*\* datagrams dropped because they did not come from the server.s address: [0-9]+$'
)

# A match in which the right coach changes two of its players' types at every stop after the
# kick-off, in one doChangePlayerTypes (type_probe_coach --change_types_at_stops), so that what
# the left coach tells its players goes stale again and again, and the game log shows whether
# the changes were made; the server allows enough substitutions for it.
changes_match() {
  match_coach_args_r=(--change_types_at_stops on)
  match_server_args+=(player::subs_max=100 player::pt_max=3)
  match_reports+=("${CHANGE_REPORTS[@]}")
}

# A match in which the left coach starts before its players, and strangers on the server's host
# send it, before the server's reply, the end of the match from another port of the server's
# address, an init reply from another loopback address and a refusal of its init: it must join
# when the server answers. The wait for the team is longer than the start of the players takes.
forged_start_match() {
  match_coach_first=l
  match_coach_args_l=(--server_wait_seconds 10)
  match_forge=("127.0.0.1 (hear 0 referee time_over)" "127.0.0.2 (init r ok)"
    "127.0.0.1 (error already_have_coach)")
  match_reports+=("${FORGED_START_REPORTS[@]}")
}

# Functions that may accept a report line ($1) of the coach's standard error file ($2) that no
# pattern matches: status 0 to accept.
REPORT_ACCEPTORS=()

# A synchronous server that waited 1.25 s for a client in vain steps on ("Someone missed a
# cycle at N" on its standard error; a loaded machine does that): the coach then hears two
# cycles at once and says so. Those reports pass for the cycles the server skipped.
skipped_by_server() {
  local line="$1" server_err
  server_err="$(dirname "$2")/server.err"
  [[ "$line" =~ (start\ time|last\ updated\ time)\ ?=\ ?\[([0-9]+),\ [0-9]+\].*(end\ time|current)\ ?=\ ?\[([0-9]+), ]] ||
    return 1
  local from="${BASH_REMATCH[2]}" to="${BASH_REMATCH[4]}" cycle
  while read -r cycle; do
    [ "$cycle" -ge "$from" ] && [ "$cycle" -le "$to" ] && return 0
  done < <(sed -n 's/^Someone missed a cycle at \([0-9]*\)$/\1/p' "$server_err" 2>/dev/null)
  return 1
}
REPORT_ACCEPTORS+=(skipped_by_server)

# A goal in the last cycle of a half: the server plays the kick-off, steps one cycle past the
# half and then calls half time with its clock set back to the half's end (the referee lines of
# match.rcl go 1001 -> 1000). The coach reports the time that went back; those reports pass
# for cycles between the two.
clock_set_back_by_server() {
  local line="$1" rcl cycles from to n ok=1
  rcl="$(dirname "$2")/match.rcl"
  [ -f "$rcl" ] || return 1
  cycles="$(grep -oE '(\[|-> )[0-9]+' <<<"$line" | grep -oE '[0-9]+')"
  [ -n "$cycles" ] || return 1
  while read -r from to; do
    ok=0
    for n in $cycles; do
      [ "$n" -lt "$to" ] || [ "$n" -gt "$from" ] && { ok=1; break; }
    done
    [ "$ok" = 0 ] && return 0
  done < <(awk -F'[,\t]' '/\(referee /{ c = $1 + 0; if (seen && c < last) print last, c; last = c; seen = 1 }' "$rcl")
  return 1
}
REPORT_ACCEPTORS+=(clock_set_back_by_server)

# The coach's standard error lines that are not expected, for team $2 in this match.
unexpected_reports() {
  local file="$1" team="$2" line pattern expected acceptor
  local -a patterns=()
  for pattern in "${EXPECTED_REPORTS[@]}" "${match_reports[@]}"; do
    patterns+=("${pattern//TEAM/$team}")
  done
  while IFS= read -r line; do
    expected=0
    for pattern in "${patterns[@]}"; do
      if [[ "$line" =~ $pattern ]]; then
        expected=1
        break
      fi
    done
    for acceptor in "${REPORT_ACCEPTORS[@]}"; do
      [ "$expected" = 1 ] || ! "$acceptor" "$line" "$file" || expected=1
    done
    [ "$expected" = 1 ] || echo "$line"
  done <"$file"
}

# The local port of the UDP socket of process $1 (from /proc: no tool needed), "" when none.
udp_port_of() {
  local pid="$1" fd inode inodes=""
  [ -n "$pid" ] || return 0
  for fd in /proc/"$pid"/fd/*; do
    inode="$(readlink "$fd" 2>/dev/null)"
    [[ "$inode" =~ ^socket:\[([0-9]+)\]$ ]] && inodes+=" ${BASH_REMATCH[1]} "
  done
  # /proc/net/udp: "sl local_address rem_address st ... uid timeout inode", addresses in hex.
  local hex
  hex="$(awk -v inodes="$inodes" 'NR > 1 && index(inodes, " " $10 " ") {
    split($2, a, ":"); print a[2]; exit }' /proc/net/udp)"
  [ -z "$hex" ] || echo $((16#$hex))
}

# The coach (process $1, standard error in $2, team $3) started before its players: once the
# server told it that its team is not there yet, the datagrams of match_forge go to its port from
# strangers on the server's host.
forge_before_players() {
  local pid="$1" err="$2" team="$3" port entry
  wait_for "$err" "waiting for team $team to join the server" 10 "$pid" ||
    match_faults+="the coach of $team did not wait for its team (see $err)"$'\n'
  port="$(udp_port_of "$(pgrep -P "$pid" | head -n 1)")"
  if [ -z "$port" ]; then
    match_faults+="no port found for the coach of $team: nothing forged"$'\n'
    return
  fi
  for entry in "${match_forge[@]}"; do
    "$forge_bin" --to-port "$port" --from "${entry%% *}" "${entry#* }" ||
      match_faults+="udp_forge could not send: $entry"$'\n'
  done
  sleep 0.2
}

# Sets cpu to the seconds of CPU used by the children this shell has waited for. Not in a
# subshell: there `times` would count the subshell's children only.
children_cpu() {
  times >"$out_root/.times"
  cpu="$(tail -n 1 "$out_root/.times" | awk '{
    t = 0
    for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.2f", t }')"
}

# Plays one match into folder $2 with seed $1 and the match_* settings. Sets match_faults.
play_match() {
  local seed="$1" dir="$2" attempt base server_pid=""
  local -a names=(Larks Rooks) versions=("${match_versions[@]}")
  # Each side meets both protocols over the seeds.
  if [ "${#versions[@]}" -ne 2 ]; then
    if [ $((seed % 2)) -eq 1 ]; then versions=(default 19); else versions=(19 default); fi
  fi
  match_faults=""
  local cpu cpu_before
  children_cpu
  cpu_before="$cpu"
  rm -rf "$dir"
  mkdir -p "$dir/home"
  local -a team_pids=() coach_pids=() tap_pids=()

  # Ends the processes of the match being played (a failed start).
  stop_match() {
    local pid
    for pid in "$server_pid" "${team_pids[@]}" "${coach_pids[@]}" "${tap_pids[@]}"; do
      kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
  }

  for attempt in 1 2 3; do
    base="$(pick_ports)" || { match_faults+="no free ports"$'\n'; return; }
    # Only the command line counts: HOME keeps ~/.rcssserver out of the match.
    # Line-buffered, so that the kick-off shows in server.out when it happens (for the timing).
    HOME="$dir/home" timeout -k 5 "$match_timeout" stdbuf -oL "$server_bin" \
      server::port=$base server::coach_port=$((base + 1)) server::olcoach_port=$((base + 2)) \
      server::auto_mode=true server::synch_mode="$match_synch" server::half_time="$match_half_time" \
      server::kick_off_wait=100 server::connect_wait=600 server::game_over_wait=100 \
      server::nr_extra_halfs=0 server::penalty_shoot_outs=false \
      server::fullstate_l=true server::fullstate_r=true \
      server::game_log_dir="$dir" server::game_log_fixed=true server::game_log_fixed_name=match \
      server::game_log_compression=0 \
      server::text_log_dir="$dir" server::text_log_fixed=true server::text_log_fixed_name=match \
      server::text_log_compression=0 player::random_seed="$seed" "${match_server_args[@]}" \
      >"$dir/server.out" 2>"$dir/server.err" &
    server_pid=$!
    pids+=("$server_pid")
    # A server that finds its port taken ends at once ("Address already in use"): give it the
    # time to do so before taking the bound port for its own.
    if wait_for_port "$base" 10 && sleep 0.5 && kill -0 "$server_pid" 2>/dev/null; then
      break
    fi
    # Most likely another program took a port between the look and the bind: try others.
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
  done
  if [ -z "$server_pid" ]; then
    match_faults+="the server did not start (see $dir/server.err)"$'\n'
    return
  fi
  echo "$base" >"$dir/ports"

  # Starts the scripted team of side $side and waits for its first player; false (with the
  # match stopped) when it does not come.
  start_team() {
    timeout -k 5 "$match_timeout" "$team_bin" --team "$name" --host 127.0.0.1 --port "$base" \
      --seed "$((seed * 2 + i))" --style "$match_style" \
      >"$dir/team-$side.out" 2>"$dir/team-$side.err" &
    team_pids+=($!)
    pids+=($!)
    # The server refuses a coach whose team has no player yet.
    if ! wait_for "$dir/team-$side.out" "scripted_team: $name first player connected" 30; then
      match_faults+="team $name did not connect (see $dir/team-$side.err)"$'\n'
      stop_match
      return 1
    fi
  }

  local i side name
  for i in 0 1; do
    side=$([ "$i" -eq 0 ] && echo l || echo r)
    name="${names[$i]}"
    if [ "$match_coach_first" != "$side" ] || [ "$coaches" != 1 ]; then
      start_team || return
      [ "$coaches" = 1 ] || continue
    fi
    # The tap writes down what the coach sends: the server may drop a farewell that arrives as
    # the coach's process ends.
    local coach_port=$((base + 2))
    if [ "$tap" = 1 ]; then
      local -a tap_args=()
      if [ "$side" = l ]; then tap_args=("${match_tap_l[@]}"); else tap_args=("${match_tap_r[@]}"); fi
      timeout -k 5 "$match_timeout" "$tap_bin" --server "$((base + 2))" --log "$dir/coach-$side.sent" \
        --seed "$((seed * 2 + i))" "${tap_args[@]}" >"$dir/tap-$side.out" 2>"$dir/tap-$side.err" &
      tap_pids+=($!)
      pids+=($!)
      if ! coach_port="$(listening_port "$dir/tap-$side.out" udp_tap 10)"; then
        match_faults+="the tap of $name did not start (see $dir/tap-$side.err)"$'\n'
        stop_match
        return
      fi
    fi
    local -a version_args=() coach_args=()
    [ "${versions[$i]}" = default ] || version_args=(--version "${versions[$i]}")
    if [ "$side" = l ]; then coach_args=("${match_coach_args_l[@]}"); else coach_args=("${match_coach_args_r[@]}"); fi
    timeout -k 5 "$match_timeout" "${match_coach:-$coach_bin}" --host 127.0.0.1 --port "$coach_port" \
      -t "$name" "${version_args[@]}" "${coach_args[@]}" >"$dir/coach-$side.out" 2>"$dir/coach-$side.err" &
    coach_pids+=($!)
    pids+=($!)
    if [ "$match_coach_first" = "$side" ]; then
      forge_before_players "${coach_pids[$i]}" "$dir/coach-$side.err" "$name"
      start_team || return
    fi
    # Joining: the server counts the coach in. The match goes on without it, for the other.
    wait_for "$dir/server.out" "online coach ($name) connected" 30 "${coach_pids[$i]}" ||
      match_faults+="the coach of $name did not join (see $dir/coach-$side.out and .err)"$'\n'
  done

  local status kick_off_time=""
  wait_for "$dir/server.out" "Kick_off_left" 60 && kick_off_time="$(date +%s.%N)"
  # Taking part until the end: a coach that exits while the match goes on (the server's
  # "Game Over" comes after the referee's end and a hundred more steps) left early, unless its
  # farewell shows it heard the end.
  local -a exited_early=(0 0)
  while kill -0 "$server_pid" 2>/dev/null; do
    for i in 0 1; do
      if [ "$coaches" = 1 ] && [ "${exited_early[$i]}" = 0 ] && ! kill -0 "${coach_pids[$i]}" 2>/dev/null &&
        ! grep -q "^Game Over" "$dir/server.out"; then
        exited_early[$i]=1
      fi
    done
    sleep 0.2
  done
  wait "$server_pid"
  status=$?
  if [ -n "$kick_off_time" ] && [ "$status" -eq 0 ]; then
    # Cycles a second from the kick-off to the server's exit (a hundred quick steps after the end).
    awk -v a="$kick_off_time" -v b="$(date +%s.%N)" -v n="$((match_half_time * 20))" \
      'BEGIN { printf "%d cycles in %.1f s: %.0f cycles/s\n", n, b - a, n / (b - a) }' >"$dir/rate"
  fi
  [ "$status" -eq 124 ] && match_faults+="the match hung: the server was stopped after ${match_timeout}s"$'\n'
  local lost prefix reports bye silent s2c_faults
  for i in 0 1; do
    side=$([ "$i" -eq 0 ] && echo l || echo r)
    name="${names[$i]}"
    wait "${team_pids[$i]}"
    status=$?
    [ "$status" -eq 0 ] || match_faults+="team $name ended with status $status"$'\n'
    [ "$coaches" = 1 ] || continue
    wait "${coach_pids[$i]}"
    status=$?
    [ "$status" -eq 0 ] || match_faults+="the coach of $name (protocol ${versions[$i]}) ended with status $status"$'\n'
    echo "$status" >"$dir/coach-$side.status"
    silent="$(grep -m 1 " server down??" "$dir/coach-$side.out")"
    if [ "$side" = l ]; then s2c_faults="${match_tap_l[*]}"; else s2c_faults="${match_tap_r[*]}"; fi
    [[ " $s2c_faults" =~ \ --s2c-(loss|truncate|flip|reorder|duplicate)\  ]] && s2c_faults=1 || s2c_faults=0
    bye=1
    if [ "$tap" = 1 ]; then
      kill "${tap_pids[$i]}" 2>/dev/null
      wait "${tap_pids[$i]}" 2>/dev/null
      [ "$(tail -n 1 "$dir/coach-$side.sent" 2>/dev/null)" = "(bye)" ] || bye=0
    elif [ -n "$silent" ]; then
      # Without the tap a farewell is not seen (the server may drop one sent as the coach's
      # process ends); a coach that left on silence sent none.
      bye=0
    fi
    if [ "${exited_early[$i]}" = 1 ] && [ "$bye" = 0 ]; then
      match_faults+="the coach of $name left before the end${silent:+: $silent}"$'\n'
    elif [ -n "$silent" ] && [ "$s2c_faults" = 0 ]; then
      match_faults+="the coach of $name did not hear the end of the match: $silent"$'\n'
    fi
    # The farewell after the referee's end of the match, and nothing after it; a coach whose
    # tap lost or damaged the end leaves on silence after the match, without one. Without the
    # tap a farewell may be lost as the coach's process ends.
    if [ "$tap" = 1 ] && [ "$bye" = 0 ] &&
      { [ "${exited_early[$i]}" = 1 ] || [ -z "$silent" ] || [ "$s2c_faults" = 0 ]; }; then
      match_faults+="the coach of $name did not end with (bye) (see $dir/coach-$side.sent)"$'\n'
    fi
    if [ "$tap" = 1 ]; then
      if [ "$side" = l ]; then lost="$match_lost_l"; else lost="$match_lost_r"; fi
      while IFS= read -r prefix; do
        [ -n "$prefix" ] || continue
        grep -qF -- "udp_tap: lost by prefix, ${prefix}" "$dir/tap-$side.out" ||
          match_faults+="the tap of $name lost no datagram starting ${prefix#*: } (see $dir/tap-$side.out)"$'\n'
      done <<<"$lost"
    fi
    grep -q " probe: \[" "$dir/coach-$side.out" ||
      match_faults+="the coach of $name never wrote its own players' types"$'\n'
    reports=""
    [ "$match_check_reports" = 0 ] || reports="$(unexpected_reports "$dir/coach-$side.err" "$name")"
    if [ -n "$reports" ]; then
      match_faults+="unexpected reports on the standard error of the coach of $name:"$'\n'
      match_faults+="$(sort <<<"$reports" | uniq -c | sort -rn | head -n 10 | sed 's/^ */    /')"$'\n'
      if grep -qE 'missed cycles\? last updated time = (\[[0-9]+, [0-9]+\]) current = \1$' <<<"$reports"; then
        match_faults+="    (the same time twice: the server's clock stood still in a play mode the coach does not know; see the referee lines of match.rcl)"$'\n'
      fi
    fi
  done
  [ -f "$dir/match.rcg" ] || match_faults+="no game log $dir/match.rcg"$'\n'
  if [ -f "$dir/rate" ]; then
    # Server, teams and coaches together; a load-free measure of what the match costs.
    children_cpu
    echo "$(cat "$dir/rate"); CPU of all its processes $(awk -v a="$cpu_before" -v b="$cpu" 'BEGIN { printf "%.1f s", b - a }')" >"$dir/rate"
  fi
}
