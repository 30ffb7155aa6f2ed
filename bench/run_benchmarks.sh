#!/usr/bin/env bash
# Times trevanox -f on large generated reports of each layout against the
# floor (bench/floor.cpp: only the report's 4096-byte reads and the list's
# 4096-byte writes), a bare 4096-byte block read (dd) and awk programs that
# extract the same names, all in turn in one call (bench/alternate_runs.cpp),
# also with the report fed through a pipe; checks that awk and trevanox -f
# write the same bytes, and measures peak memory. A GEDCOM file is also
# timed against the PAF report in the same call, per megabyte.
#
# Usage: bench/run_benchmarks.sh [build-dir] [--big] [--strict]
#   build-dir  Release build to use (default: build-bench at the repo's top)
#   --big      also measure peak memory on 1 GB reports (about 1.5 GB of disk)
#   --strict   exit 3 when a speed or memory goal is missed
# Environment: RUNS (timed rounds, default 15), WARMUP (default 3), NAMES
# and BYTES (each report holds at least this many names and bytes, default
# 1000000 and 40M), BIG_BYTES (size of the --big reports, default 1G),
# TMPDIR (where reports go), TREVANOX (a trevanox binary to time in place of
# the build's, to compare builds).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$root/build-bench
big=0
strict=0
for arg in "$@"; do
  case $arg in
    --big) big=1 ;;
    --strict) strict=1 ;;
    -h | --help)
      sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "run_benchmarks.sh: unknown option $arg" >&2
      exit 2
      ;;
    *) build_dir=$(realpath -m "$arg") ;;
  esac
done
runs=${RUNS:-15}
warmup=${WARMUP:-3}
names=${NAMES:-1000000}
min_bytes=${BYTES:-40M}
big_bytes=${BIG_BYTES:-1G}

# Goals: within 1.15 times the floor, from a file and from a pipe, and
# under 8 MB resident; GEDCOM within 1.5 times PAF's time per megabyte.
goal_floor=1.15
goal_rss_kb=8192
goal_gedcom_per_mb=1.5

die() {
  echo "run_benchmarks.sh: $*" >&2
  exit 1
}

"$root/scripts/install-deps.sh" bench

# A fresh build dir builds without the tests (GoogleTest is not a bench
# dependency); an existing one keeps its other settings.
configure=(-S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTREVANOX_BENCH=ON)
[ -f "$build_dir/CMakeCache.txt" ] || configure+=(-DTREVANOX_TESTS=OFF)
cmake "${configure[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" \
  --target trevanox trevanox-gen-report trevanox-floor trevanox-bench-runs >/dev/null
convert=${TREVANOX:-$build_dir/trevanox}
generate=$build_dir/trevanox-gen-report
floor=$build_dir/trevanox-floor
alternate=$build_dir/trevanox-bench-runs

awks=()
for candidate in mawk gawk; do
  command -v "$candidate" >/dev/null && awks+=("$candidate")
done
[ ${#awks[@]} -gt 0 ] || die "neither mawk nor gawk is installed"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/trevanox-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The same extraction as trevanox -f, for reports with CR LF line ends.
cat >"$tmp/fr.awk" <<'EOF'
# A line with a comma carries a name: from its 8th character up to the
# first comma, or to the line's end when the comma is in the first 7.
BEGIN { RS = "\r\n"; ORS = "\r\n" }
{
  p = index($0, ",")
  if (p == 0 || length($0) < 8) next
  name = (p < 8) ? substr($0, 8) : substr($0, 8, p - 8)
  if (name != "") print name
}
EOF
cat >"$tmp/paf.awk" <<'EOF'
# Lead-in up to the first line with "-" in column 1; a line starting with
# "-" after its leading spaces opens a block that the next column-1 dash
# closes; a blank line ends the report; a name ends at two spaces in a row.
BEGIN { RS = "\r\n"; ORS = "\r\n"; state = "lead-in" }
state != "names" { if (substr($0, 1, 1) == "-") state = "names"; next }
{
  t = $0
  sub(/^ +/, "", t)
  if (t == "") exit
  if (substr(t, 1, 1) == "-") { state = "block"; next }
  p = index(t, "  ")
  print (p ? substr(t, 1, p - 1) : t)
}
EOF
cat >"$tmp/gedcom.awk" <<'EOF'
# An individual's NAME gives the text between its slashes (CONC lines
# joined), else its SURN; blanks around it go; the generator's one UTF-8
# letter, U with diaeresis, is byte 154 in code page 437.
BEGIN { RS = "\r\n"; ORS = "\r\n" }
function flush(s, p, q) {
  if (!pending) return
  pending = 0
  p = index(value, "/")
  if (p) { s = substr(value, p + 1); q = index(s, "/"); if (q) s = substr(s, 1, q - 1) } else s = surn
  gsub(/^[ \t]+|[ \t]+$/, "", s)
  gsub(/\303\234/, "\232", s)
  if (s != "") print s
}
/^0 / { flush(); indi = ($3 == "INDI"); next }
/^1 / { flush(); if (indi && $2 == "NAME") { pending = 1; value = substr($0, 8); surn = "" }; next }
pending && /^2 CONC / { value = value substr($0, 8); next }
pending && /^2 SURN / { if (surn == "") surn = substr($0, 8); next }
END { flush() }
EOF

# Peak resident set size in kB of one run.
peak_rss() {
  local log=$tmp/time.log
  /usr/bin/time -v -o "$log" "$@" >/dev/null
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$log"
}

warm() { cat "$1" >/dev/null; }

# make_report LAYOUT FILE GENERATOR-OPTIONS...: writes the report, then sets
# `expected` (names it holds) and `bytes` (its size).
make_report() {
  local layout=$1 file=$2 stats
  shift 2
  stats=$("$generate" "$layout" "$file" "$@")
  expected=${stats#names=}
  expected=${expected%% *}
  bytes=$(stat -c %s "$file")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
missed=0
# Sets $verdict from an awk condition, and $missed when it fails.
check() {
  if awk "BEGIN { exit !($1) }"; then verdict=met; else
    verdict=MISSED
    missed=1
  fi
}
# field NAME KEY: a figure of the alternating call's line for NAME.
field() { awk -v n="$1" -v k="$2" '$1 == n { for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == k) print kv[2] } }' "$tmp/runs.txt"; }

summary=()
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "tools: ${awks[*]}, $runs rounds after $warmup, every command once a round in turn"

for layout in fr paf gedcom; do
  report=$tmp/$layout.txt
  # A GEDCOM file spends some 140 bytes on a person: a third of the names
  # make a file the size of the others.
  layout_names=$names
  [ "$layout" = gedcom ] && layout_names=$((names / 3))
  make_report "$layout" "$report" --names "$layout_names" --bytes "$min_bytes"
  echo
  echo "== $layout: $report, $bytes bytes, $expected names"
  warm "$report"

  list=$tmp/$layout.list
  "$convert" -f "$layout" -o "$list" "$report" || die "$layout: trevanox -f $layout failed"
  got=$(tr -cd '\n' <"$list" | wc -c)
  [ "$got" -eq "$expected" ] ||
    die "$layout: trevanox -f wrote $got names, the report holds $expected"
  for awk_name in "${awks[@]}"; do
    LC_ALL=C "$awk_name" -f "$tmp/$layout.awk" "$report" >"$tmp/$layout.$awk_name"
    cmp "$list" "$tmp/$layout.$awk_name" ||
      die "$layout: $awk_name output differs from trevanox -f's"
    rm -f "$tmp/$layout.$awk_name"
  done
  # The same list through a pipe, and the floor's list as long as ours.
  cat "$report" | "$convert" -f "$layout" -o "$tmp/out" - || die "$layout: from a pipe failed"
  cmp "$list" "$tmp/out" || die "$layout: the list from a pipe differs"
  "$floor" "$report" "$list" "$tmp/out" || die "$layout: the floor failed"
  [ "$(stat -c %s "$tmp/out")" -eq "$(stat -c %s "$list")" ] || die "$layout: the floor's list differs in size"
  list_bytes=$(stat -c %s "$list")
  echo "output: $got names, $list_bytes bytes, identical to ${awks[*]} and from a pipe"

  # Each writes $tmp/out, removed before every run.
  commands=(-- floor "$floor" "$report" "$list" "$tmp/out"
    --- ours "$convert" -f "$layout" -o "$tmp/out" "$report"
    --- dd dd if="$report" of=/dev/null bs=4096)
  for awk_name in "${awks[@]}"; do
    commands+=(--- "$awk_name" env LC_ALL=C "$awk_name" -f "$tmp/$layout.awk" "$report" ">$tmp/out")
  done
  commands+=(--- floor-pipe cat "$report" "|" "$floor" /dev/stdin "$list" "$tmp/out" "$bytes"
    --- ours-pipe/floor-pipe cat "$report" "|" "$convert" -f "$layout" -o "$tmp/out" -)
  # GEDCOM against PAF in the same rounds, for the cost per megabyte.
  if [ "$layout" = gedcom ]; then
    commands+=(--- paf "$convert" -f paf -o "$tmp/out" "$tmp/paf.txt")
  fi
  echo "commands (in turn, page cache warm, output removed before each run):"
  echo "  floor: $floor $report $list $tmp/out"
  echo "  ours:  $convert -f $layout -o $tmp/out $report"
  echo "  dd:    dd if=$report of=/dev/null bs=4096"
  for awk_name in "${awks[@]}"; do
    echo "  $awk_name: LC_ALL=C $awk_name -f $tmp/$layout.awk $report > $tmp/out"
  done
  echo "  floor-pipe: cat $report | $floor /dev/stdin $list $tmp/out $bytes"
  echo "  ours-pipe:  cat $report | $convert -f $layout -o $tmp/out -"
  "$alternate" --runs "$runs" --warmup "$warmup" --base floor --remove "$tmp/out" "${commands[@]}" \
    >"$tmp/runs.txt" || die "$layout: a timed run failed"
  sed 's/^/  /' "$tmp/runs.txt"

  rss=$(peak_rss "$convert" -f "$layout" -o "$tmp/out" "$report")
  vs_floor=$(field ours ratio)
  vs_floor_pipe=$(field ours-pipe ratio)
  t_ours=$(field ours median_ms)
  vs_dd=$(ratio "$t_ours" "$(field dd median_ms)")
  vs_mawk=$(ratio "$(field mawk median_ms)" "$t_ours")
  vs_gawk=$(ratio "$(field gawk median_ms)" "$t_ours")
  summary+=("$(printf '%-6s %9s %8s %8s %8s %8s %8s %8s %10s %9s %8s %8s %9s' "$layout" "$bytes" \
    "$t_ours" "$(field floor median_ms)" "$(field dd median_ms)" "$(field mawk median_ms)" \
    "$(field gawk median_ms)" "$(field ours-pipe median_ms)" "${vs_floor}x" "${vs_floor_pipe}x" \
    "${vs_dd}x" "${vs_mawk}x" "$rss")")
  check "$vs_floor <= $goal_floor"
  echo "  ours / floor = ${vs_floor}x (median of the rounds' ratios; goal <= ${goal_floor}x): $verdict"
  check "$vs_floor_pipe <= $goal_floor"
  echo "  from a pipe: ours / floor = ${vs_floor_pipe}x (goal <= ${goal_floor}x): $verdict"
  echo "  ours / dd = ${vs_dd}x; mawk / ours = ${vs_mawk}x; gawk / ours = ${vs_gawk}x"
  check "$rss < $goal_rss_kb"
  echo "  peak RSS ${rss} kB (goal < ${goal_rss_kb} kB): $verdict"
  if [ "$layout" = paf ]; then
    paf_bytes=$bytes
  elif [ "$layout" = gedcom ]; then
    per_mb=$(awk -v g="$t_ours" -v gb="$bytes" -v p="$(field paf median_ms)" -v pb="$paf_bytes" \
      'BEGIN { printf "%.2f", (g / gb) / (p / pb) }')
    check "$per_mb <= $goal_gedcom_per_mb"
    echo "  per megabyte: gedcom / paf = ${per_mb}x (goal <= ${goal_gedcom_per_mb}x): $verdict"
  fi
done

big_lines=()
if [ "$big" -eq 1 ]; then
  for layout in fr paf gedcom; do
    report=$tmp/$layout-big.txt
    start=$(date +%s.%N)
    make_report "$layout" "$report" --names 0 --bytes "$big_bytes"
    gen_s=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    echo
    echo "== $layout big: $bytes bytes, $expected names (generated in ${gen_s} s)"
    warm "$report"
    log=$tmp/time.log
    /usr/bin/time -v -o "$log" "$convert" -f "$layout" -o "$tmp/big.out" "$report"
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$log")
    got=$(tr -cd '\n' <"$tmp/big.out" | wc -c)
    [ "$got" -eq "$expected" ] || die "$layout big: wrote $got names, the report holds $expected"
    check "$rss < $goal_rss_kb"
    echo "  peak RSS ${rss} kB, wall ${wall} (goal < ${goal_rss_kb} kB): $verdict"
    big_lines+=("$(printf '%-6s %11s %9s %10s %9s' "$layout" "$bytes" "$expected" "$wall" "$rss")")
    rm -f "$report" "$tmp/big.out"
  done
fi

echo
echo "Summary (median wall ms; ratios: ours / floor per round, from a file and a pipe,"
echo "ours / dd and mawk / ours of the medians; RSS in kB)"
printf '%-6s %9s %8s %8s %8s %8s %8s %8s %10s %9s %8s %8s %9s\n' layout bytes ours floor dd \
  mawk gawk ours-pipe ours/floor pipe/floor ours/dd mawk/ours rss
printf '%s\n' "${summary[@]}"
if [ ${#big_lines[@]} -gt 0 ]; then
  printf '%-6s %11s %9s %10s %9s\n' layout bytes names wall rss
  printf '%s\n' "${big_lines[@]}"
fi
[ -n "${per_mb:-}" ] && echo "gedcom / paf per megabyte: ${per_mb}x"
echo "goals: ours / floor <= ${goal_floor} from a file and a pipe, rss < ${goal_rss_kb} kB," \
  "gedcom / paf per MB <= ${goal_gedcom_per_mb}:" \
  "$([ "$missed" -eq 0 ] && echo all met || echo some MISSED)"
[ "$strict" -eq 1 ] && [ "$missed" -ne 0 ] && exit 3
exit 0
