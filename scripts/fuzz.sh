#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, ASan, UBSan) and runs
# each for the given number of seconds, one after the other. Inputs that add
# coverage go to fuzz-corpus/<target>/, starting from tests/fuzz/seeds/;
# an input that crashes or breaks a property is kept as
# fuzz-corpus/artifacts/<target>-crash-*, and the script then fails.
# Usage: scripts/fuzz.sh [seconds] [target...]   (default 60 s, all targets)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" fuzz
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(line_reader_fuzz family_roots_fuzz paf_fuzz gedcom_fuzz field_editor_fuzz
  scrolling_field_fuzz key_decoder_fuzz dialogue_fuzz)

build=$top/build-fuzz
corpus=$top/fuzz-corpus
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTREVANOX_FUZZ=ON -DTREVANOX_TESTS=OFF \
  -DTREVANOX_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$corpus/artifacts" "$corpus/logs"
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  log=$corpus/logs/$target.log
  echo "== $target for ${seconds}s (log: $log)"
  # 16 KB lets a report cross a chunk end unaided and hold more than one
  # batch of 1000 names; a 10 s timeout counts a stuck reader as a failure.
  if "$build/$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$corpus/artifacts/$target-" \
    "$corpus/$target" "$top/tests/fuzz/seeds/$target" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
      "$log" || true
    echo "corpus: $(find "$corpus/$target" -type f | wc -l) inputs"
  else
    failed+=("$target")
    grep -E 'property failed|ERROR: |SUMMARY: |Test unit written' "$log" || tail -20 "$log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found failures in: ${failed[*]}" >&2
  exit 1
fi
echo "no failures"
