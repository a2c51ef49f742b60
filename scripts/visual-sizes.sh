#!/usr/bin/env bash
# The visual journeys at the larger screens, played by hand: the drive (a desktop, a phone, a
# tablet; under the software renderer each takes minutes), the menus and the customise pages a
# finger uses (a desktop and a tablet; the phone's and 1280x720 play under ctest). Needs a
# built game, xvfb-run and ImageMagick. Usage: bash scripts/visual-sizes.sh [BUILD_DIR] (default build/release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game=$build/vantori
[ -x "$game" ] || { echo "no game at $game (build first)" >&2; exit 2; }
export VANTORI_ASSETS=${VANTORI_ASSETS:-$root/assets}
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
rc=0
play() {
  echo "== $1 $2"
  if ! "$root/tests/visual/run_visual.sh" "$game" "$root/tests/visual/$1.txt" "$2" \
      "$build/screenshots/visual/$1-$2"; then
    echo "FAILED: $1 $2" >&2
    rc=1
  fi
}
for size in 1920x1080 2340x1080 2048x1536; do play drive_hud "$size"; done
for size in 1920x1080 2048x1536; do play menus_touch "$size"; done
for size in 1920x1080 2048x1536; do play customise_touch "$size"; done
exit $rc
