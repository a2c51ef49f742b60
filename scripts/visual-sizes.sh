#!/usr/bin/env bash
# The visual journeys at the screen sizes ctest leaves out, played by hand: the drive (a
# desktop, a phone, a tablet; under the software renderer each takes minutes), the menus a
# finger uses and the screens after the garage (pursuit, contracts, fuel, online, traffic) and the customise pages at
# the sizes their ctest runs do not cover. Needs a built game, xvfb-run and ImageMagick.
# Usage: bash scripts/visual-sizes.sh [BUILD_DIR] (default build/release).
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
for j in pursuit_touch contracts_touch fuel_touch traffic_touch; do
  for size in 1280x720 1920x1080 2048x1536; do play "$j" "$size"; done
done
for size in 1920x1080 2048x1536; do play online_touch "$size"; done
for size in 1920x1080 2340x1080 2048x1536; do play pursuit_passed "$size"; done
exit $rc
