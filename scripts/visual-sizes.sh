#!/usr/bin/env bash
# The drive's visual journey at the larger screens (a desktop, a phone, a tablet), played by
# hand: under the software renderer each takes minutes. Needs a built game, xvfb-run and
# ImageMagick. Usage: bash scripts/visual-sizes.sh [BUILD_DIR] (default build/release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game=$build/vantori
[ -x "$game" ] || { echo "no game at $game (build first)" >&2; exit 2; }
export VANTORI_ASSETS=${VANTORI_ASSETS:-$root/assets}
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
rc=0
for size in 1920x1080 2340x1080 2048x1536; do
  echo "== drive_hud $size"
  if ! "$root/tests/visual/run_visual.sh" "$game" "$root/tests/visual/drive_hud.txt" "$size" \
      "$build/screenshots/visual/drive_hud-$size"; then
    echo "FAILED: drive_hud $size" >&2
    rc=1
  fi
done
exit $rc
