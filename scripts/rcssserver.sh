#!/usr/bin/env bash
# Prints the path of a working rcssserver binary, building one if none can be found.
#
# Order: $RCSSSERVER if set; else `rcssserver` on the PATH; else a build cached outside the
# tree (in $RCSSSERVER_CACHE, default ~/.cache/zelk/rcssserver-19.0.0), made from
# $RCSSSERVER_TARBALL, a local copy of the release tarball, or else from the 19.0.0 release
# downloaded from the official repository (github.com/rcsoccersim/rcssserver).
#
# Everything but the path goes to standard error. Exit status 1 when no server can be had, 3
# when $RCSSSERVER_TARBALL was given and still no working server came of it: a broken build, not
# a machine without a server.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
version=19.0.0
release_url="https://github.com/rcsoccersim/rcssserver/archive/refs/tags/rcssserver-${version}.tar.gz"

# The server exits 1 even for --version, so judge it by what it prints.
works() {
  [ -x "$1" ] || return 1
  local line
  # Without $USER the server writes its configuration under "./~", so ask from a scratch folder.
  local scratch
  scratch="$(mktemp -d)"
  line="$(cd "$scratch" && "$1" --version 2>/dev/null </dev/null | head -n 1 || true)"
  rm -rf "$scratch"
  [[ "$line" == rcssserver-* ]]
}

if [ -n "${RCSSSERVER:-}" ]; then
  if works "$RCSSSERVER"; then echo "$RCSSSERVER"; exit 0; fi
  echo "rcssserver.sh: \$RCSSSERVER=$RCSSSERVER does not run" >&2
  exit 1
fi

if on_path="$(command -v rcssserver 2>/dev/null)" && works "$on_path"; then
  echo "$on_path"
  exit 0
fi

cache="${RCSSSERVER_CACHE:-${HOME:-/tmp}/.cache/zelk/rcssserver-${version}}"
binary="$cache/build/rcssserver"
if works "$binary"; then
  echo "$binary"
  exit 0
fi

tarball="${RCSSSERVER_TARBALL:-}"

# One build at a time: concurrent callers wait for the first one's result.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if works "$binary"; then
  echo "$binary"
  exit 0
fi

# From here on a failure with local source is status 3.
local_source=0
[ -z "$tarball" ] || local_source=1
fail() {
  echo "rcssserver.sh: $*" >&2
  exit $((local_source == 1 ? 3 : 1))
}

if [ -z "$tarball" ]; then
  tarball="$cache/rcssserver-${version}.tar.gz"
  echo "rcssserver.sh: no local source; downloading $release_url" >&2
  if ! curl -fsSL -o "$tarball.part" "$release_url" >&2; then
    echo "rcssserver.sh: no server: \$RCSSSERVER unset, none on the PATH, no tarball, download failed" >&2
    exit 1
  fi
  mv "$tarball.part" "$tarball"
fi
if [ ! -f "$tarball" ]; then
  fail "no such tarball: $tarball"
fi

echo "rcssserver.sh: building rcssserver $version from $tarball into $cache (a few minutes)" >&2
"$here/scripts/install-deps.sh" flex bison libfl-dev libboost-system-dev >&2 ||
  fail "cannot install what the build needs (flex, bison, libfl-dev, libboost-system-dev)"

rm -rf "$cache/src" "$cache/build"
mkdir -p "$cache/src"
tar xzf "$tarball" -C "$cache/src" --strip-components=1 || fail "cannot unpack $tarball"
cmake -S "$cache/src" -B "$cache/build" -DCMAKE_BUILD_TYPE=Release >"$cache/build.log" 2>&1 \
  && cmake --build "$cache/build" -j "$(nproc 2>/dev/null || echo 2)" >>"$cache/build.log" 2>&1 \
  || { tail -n 20 "$cache/build.log" >&2; fail "the build failed; see $cache/build.log"; }

if ! works "$binary"; then
  fail "built, but $binary does not run; see $cache/build.log"
fi
echo "$binary"
