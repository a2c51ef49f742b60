#!/usr/bin/env bash
# Command-line flags and script files the game must refuse: each exits 2 with a message on
# standard error that names the flag or the script's line. Every case runs with fresh save data.
set -u
game=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantori-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a-directory"
failures=0

# expect_refused "<what it says>" args...
expect_refused() {
  local says=$1
  shift
  local data
  data=$(mktemp -d "$work/data-XXXXXX")
  local err
  err=$(timeout 60 "$game" --data-dir "$data" "$@" 2>&1 >/dev/null)
  local rc=$?
  if [ "$rc" -ne 2 ]; then
    echo "FAIL: vantori $* exited $rc, not 2: $err"
    failures=$((failures + 1))
  elif ! grep -qF -- "$says" <<<"$err"; then
    echo "FAIL: vantori $*: the message does not say '$says': $err"
    failures=$((failures + 1))
  fi
}

script() {  # script NAME TEXT: writes a script file and prints its path
  printf '%b' "$2" >"$work/$1"
  echo "$work/$1"
}

expect_refused "--frames needs a whole number of frames from 0 to 2147483647, not '99999999999999999999'" --headless --frames 99999999999999999999
expect_refused "--frames needs a whole number" --headless --frames 2147483648
expect_refused "--frames needs a whole number" --headless --frames 1.5
expect_refused "--frames needs a whole number" --headless --frames -1
expect_refused "--frames needs a whole number" --headless --frames " 5"
expect_refused "--seconds needs a number of seconds from 0 to 35791395, not 'nan'" --headless --seconds nan
expect_refused "--seconds needs a number of seconds" --headless --seconds inf
expect_refused "--seconds needs a number of seconds" --headless --seconds 1e300
expect_refused "--seconds needs a number of seconds" --headless --seconds -1
expect_refused "--seconds needs a number of seconds" --headless --seconds 3s
expect_refused "--seed needs a whole number from 0 to 4294967295, not '99999999999999999999'" --headless --seed 99999999999999999999
expect_refused "--seed needs a whole number" --headless --seed 4294967296
expect_refused "--seed needs a whole number" --headless --seed -3
expect_refused "--window needs a size like 1280x720 (160x120 to 16384x16384), not '1280x720junk'" --headless --window 1280x720junk
expect_refused "--window needs a size" --headless --window 99999999999x720
expect_refused "--window needs a size" --headless --window 1280x
expect_refused "--window needs a size" --headless --window x720
expect_refused "--frames needs a whole number" --headless --frames
expect_refused "a-directory: cannot read the script: it is a directory" --headless --script "$work/a-directory"
expect_refused "cannot read the script: No such file or directory" --headless --script "$work/missing.txt"
expect_refused "big.txt:2: expected a whole number from -2147483648 to 2147483647, found '3000000000'" \
  --headless --script "$(script big.txt 'wait 1 frames\npref set int k 3000000000\n')"
expect_refused "long.txt:1: expected a whole number of frames from 0 to 2147483646, found '3e9'" \
  --headless --script "$(script long.txt 'wait 3e9 frames\n')"
expect_refused "age.txt:1: expected a number of seconds from 0 to" --headless --script "$(script age.txt 'wait 1e300 s\n')"
expect_refused "key.txt:1: expected a number of seconds from 0 to" --headless --script "$(script key.txt 'key w 1e300\n')"
expect_refused "timeout.txt:1: expected a timeout in seconds from 0 to" \
  --headless --script "$(script timeout.txt 'wait until scene == Garage timeout -5\n')"
expect_refused "half.txt:1: expected a whole number of frames, found '1.5'" --headless --script "$(script half.txt 'wait 1.5 frames\n')"

# The largest values the flags take are still taken.
if ! timeout 120 "$game" --headless --data-dir "$(mktemp -d "$work/data-XXXXXX")" --frames 1 --seed 4294967295 --window 16384x16384 >/dev/null 2>&1; then
  echo "FAIL: the largest seed and window with one frame did not run"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "all refused as they should be"
exit $((failures > 0))
