#!/usr/bin/env bash
# Builds the game and runs it: in a window when a display exists, the headless demo otherwise.
# Extra arguments go to the game (see: build/release/vantori --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$jobs" --target vantori
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/vantori "$@"
else
  echo "No display found: running the headless demo (10 s of game time)."
  exec build/release/vantori --headless "$@"
fi
