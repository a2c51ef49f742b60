#!/usr/bin/env bash
# Plays one journey script headless with fresh save data; exits with the game's code.
# A line "# run with: FLAGS" in the script adds FLAGS to the command line (e.g. --ads off).
set -u
game=$1
script=$2
data=$(mktemp -d "${TMPDIR:-/tmp}/vantori-journey-XXXXXX")
trap 'rm -rf "$data"' EXIT
read -r -a flags <<<"$(sed -n 's/^# run with: //p' "$script" | head -n 1)"
"$game" --headless --data-dir "$data" "${flags[@]}" --script "$script"
