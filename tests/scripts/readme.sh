#!/usr/bin/env bash
# The README stays short and in the order a new user reads it, its sample
# report is the one the screens in docs/ were captured with, and every link
# in it and in docs/ leads to a file.
# Usage: readme.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

source_dir=${2:?usage: readme.sh BUILD_DIR SOURCE_DIR}
readme="$source_dir/README.md"
failures=0
fail() {
  echo "readme: $*" >&2
  failures=$((failures + 1))
}

lines=$(wc -l <"$readme")
# About 150 lines: what does not fit belongs in docs/ or the manual page.
[ "$lines" -le 160 ] || fail "the README has $lines lines; move developer detail to docs/"

# These sections, in this order (others may stand between them).
expected=("Setting up" "Five minutes with a sample report" "Installing the package"
  "The command line" "Keys" "Where files go and what is safe")
mapfile -t sections < <(sed -n 's/^## //p' "$readme")
at=0
for section in "${sections[@]}"; do
  [ "$at" -lt "${#expected[@]}" ] && [ "$section" = "${expected[$at]}" ] && at=$((at + 1))
done
[ "$at" -eq "${#expected[@]}" ] ||
  fail "sections out of order or missing (${expected[$at]}); the README has: ${sections[*]}"

# The walk-through's report is the capture script's, byte for byte.
report_of() { grep -m1 -oE "^printf '[^']*'" "$1"; }
readme_report=$(report_of "$readme") || fail "the walk-through does not make its report with printf"
capture_report=$(report_of "$source_dir/scripts/capture-screens.sh") || fail "no report in the capture script"
[ "$readme_report" = "$capture_report" ] ||
  fail "the walk-through's report is not the one docs/screens.md was captured with"

grep -qw sudo "$readme" && fail "the README asks for sudo, which many machines lack"

# Relative links, from the README and from docs/, lead to files.
for file in "$readme" "$source_dir"/docs/*.md; do
  while read -r target; do
    target=${target%%#*}
    [ -z "$target" ] && continue
    [ -e "$(dirname "$file")/$target" ] || fail "${file#"$source_dir"/} links to a missing $target"
  done < <(grep -oE '\]\([^)]+\)' "$file" | sed -E 's/^\]\(//; s/\)$//' | grep -vE '^[a-z]+:' || true)
done

[ "$failures" -eq 0 ] || exit 1
echo "readme: ok"
