#!/usr/bin/env bash
# The sound script is repeatable and the committed sounds are what it makes: two runs into
# fresh directories write the same bytes, and those are the bytes under assets/Sounds (a clip
# edited in the script but not rewritten, or a clip the script no longer makes, fails here).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v sox >/dev/null || { echo "sox is not installed (scripts/install-deps.sh installs it)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantori-sounds-XXXXXX")
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  bash "$root/scripts/make-sounds.sh" "$work/$run" >/dev/null 2>"$work/err$run" || {
    echo "FAIL: make-sounds.sh run $run: $(cat "$work/err$run")"
    exit 1
  }
done
failures=0
made=$(cd "$work/1" && ls *.wav)
shipped=$(cd "$root/assets/Sounds" && ls *.wav)
if [ "$made" != "$shipped" ]; then
  echo "FAIL: the script makes [$(echo $made)] but assets/Sounds holds [$(echo $shipped)]"
  failures=$((failures + 1))
fi
for f in $made; do
  cmp -s "$work/1/$f" "$work/2/$f" || { echo "FAIL: $f differs between two runs"; failures=$((failures + 1)); }
  [ -f "$root/assets/Sounds/$f" ] && ! cmp -s "$work/1/$f" "$root/assets/Sounds/$f" &&
    { echo "FAIL: assets/Sounds/$f is not what the script makes; run scripts/make-sounds.sh"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "$(echo $made | wc -w) sounds, the same on both runs and as shipped"
exit $((failures > 0))
