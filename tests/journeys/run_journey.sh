#!/usr/bin/env bash
# Plays journey scripts headless with fresh save data; exits with the game's code. Several
# scripts play one after another over the same save data, each in a new game process, so a
# later script sees what an earlier one stored, as after a restart.
# A line "# run with: FLAGS" in a script adds FLAGS to its command line (e.g. --ads off).
set -u
game=$1
shift
data=$(mktemp -d "${TMPDIR:-/tmp}/vantori-journey-XXXXXX")
trap 'rm -rf "$data"' EXIT
for script in "$@"; do
  read -r -a flags <<<"$(sed -n 's/^# run with: //p' "$script" | head -n 1)"
  "$game" --headless --data-dir "$data" "${flags[@]}" --script "$script" || exit $?
done
