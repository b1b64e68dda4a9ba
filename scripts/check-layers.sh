#!/usr/bin/env bash
# Checks that every file of a library layer includes only its own layer and the layers below
# it that zelk/layers.txt lets it use. The link check in CMakeLists.txt catches calls that
# reach further; this catches header-only uses, which leave no symbol behind.
#
# The library's include path is the project root (the folder that holds zelk/), so the
# compiler would also find practice/ and tests/ there: an include of a project file outside
# zelk/ fails this check too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# What each layer may include besides itself, from the one table the build reads.
declare -A allowed=()
layers=()
while read -r layer uses; do
  case "$layer" in '' | '#'*) continue ;; esac
  layers+=("$layer")
  allowed[$layer]="$uses"
done <"$root/zelk/layers.txt"

status=0
fail() {
  echo "check-layers: $*" >&2
  status=1
}

# Quoted includes name a library header by its zelk/ path; an angle include names a system
# header, never a project file.
check_outside() {
  local f=$1 rel=${1#"$root"/} inc
  while IFS= read -r inc; do
    case "$inc" in zelk/*) continue ;; esac
    fail "$rel includes \"$inc\", which is not under zelk/"
  done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*|\1|p' "$f")
  while IFS= read -r inc; do
    case "$inc" in zelk/*) continue ;; esac
    if [ -e "$root/$inc" ]; then fail "$rel includes <$inc>, a project file outside zelk/"; fi
  done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*|\1|p' "$f")
}

check_outside "$root/zelk/zelk.h"
for layer in "${layers[@]}"; do
  while IFS= read -r -d '' f; do
    check_outside "$f"
    while IFS= read -r used; do
      [ "$used" = "$layer" ] && continue
      case " ${allowed[$layer]} " in
        *" $used "*) ;;
        *) fail "${f#"$root"/} includes zelk/$used/, which zelk/layers.txt does not put below it" ;;
      esac
    done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]zelk/\([a-z_]*\)/.*|\1|p' "$f" | sort -u)
  done < <(find "$root/zelk/$layer" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.def' \) -print0)
done
[ "$status" -eq 0 ] && echo "check-layers: every include follows zelk/layers.txt"
exit "$status"
