#!/usr/bin/env bash
# Plays one journey script headless with fresh save data; exits with the game's code.
set -u
game=$1
script=$2
data=$(mktemp -d "${TMPDIR:-/tmp}/vantori-journey-XXXXXX")
trap 'rm -rf "$data"' EXIT
"$game" --headless --data-dir "$data" --script "$script"
