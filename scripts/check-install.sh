#!/usr/bin/env bash
# Checks the installed interface for real: builds the project, installs it into
# a temporary prefix, checks the installed layout, builds examples/my_coach
# against it with find_package(zelk), compiles a one-file program with
# pkg-config, and plays the example coaches (examples/my_coach and, built with
# pkg-config, examples/type_watcher) against the practice server.
#
# Usage: scripts/check-install.sh [build-dir]
#   build-dir: an existing build of this project to install from (configured
#              and built again if needed); default: a fresh build in a
#              temporary folder. JOBS sets the parallel build jobs (default: nproc).
# Exits non-zero on the first failure; KEEP=1 keeps the temporary folder.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/zelk-check-install.XXXXXX")"
source "$ROOT/scripts/lib.sh"
if [ "${KEEP:-0}" = 1 ]; then
    echo "check-install: keeping $WORK"
else
    temp_dirs+=("$WORK")
fi
cleanup_at_exit

fail() {
    echo "check-install: FAILED: $*" >&2
    exit 1
}

step() {
    echo "check-install: $*"
}

# 1. Build.
BUILD_DIR="${1:-$WORK/build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    step "configuring $BUILD_DIR"
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DZELK_BUILD_TESTS=OFF >/dev/null
fi
step "building $BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$JOBS" --target zelk_coach_agent sample_coach practice_server >/dev/null

# 2. Install into a temporary prefix.
PREFIX="$WORK/prefix"
step "installing into $PREFIX"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null

# 3. The installed layout: one archive per layer, the public headers only, each of which
# compiles on its own from the installed tree.
LIBDIR=""
for d in lib lib64; do
    if [ -f "$PREFIX/$d/libzelk_coach_agent.a" ]; then
        LIBDIR="$PREFIX/$d"
        break
    fi
done
[ -n "$LIBDIR" ] || fail "no libzelk_coach_agent.a under $PREFIX/lib"
for layer in $(sed -n 's/^\([a-z_][a-z_]*\).*/\1/p' "$ROOT/zelk/layers.txt"); do
    [ -f "$LIBDIR/libzelk_$layer.a" ] || fail "missing $(basename "$LIBDIR")/libzelk_$layer.a"
done

# Every library header outside an internal/ folder is installed, and nothing under one is.
for hdr in "$ROOT"/zelk/zelk.h "$ROOT"/zelk/*/*.h "$ROOT"/zelk/*/*.def; do
    rel=${hdr#"$ROOT"/}
    [ -f "$PREFIX/include/$rel" ] || fail "public header not installed: include/$rel"
done
installed_internal=$(cd "$PREFIX/include" && find zelk -path '*/internal/*' | head -n 1)
[ -z "$installed_internal" ] || fail "internal header installed: include/$installed_internal"
installed_headers=$(cd "$PREFIX/include" && find zelk -name '*.h' | sort)
[ -n "$installed_headers" ] || fail "no headers under include/zelk"
for hdr in $installed_headers; do
    printf '#include "%s"\n' "$hdr" |
        c++ -std=c++17 -fsyntax-only -I"$PREFIX/include" -x c++ - 2>"$WORK/header.log" ||
        { cat "$WORK/header.log" >&2; fail "installed header does not compile alone: $hdr"; }
done
# The players' side of the announcement stands alone: C++11 and no other header of the library.
printf '#include "zelk/util/player_types_message.h"\n' |
    c++ -std=c++11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$PREFIX/include" -x c++ - \
        2>"$WORK/header.log" ||
    { cat "$WORK/header.log" >&2; fail "zelk/util/player_types_message.h does not compile alone as C++11"; }
for f in zelkConfig.cmake zelkConfigVersion.cmake zelkTargets.cmake; do
    [ -f "$LIBDIR/cmake/zelk/$f" ] || fail "missing $(basename "$LIBDIR")/cmake/zelk/$f"
done
[ -f "$LIBDIR/pkgconfig/zelk.pc" ] || fail "missing $(basename "$LIBDIR")/pkgconfig/zelk.pc"
[ -x "$PREFIX/bin/sample_coach" ] || fail "missing bin/sample_coach"
help_status=0
"$PREFIX/bin/sample_coach" --help >"$WORK/help.txt" 2>&1 || help_status=$?
[ "$help_status" -eq 1 ] || fail "sample_coach --help exited with $help_status, not 1"
grep -q "Coach options" "$WORK/help.txt" || fail "sample_coach --help does not list the coach options"

# 4. The example, as a separate project against the installed package.
step "building examples/my_coach with find_package(zelk)"
cmake -S "$ROOT/examples/my_coach" -B "$WORK/my_coach" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$PREFIX" >"$WORK/my_coach-configure.log" 2>&1 ||
    { cat "$WORK/my_coach-configure.log" >&2; fail "configuring examples/my_coach"; }
zelk_dir="$(sed -n 's/^zelk_DIR:[A-Z]*=//p' "$WORK/my_coach/CMakeCache.txt")"
[[ "$zelk_dir" == "$PREFIX"/* ]] || fail "find_package(zelk) found $zelk_dir, not the package in $PREFIX"
cmake --build "$WORK/my_coach" -j "$JOBS" >"$WORK/my_coach-build.log" 2>&1 ||
    { cat "$WORK/my_coach-build.log" >&2; fail "building examples/my_coach"; }
MY_COACH="$WORK/my_coach/my_coach"
[ -x "$MY_COACH" ] || fail "examples/my_coach produced no program"

# 5. A one-file program with pkg-config alone.
step "compiling a one-file program with pkg-config --cflags --libs zelk"
cat >"$WORK/pc_check.cpp" <<'CPP'
#include <iostream>
#include <sstream>

#include "zelk/zelk.h"

int main() {
    zelk::BasicClient client;  // brings in the socket and the zlib streams
    if (client.setCompressionLevel(1) != 0) return 1;
    std::ostringstream os;
    zelk::CoachChangePlayerTypeCommand(3, 0).toStr(os);
    if (os.str() != "(change_player_type 3 0)") return 1;
    const zelk::PlayerType t(zelk::ServerParam::instance());
    if (t.id() != 0 || zelk::PlayerParam::instance().player_types() <= 0) return 1;
    std::cout << "pkg-config program ok" << std::endl;
    return 0;
}
CPP
export PKG_CONFIG_PATH="$LIBDIR/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
pc_flags="$(pkg-config --cflags --libs zelk)" || fail "pkg-config does not know zelk"
# The package names the least standard its headers need; the consumer picks its own.
pc_std="$(pkg-config --variable=cxx_std zelk)"
[ "$pc_std" = c++17 ] || fail "pkg-config names the standard '$pc_std', not c++17"
case " $pc_flags " in *" -std="*) fail "pkg-config forces a standard: $pc_flags" ;; esac
# shellcheck disable=SC2086  # the flags are a word list
c++ -std="$pc_std" "$WORK/pc_check.cpp" -o "$WORK/pc_check" $pc_flags >"$WORK/pc_check.log" 2>&1 ||
    { cat "$WORK/pc_check.log" >&2; fail "compiling with: c++ -std=$pc_std pc_check.cpp $pc_flags"; }
"$WORK/pc_check" >/dev/null || fail "the pkg-config program did not run"

# 6. The example coach against the practice server: a short match.
PRACTICE="$BUILD_DIR/practice/practice_server"
[ -x "$PRACTICE" ] || fail "no practice server at $PRACTICE"

# Starts a short practice match; sets SERVER_PID and port.
start_practice() {
    "$PRACTICE" --port 0 --ms-per-cycle 20 --half-cycles 150 --linger 5 \
        >"$WORK/server.out" 2>"$WORK/server.err" &
    SERVER_PID=$!
    pids+=("$SERVER_PID")
    port="$(listening_port "$WORK/server.out" practice_server 10 "$SERVER_PID")" ||
        { cat "$WORK/server.err" >&2; fail "the practice server did not start"; }
}

step "playing examples/my_coach against the practice server"
start_practice

coach_status=0
timeout 120 "$MY_COACH" --host 127.0.0.1 --port "$port" -t MyTeam \
    >"$WORK/coach.out" 2>"$WORK/coach.err" || coach_status=$?
server_status=0
wait "$SERVER_PID" || server_status=$?
pids=()

show_logs() {
    for f in coach.out coach.err server.out server.err; do
        echo "---- $f" >&2
        tail -n 40 "$WORK/$f" >&2
    done
}
[ "$coach_status" -eq 0 ] || { show_logs; fail "my_coach exited with $coach_status"; }
[ "$server_status" -eq 0 ] || { show_logs; fail "practice_server exited with $server_status"; }
grep -q "^MyTeam coach: finished\.$" "$WORK/coach.out" ||
    { show_logs; fail "my_coach did not finish its session"; }
grep -q "^my_coach .* opponent types:" "$WORK/coach.out" ||
    { show_logs; fail "my_coach never printed the opponents' types"; }
grep -q "^my_coach .* announced (player_types " "$WORK/coach.out" ||
    { show_logs; fail "my_coach never announced the opponents' types"; }
grep -q '^coach "MyTeam"' "$WORK/server.out" ||
    { show_logs; fail "the practice server saw no coach named MyTeam"; }
grep -Eq '^free-form messages received: [1-9]' "$WORK/server.out" ||
    { show_logs; fail "the practice server received no free-form message"; }

# 7. The shortest coach, one file built with pkg-config: the library silenced, only its own
# lines on standard output.
step "building examples/type_watcher with pkg-config and playing it"
# shellcheck disable=SC2086  # the flags are a word list
c++ -std="$pc_std" "$ROOT/examples/type_watcher/type_watcher.cpp" -o "$WORK/type_watcher" \
    $pc_flags >"$WORK/type_watcher.log" 2>&1 ||
    { cat "$WORK/type_watcher.log" >&2; fail "building examples/type_watcher"; }
start_practice
coach_status=0
timeout 120 "$WORK/type_watcher" --host 127.0.0.1 --port "$port" -t Watchers \
    >"$WORK/coach.out" 2>"$WORK/coach.err" || coach_status=$?
server_status=0
wait "$SERVER_PID" || server_status=$?
pids=()
[ "$coach_status" -eq 0 ] || { show_logs; fail "type_watcher exited with $coach_status"; }
[ ! -s "$WORK/coach.err" ] || { show_logs; fail "type_watcher's library wrote on standard error"; }
grep -Eq '^\[[0-9]+, [0-9]+\] opponent [0-9]+: type [0-9]+$' "$WORK/coach.out" ||
    { show_logs; fail "type_watcher printed no opponent's type"; }
! grep -Evq '^\[[0-9]+, [0-9]+\] opponent [0-9]+: type [0-9]+$' "$WORK/coach.out" ||
    { show_logs; fail "type_watcher's library wrote on standard output"; }

# With no server it says why in one line, which the silencing leaves on, and fails.
nobody="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 9)"
coach_status=0
timeout 60 "$WORK/type_watcher" --host 127.0.0.1 --port "$nobody" --server_wait_seconds 1 \
    >"$WORK/coach.out" 2>"$WORK/coach.err" || coach_status=$?
[ "$coach_status" -eq 2 ] || { show_logs; fail "type_watcher with no server exited with $coach_status, not 2"; }
[ "$(wc -l <"$WORK/coach.err")" -eq 1 ] && grep -q ' coach: \*\*\*ERROR\*\*\* did not join a match: no answer from ' "$WORK/coach.err" ||
    { show_logs; fail "type_watcher with no server did not say why in one line"; }

step "ok"
