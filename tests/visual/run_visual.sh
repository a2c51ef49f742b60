#!/usr/bin/env bash
# Plays one visual journey in a window under Xvfb at a screen size, then checks every picture
# its screenshot lines took: present, and not blank (its pixels vary). The pictures are kept
# in OUTDIR for a look. A line "# run with: FLAGS" in the journey adds FLAGS to the game's
# command line (e.g. --ads off). Usage: run_visual.sh GAME SCRIPT WxH OUTDIR
set -u
game=$1
script=$2
size=$3
out=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/vantori-visual-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$out"
cd "$work" || exit 1
read -r -a flags <<<"$(sed -n 's/^# run with: //p' "$script" | head -n 1)"
XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${size}x24" \
  "$game" --window "$size" --data-dir "$work/data" "${flags[@]}" --script "$script"
rc=$?
[ $rc -eq 0 ] || { echo "the journey failed ($rc)"; exit $rc; }
shots=$(sed -n 's/^screenshot[[:space:]]\+//p' "$script")
[ -n "$shots" ] || { echo "the journey takes no pictures"; exit 1; }
for shot in $shots; do
  [ -s "$shot" ] || { echo "no picture $shot: the journey ran without a window?"; exit 1; }
  dims=$(identify -format "%wx%h" "$shot")
  [ "$dims" = "$size" ] || { echo "$shot is $dims, not $size"; exit 1; }
  spread=$(convert "$shot" -colorspace Gray -format "%[fx:standard_deviation]" info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.03) }' || { echo "$shot is blank (spread $spread)"; exit 1; }
  cp "$shot" "$out/$shot"
done
echo "pictures in $out"
