#!/usr/bin/env bash
# Builds everything and runs every test: once as a normal build, once built
# with AddressSanitizer and UndefinedBehaviorSanitizer; then the unit tests
# once more under ThreadSanitizer, for the thread that writes the list.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test
jobs=$(nproc)
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# run_block LABEL BUILD_DIR CMAKE_OPTION...: builds, then runs the tests with
# one short line per test and the reason of each skipped one. build_targets
# and ctest_filter narrow both when set.
build_targets=()
ctest_filter=()
run_block() {
  local label=$1 dir=$2
  shift 2
  echo "== $label: building in ${dir#"$top"/}"
  cmake -S "$top" -B "$dir" -DTREVANOX_TESTS=ON -DTREVANOX_BENCH=ON "$@" >/dev/null
  # make's progress lines are left out; warnings and errors are not.
  if ! cmake --build "$dir" -j"$jobs" ${build_targets[@]+--target "${build_targets[@]}"} 2>&1 |
    { grep -vE '^(\[ *[0-9]+%\] |Consolidate compiler generated|Scanning dependencies)' || true; }; then
    echo "== $label: the build failed"
    exit 1
  fi
  echo "== $label: running the tests"
  local status=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs" ${ctest_filter[@]+"${ctest_filter[@]}"}) |
    awk -v label="$label" -f "$top/scripts/ctest-brief.awk" || status=$?
  awk -v label="$label" -f "$top/scripts/ctest-skips.awk" "$dir/Testing/Temporary/LastTest.log"
  [ "$status" -eq 0 ] || { echo "== $label: tests failed"; exit "$status"; }
}

run_block "plain" "$top/build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_block "sanitizers (ASan, UBSan)" "$top/build-sanitize" -DTREVANOX_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug

# The terminal and the tmux runs have no threads of their own; the unit
# tests drive the list's writing thread directly.
unset ASAN_OPTIONS UBSAN_OPTIONS
export TSAN_OPTIONS=halt_on_error=1
build_targets=(trevanox_unit_tests)
ctest_filter=(-LE e2e -E '^script\.|_NOT_BUILT$')
run_block "threads (TSan, unit tests)" "$top/build-tsan" -DTREVANOX_THREAD_SANITIZE=ON \
  -DTREVANOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
echo "all tests passed"
