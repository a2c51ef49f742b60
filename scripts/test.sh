#!/usr/bin/env bash
# Builds everything and runs every test: a warnings-as-errors build, then an address and
# undefined-behaviour sanitizer build. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export CTEST_OUTPUT_ON_FAILURE=1

echo "== release build (warnings are errors)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORI_WERROR=ON >/dev/null
cmake --build build/release -j"$jobs"
(cd build/release && ctest -j"$jobs" --timeout 600)

echo "== sanitizer build (address, undefined behaviour)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVANTORI_WERROR=ON -DVANTORI_SANITIZE=ON -DVANTORI_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
# Window tests run in the release build only: the GL driver's own allocations are not ours.
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -j"$jobs" --timeout 900 -LE window)
echo "== all tests passed"
