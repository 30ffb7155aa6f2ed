#!/usr/bin/env bash
# Builds everything and runs every test: once as a normal build, once built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test
jobs=$(nproc)
export LANG=C.UTF-8 LC_ALL=C.UTF-8

cmake -S "$top" -B "$top/build" -DTREVANOX_TESTS=ON -DTREVANOX_BENCH=ON >/dev/null
cmake --build "$top/build" -j"$jobs"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$top" -B "$top/build-sanitize" -DTREVANOX_SANITIZE=ON -DTREVANOX_BENCH=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
(cd "$top/build-sanitize" && ctest --output-on-failure -j"$jobs")
echo "all tests passed"
