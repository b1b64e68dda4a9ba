#!/usr/bin/env bash
# Checks that every file of a library layer includes only its own layer and the layers
# below it, in the order of docs/ARCHITECTURE.md. The link check in CMakeLists.txt catches
# calls that reach upwards; this catches header-only uses, which leave no symbol behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

layers=(util geom param common net coach_agent)
# What each layer may include besides itself.
declare -A allowed=(
  [util]=""
  [geom]="util"
  [param]="util"
  [common]="geom util param"
  [net]="geom util param common"
  [coach_agent]="geom util param common net"
)

status=0
for layer in "${layers[@]}"; do
  for f in "$root"/zelk/"$layer"/*.h "$root"/zelk/"$layer"/*.cpp; do
    [ -e "$f" ] || continue
    while IFS= read -r used; do
      [ "$used" = "$layer" ] && continue
      case " ${allowed[$layer]} " in
        *" $used "*) ;;
        *)
          echo "check-layers: zelk/$layer/$(basename "$f") includes zelk/$used/, a layer above it" >&2
          status=1
          ;;
      esac
    done < <(sed -n 's|^#include "zelk/\([a-z_]*\)/.*|\1|p' "$f" | sort -u)
  done
done
[ "$status" -eq 0 ] && echo "check-layers: every include follows the layer order"
exit "$status"
