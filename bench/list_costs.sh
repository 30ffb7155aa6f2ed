#!/usr/bin/env bash
# What keeping the old list safe costs, and how much memory each input takes.
#
# The flush: trevanox -f fr writing a list on tmpfs and on disk, each as a new
# list (removed before every run: not flushed) and over an existing one
# (replaced every run: flushed with fdatasync before its rename), all in turn
# in one call per size (bench/alternate_runs.cpp). Then the peak resident
# memory (/usr/bin/time -v, the program and any process it waited for) of one
# run of each input: Family Roots, PAF and GEDCOM reports, a GEDCOM NAME
# followed by CONC lines to 1 GB (ended at its first MiB), one record of
# 500,000 one-letter names waiting for its LANG, 1 GB without a
# line end (ended at its first MiB), and, as root, a list copied into an old
# one mounted over its name.
#
# Usage: bench/list_costs.sh [build-dir]
#   build-dir  Release build to use (default: build-bench at the repo's top)
# Environment: RUNS (timed rounds, default 15), WARMUP (default 3), SIZES
# (names per report, default "1000 1000000"), DISK (a directory on a disk,
# default a new one under the build dir), TMPFS (a directory on tmpfs,
# default /dev/shm), TREVANOX (a trevanox binary to time in place of the
# build's).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$root/build-bench
for arg in "$@"; do
  case $arg in
    -h | --help)
      sed -n '2,20p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "list_costs.sh: unknown option $arg" >&2
      exit 2
      ;;
    *) build_dir=$(realpath -m "$arg") ;;
  esac
done
runs=${RUNS:-15}
warmup=${WARMUP:-3}
sizes=${SIZES:-1000 1000000}

die() {
  echo "list_costs.sh: $*" >&2
  exit 1
}

configure=(-S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTREVANOX_BENCH=ON)
[ -f "$build_dir/CMakeCache.txt" ] || configure+=(-DTREVANOX_TESTS=OFF)
cmake "${configure[@]}" >/dev/null
cmake --build "$build_dir" -j 4 --target trevanox trevanox-gen-report trevanox-bench-runs >/dev/null
convert=${TREVANOX:-$build_dir/trevanox}
generate=$build_dir/trevanox-gen-report
alternate=$build_dir/trevanox-bench-runs
command -v /usr/bin/time >/dev/null || die "/usr/bin/time is not installed (package time)"

disk=${DISK:-$(mktemp -d "$build_dir/list-costs.XXXXXX")}
shm=${TMPFS:-/dev/shm}
[ "$(stat -f -c %T "$shm")" = tmpfs ] || die "$shm is not on tmpfs"
shm=$(mktemp -d "$shm/trevanox-list-costs.XXXXXX")
mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  rm -rf "$shm"
  [ -n "${DISK:-}" ] || rm -rf "$disk"
}
trap cleanup EXIT
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "disk: $disk ($(stat -f -c %T "$disk")), tmpfs: $shm"
echo "$runs rounds after $warmup, every command once a round in turn"

field() { awk -v n="$1" -v k="$2" '$1 == n { for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == k) print kv[2] } }' "$disk/runs.txt"; }
table=()
for names in $sizes; do
  report=$disk/fr.txt
  "$generate" fr "$report" --names "$names" --bytes 1 >/dev/null
  cat "$report" >/dev/null
  for where in "$shm" "$disk"; do
    "$convert" -f fr -o "$where/old.nmf" "$report" || die "trevanox -f fr failed"
  done
  echo
  echo "== $names names: $(stat -c %s "$report") bytes of report, $(stat -c %s "$shm/old.nmf") of list"
  "$alternate" --runs "$runs" --warmup "$warmup" --base tmpfs-new \
    --remove "$shm/new.nmf" --remove "$disk/new.nmf" \
    -- tmpfs-new "$convert" -f fr -o "$shm/new.nmf" "$report" \
    --- tmpfs-replace/tmpfs-new "$convert" -f fr -o "$shm/old.nmf" "$report" \
    --- disk-new/tmpfs-new "$convert" -f fr -o "$disk/new.nmf" "$report" \
    --- disk-replace/disk-new "$convert" -f fr -o "$disk/old.nmf" "$report" \
    >"$disk/runs.txt" || die "a timed run failed"
  sed 's/^/  /' "$disk/runs.txt"
  table+=("$(printf '%9s %10s %10s %10s %10s %8s %8s' "$names" \
    "$(field tmpfs-new median_ms)" "$(field tmpfs-replace median_ms)" \
    "$(field disk-new median_ms)" "$(field disk-replace median_ms)" \
    "$(field tmpfs-replace ratio)x" "$(field disk-replace ratio)x")")
  rm -f "$report" "$shm"/*.nmf "$disk"/*.nmf
done

# peak KIND EXPECTED-STATUS COMMAND...: one run's peak resident memory in kB.
memory=()
peak() {
  local kind=$1 expected=$2 status=0
  shift 2
  /usr/bin/time -v -o "$disk/time.log" "$@" 2>"$disk/err.txt" || status=$?
  [ "$status" -eq "$expected" ] || die "$kind: status $status, not $expected: $(cat "$disk/err.txt")"
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$disk/time.log")
  memory+=("$(printf '%-44s %8s kB  %s' "$kind" "$rss" "$(head -c 90 "$disk/err.txt")")")
}

echo
echo "== peak memory"
for layout in fr paf gedcom; do
  "$generate" "$layout" "$disk/r.txt" --names 0 --bytes 100M >/dev/null
  peak "$layout, $(stat -c %s "$disk/r.txt") bytes" 0 "$convert" -f "$layout" -o "$disk/out.nmf" "$disk/r.txt"
  [ "$layout" = gedcom ] || rm -f "$disk/r.txt"
done
# A NAME with 2,000,000 CONC lines of 500 bytes: a 1 GB value.
conc=$(printf '2 CONC %0493d\r' 0)
{
  printf '0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME John /Smith\r\n'
  { yes "$conc" || true; } | head -n 2000000
  printf '0 TRLR\r\n'
} >"$disk/conc.ged"
peak "GEDCOM, a 1 GB NAME ($(stat -c %s "$disk/conc.ged") bytes)" 1 \
  "$convert" -f gedcom -o "$disk/out.nmf" "$disk/conc.ged"
rm -f "$disk/conc.ged"
# One record of 500,000 one-letter Cyrillic names, all waiting for its LANG.
{
  printf '0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n'
  { yes "$(printf '1 NAME /\xd0\x93/\r')" || true; } | head -n 500000
  printf '1 LANG Ukrainian\r\n0 TRLR\r\n'
} >"$disk/waiting.ged"
peak "GEDCOM, 500,000 waiting names in one record" 0 \
  "$convert" -f gedcom -o "$disk/out.nmf" "$disk/waiting.ged"
rm -f "$disk/waiting.ged"
head -c 1G /dev/zero | tr '\0' x >"$disk/line.txt"
peak "Family Roots, 1 GB without a line end" 1 "$convert" -f fr -o "$disk/out.nmf" "$disk/line.txt"
rm -f "$disk/line.txt"
if [ "$(id -u)" -eq 0 ]; then
  # Copied into an old list mounted over its name, by the copy's own process.
  "$convert" -f gedcom -o "$disk/other.nmf" "$disk/r.txt"
  : >"$disk/old.nmf"
  mount --bind "$disk/other.nmf" "$disk/old.nmf" && mounted=$disk/old.nmf
  [ -n "$mounted" ] &&
    peak "GEDCOM, copied into a list mounted over its name" 0 \
      "$convert" -f gedcom -o "$disk/old.nmf" "$disk/r.txt"
fi
rm -f "$disk/r.txt"

echo
echo "   names  tmpfs-new  tmpfs-rep   disk-new   disk-rep  rep/new (tmpfs, disk; median of the rounds' ratios)"
printf '%s\n' "${table[@]}"
echo
printf '%s\n' "${memory[@]}"
