#!/usr/bin/env bash
# Plays journey scripts headless with fresh save data; exits with the game's code. Several
# scripts play one after another over the same save data, each in a new game process, so a
# later script sees what an earlier one stored, as after a restart.
set -u
game=$1
shift
data=$(mktemp -d "${TMPDIR:-/tmp}/vantori-journey-XXXXXX")
trap 'rm -rf "$data"' EXIT
for script in "$@"; do
  "$game" --headless --data-dir "$data" --script "$script" || exit $?
done
