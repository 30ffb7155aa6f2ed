#!/usr/bin/env bash
# Times trevanox -f on large generated reports of both layouts against a
# bare 4096-byte block read (dd) and an awk program that extracts the same
# names, checks that awk and trevanox -f write the same bytes, and
# measures peak memory.
#
# Usage: bench/run_benchmarks.sh [build-dir] [--big] [--strict]
#   build-dir  Release build to use (default: build-bench at the repo's top)
#   --big      also measure peak memory on 1 GB reports (about 1.5 GB of disk)
#   --strict   exit 3 when a speed or memory goal is missed
# Environment: RUNS (timed runs per command, default 10), WARMUP (default 3),
# NAMES and BYTES (each report holds at least this many names and bytes,
# default 1000000 and 40M), BIG_BYTES (size of the --big reports, default
# 1G), TMPDIR (where reports go).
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
      sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "run_benchmarks.sh: unknown option $arg" >&2
      exit 2
      ;;
    *) build_dir=$(realpath -m "$arg") ;;
  esac
done
runs=${RUNS:-10}
warmup=${WARMUP:-3}
names=${NAMES:-1000000}
min_bytes=${BYTES:-40M}
big_bytes=${BIG_BYTES:-1G}

# Goals: at least 8 times faster than awk, at most 3 times a bare block
# read, and under 8 MB resident.
goal_awk=8
goal_dd=3
goal_rss_kb=8192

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
cmake --build "$build_dir" -j "$(nproc)" --target trevanox trevanox-gen-report >/dev/null
convert=$build_dir/trevanox
generate=$build_dir/trevanox-gen-report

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

# Median wall time in seconds of one command, hyperfine through the shell;
# the fastest run's time goes to $tmp/min (a machine that other work makes
# noisy shows in the gap). The output file, if any, is removed before each
# run, so every run creates it anew instead of truncating the last run's.
median() {
  local csv=$tmp/timing.csv
  hyperfine --style basic --warmup "$warmup" --runs "$runs" --export-csv "$csv" \
    --prepare "rm -f ${2:-/nonexistent}" "$1" >&2
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
           { print $col["median"] > "/dev/stdout"; print $col["min"] > min_file }' \
    min_file="$tmp/min" "$csv"
}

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
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
missed=0
# Sets $verdict from an awk condition, and $missed when it fails.
check() {
  if awk "BEGIN { exit !($1) }"; then verdict=met; else
    verdict=MISSED
    missed=1
  fi
}

summary=()
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "tools: $(hyperfine --version), ${awks[*]}, runs=$runs warmup=$warmup"

for layout in fr paf; do
  report=$tmp/$layout.txt
  make_report "$layout" "$report" --names "$names" --bytes "$min_bytes"
  echo
  echo "== $layout: $report, $bytes bytes, $expected names"
  warm "$report"

  ours_out=$tmp/$layout.ours
  "$convert" -f "$layout" -o "$ours_out" "$report" || die "$layout: trevanox -f $layout failed"
  got=$(tr -cd '\n' <"$ours_out" | wc -c)
  [ "$got" -eq "$expected" ] ||
    die "$layout: trevanox -f wrote $got names, the report holds $expected"
  for awk_name in "${awks[@]}"; do
    LC_ALL=C "$awk_name" -f "$tmp/$layout.awk" "$report" >"$tmp/$layout.$awk_name"
    cmp "$ours_out" "$tmp/$layout.$awk_name" ||
      die "$layout: $awk_name output differs from trevanox -f's"
  done
  echo "output: $got names, $(stat -c %s "$ours_out") bytes, identical to ${awks[*]}"

  echo "commands (hyperfine --warmup $warmup --runs $runs, page cache warm, output removed before each run):"
  echo "  $convert -f $layout -o $ours_out $report"
  echo "  dd if=$report of=/dev/null bs=4096"
  for awk_name in "${awks[@]}"; do
    echo "  LC_ALL=C $awk_name -f $tmp/$layout.awk $report > $tmp/$layout.$awk_name"
  done
  t_ours=$(median "$convert -f $layout -o $ours_out $report" "$ours_out")
  min_ours=$(cat "$tmp/min")
  t_dd=$(median "dd if=$report of=/dev/null bs=4096")
  min_dd=$(cat "$tmp/min")
  best_awk=
  t_awk=
  for awk_name in "${awks[@]}"; do
    t=$(median "LC_ALL=C $awk_name -f $tmp/$layout.awk $report > $tmp/$layout.$awk_name" \
      "$tmp/$layout.$awk_name")
    printf -v "t_$awk_name" %s "$t"
    printf -v "min_$awk_name" %s "$(cat "$tmp/min")"
    if [ -z "$t_awk" ] || awk -v a="$t" -v b="$t_awk" 'BEGIN { exit !(a < b) }'; then
      t_awk=$t
      best_awk=$awk_name
    fi
  done
  cmp "$ours_out" "$tmp/$layout.$best_awk" || die "$layout: outputs differ after timing"

  rss=$(peak_rss "$convert" -f "$layout" -o "$ours_out" "$report")
  vs_awk=$(ratio "$t_awk" "$t_ours")
  vs_dd=$(ratio "$t_ours" "$t_dd")
  summary+=("$(printf '%-4s %9s %8s %8s %8s %8s %10s %10s %9s' "$layout" "$bytes" \
    "$(ms "$t_ours")" "$(ms "$t_dd")" "$(ms "${t_mawk:-nan}")" "$(ms "${t_gawk:-nan}")" \
    "${vs_awk}x" "${vs_dd}x" "$rss")")
  echo "median (fastest): ours $(ms "$t_ours") ms ($(ms "$min_ours")), dd $(ms "$t_dd") ms ($(ms "$min_dd"))"
  for awk_name in "${awks[@]}"; do
    v=t_$awk_name
    m=min_$awk_name
    echo "  $awk_name $(ms "${!v}") ms ($(ms "${!m}")): ours is $(ratio "${!v}" "$t_ours")x faster"
  done
  check "$vs_awk >= $goal_awk"
  echo "  quicker awk ($best_awk) / ours = ${vs_awk}x (goal >= ${goal_awk}x): $verdict"
  check "$vs_dd <= $goal_dd"
  echo "  ours / dd = ${vs_dd}x (goal <= ${goal_dd}x): $verdict"
  check "$rss < $goal_rss_kb"
  echo "  peak RSS ${rss} kB (goal < ${goal_rss_kb} kB): $verdict"
  rm -f "$tmp/$layout".{mawk,gawk}
done

big_lines=()
if [ "$big" -eq 1 ]; then
  for layout in fr paf; do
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
    big_lines+=("$(printf '%-4s %11s %9s %10s %9s' "$layout" "$bytes" "$expected" "$wall" "$rss")")
    rm -f "$report" "$tmp/big.out"
  done
fi

echo
echo "Summary (median wall ms; ratios: quicker awk / ours and ours / dd; RSS in kB)"
printf '%-4s %9s %8s %8s %8s %8s %10s %10s %9s\n' layout bytes ours dd mawk gawk awk/ours ours/dd rss
printf '%s\n' "${summary[@]}"
if [ ${#big_lines[@]} -gt 0 ]; then
  printf '%-4s %11s %9s %10s %9s\n' layout bytes names wall rss
  printf '%s\n' "${big_lines[@]}"
fi
echo "goals: awk/ours >= ${goal_awk}, ours/dd <= ${goal_dd}, rss < ${goal_rss_kb} kB:" \
  "$([ "$missed" -eq 0 ] && echo all met || echo some MISSED)"
[ "$strict" -eq 1 ] && [ "$missed" -ne 0 ] && exit 3
exit 0
