#!/usr/bin/env bash
# Times trevanox -f on generated reports of both layouts, at 100,000,
# 1,000,000 and 10,000,000 names, against `cat REPORT > /dev/null` and the
# large-block floor (bench/floor.cpp: only the report's 1 MiB reads and the
# list's 1 MiB writes), all in turn in one call per layout and size
# (bench/alternate_runs.cpp); also the report read through a pipe, from a
# slow writer (the generator writing it into the pipe) and --flagged
# against a plain conversion. Family Roots and PAF are also timed against a
# one-off converter each (bench/oneoff_fr.c, bench/oneoff_paf.c: AVX2
# bitmaps, bit scans, 1 MiB writes, no checks), whose lists must be ours. Checks that awk and trevanox -f write the same
# bytes, and measures peak memory. A GEDCOM file (a third of the names, so
# about as large) is timed the same way and against the PAF report, per
# megabyte. Then names in other scripts: a GEDCOM family tree of 2,000
# people of many lands repeated to 50 MB (a tenth of its names need
# romanizing) and a 100 MB one where half of them do, each against a PAF
# report of its size per megabyte, with its private and file-backed memory.
# First of all, start-up: --version and a three-line Family Roots report
# against /bin/true, and the first frame of the screens against a trivial
# curses program (bench/first_frame.cpp, bench/trivial_curses.cpp).
#
# Usage: bench/run_benchmarks.sh [build-dir] [--big] [--strict] [--scripts] [--startup]
#   build-dir  Release build to use (default: build-bench at the repo's top)
#   --big      also measure peak memory on 1 GB reports (about 1.5 GB of disk)
#   --strict   exit 3 when a speed or memory goal is missed
#   --scripts  only the trees of names in other scripts
#   --startup  only the start-up and the first frame
# Environment: RUNS (timed rounds, default 15), WARMUP (default 3), SIZES
# (names per report, default "100000 1000000 10000000"), BIG_BYTES (size of
# the --big reports, default 1G), TMPDIR (where reports go), TREVANOX (a
# trevanox binary to time in place of the build's), BEFORE (another trevanox
# binary, timed in the same call as "before", to compare builds), TREE_BYTES
# (sizes of the two trees, default "50M 100M"), STARTUP_RUNS (rounds of the
# start-up and first-frame figures, default 101 and 31).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$root/build-bench
big=0
strict=0
scripts_only=0
startup_only=0
for arg in "$@"; do
  case $arg in
    --big) big=1 ;;
    --strict) strict=1 ;;
    --scripts) scripts_only=1 ;;
    --startup) startup_only=1 ;;
    -h | --help)
      sed -n '2,31p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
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
sizes=${SIZES:-100000 1000000 10000000}
big_bytes=${BIG_BYTES:-1G}

# Goals: Family Roots at most the one-off's time from 1,000,000 names on
# and 1.2 times it at 100,000; PAF within 1.2 times the floor's own ratio to
# the one-off; --flagged within 1.3 times a plain conversion from 1,000,000
# names on; under 8 MB resident; GEDCOM within 1.5 times PAF's time per
# megabyte.
goal_fr_oneoff=1.0
goal_fr_oneoff_small=1.2
goal_paf_vs_floor=1.2
goal_flagged=1.3
goal_gedcom_per_mb=1.5
goal_rss_kb=8192
# Names in other scripts: within 1.5 times PAF per megabyte, private dirty
# memory under 8 MB, resident (ICU's shared data pages included) under 16 MB.
goal_tree_per_mb=1.5
goal_private_kb=8192
goal_tree_rss_kb=16384
# Start-up within 2 times /bin/true; the first frame within 1.5 times that
# of a trivial curses program.
goal_startup=2.0
goal_first_frame=1.5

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
  --target trevanox trevanox-gen-report trevanox-floor trevanox-bench-runs trevanox-first-frame \
  trevanox-trivial-curses >/dev/null
convert=${TREVANOX:-$build_dir/trevanox}
generate=$build_dir/trevanox-gen-report
floor=$build_dir/trevanox-floor
alternate=$build_dir/trevanox-bench-runs
first_frame=$build_dir/trevanox-first-frame
trivial_curses=$build_dir/trevanox-trivial-curses
# Not a CMake target: it needs nothing of the program's.
memory=$build_dir/trevanox-private-memory
"${CXX:-c++}" -std=c++20 -O2 -o "$memory" "$root/bench/private_memory.cpp"
# The one-offs need AVX2.
oneoffs=0
if grep -qw avx2 /proc/cpuinfo; then
  for layout in fr paf; do
    "${CC:-cc}" -std=c11 -O2 -o "$build_dir/trevanox-oneoff-$layout" "$root/bench/oneoff_$layout.c"
  done
  oneoffs=1
fi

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
echo "$runs rounds after $warmup, every command once a round in turn"

# Start-up: what a short run costs besides its work. The list is made anew
# each run: replacing one flushes it to disk first, which is the disk's time.
startup_lines=()
if [ "$scripts_only" -eq 0 ]; then
  startup_runs=${STARTUP_RUNS:-101}
  frame_runs=${STARTUP_RUNS:-31}
  printf '    1  ADAMS, John Quincy              1767\r\n    2  VAN DYKE, Peter                 1790\r\n    3  BROWN, Ann                      1801\r\n' >"$tmp/roots.txt"
  echo
  echo "== start-up, $startup_runs rounds: --version and a 3-line Family Roots report against /bin/true"
  commands=(-- true /bin/true --- version "$convert" --version
    --- report3/true "$convert" -f fr -o "$tmp/out" "$tmp/roots.txt")
  [ -n "${BEFORE:-}" ] && commands+=(--- before-version/true "$BEFORE" --version
    --- before-report3/true "$BEFORE" -f fr -o "$tmp/out" "$tmp/roots.txt")
  "$alternate" --runs "$startup_runs" --warmup "$warmup" --base true --remove "$tmp/out" \
    "${commands[@]}" >"$tmp/runs.txt" || die "start-up: a timed run failed"
  sed 's/^/  /' "$tmp/runs.txt"
  for name in version report3; do
    check "$(field "$name" ratio) <= $goal_startup"
    echo "  $name / true = $(field "$name" ratio)x (goal <= ${goal_startup}x): $verdict"
    startup_lines+=("$(printf '%-22s %8s %8s %7s' "$name" "$(field "$name" median_ms)" \
      "$(field true median_ms)" "$(field "$name" ratio)x")")
  done
  # A terminal with background-colour erase, and tmux's, which has none:
  # there the clear is every cell written in its colour.
  for term in xterm-256color tmux-256color; do
    echo
    echo "== first frame, TERM=$term, $frame_runs rounds: against a trivial curses program"
    commands=(-- curses "$trivial_curses" --- ours "$convert")
    [ -n "${BEFORE:-}" ] && commands+=(--- before "$BEFORE")
    (cd "$tmp" && TERM=$term "$first_frame" --runs "$frame_runs" "${commands[@]}") >"$tmp/runs.txt" ||
      die "first frame: a run failed"
    sed 's/^/  /' "$tmp/runs.txt"
    check "$(field ours ratio) <= $goal_first_frame"
    echo "  ours / curses = $(field ours ratio)x, $(field ours bytes) bytes against" \
      "$(field curses bytes) (goal <= ${goal_first_frame}x): $verdict"
    startup_lines+=("$(printf '%-22s %8s %8s %7s %6s' "frame $term" "$(field ours median_ms)" \
      "$(field curses median_ms)" "$(field ours ratio)x" "$(field ours bytes)")")
  done
  rm -f "$tmp/roots.txt"
fi

[ "$scripts_only" -eq 1 ] && sizes=""
[ "$startup_only" -eq 1 ] && sizes=""
for names in $sizes; do
  for layout in fr paf gedcom; do
    report=$tmp/$layout.txt
    # A GEDCOM file spends some 140 bytes on a person: a third of the names
    # make a file the size of the others.
    layout_names=$names
    [ "$layout" = gedcom ] && layout_names=$((names / 3))
    make_report "$layout" "$report" --names "$layout_names" --bytes 1
    echo
    echo "== $layout, $names names: $bytes bytes, $expected names"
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
    cat "$report" | "$convert" -f "$layout" -o "$tmp/out" - || die "$layout: from a pipe failed"
    cmp "$list" "$tmp/out" || die "$layout: the list from a pipe differs"
    list_bytes=$(stat -c %s "$list")
    echo "output: $got names, $list_bytes bytes, identical to ${awks[*]} and from a pipe"
    oneoff=()
    if [ "$oneoffs" -eq 1 ] && [ "$layout" != gedcom ]; then
      "$build_dir/trevanox-oneoff-$layout" "$report" "$tmp/out"
      cmp "$list" "$tmp/out" || die "$layout: the one-off's list differs from ours"
      oneoff=(--- oneoff "$build_dir/trevanox-oneoff-$layout" "$report" "$tmp/out")
    fi

    # Each writes $tmp/out, removed before every run. NAME/OTHER is
    # compared with OTHER.
    commands=(-- cat cat "$report"
      --- floor "$floor" "$report" "$list" "$tmp/out"
      --- ours "$convert" -f "$layout" -o "$tmp/out" "$report"
      --- flagged/ours "$convert" -f "$layout" --flagged "$report" ">$tmp/out"
      --- cat-pipe cat "$report" "|" cat
      --- ours-pipe/cat-pipe cat "$report" "|" "$convert" -f "$layout" -o "$tmp/out" -
      --- slow-writer "$generate" "$layout" /dev/stdout --names "$layout_names" --bytes 1 "|" cat
      --- ours-slow/slow-writer "$generate" "$layout" /dev/stdout --names "$layout_names" --bytes 1 \
      "|" "$convert" -f "$layout" -o "$tmp/out" - "${oneoff[@]}")
    compare=()
    [ ${#oneoff[@]} -gt 0 ] && compare=(--compare ours/oneoff --compare floor/oneoff)
    if [ -n "${BEFORE:-}" ]; then
      commands+=(--- before "$BEFORE" -f "$layout" -o "$tmp/out" "$report"
        --- before-pipe/cat-pipe cat "$report" "|" "$BEFORE" -f "$layout" -o "$tmp/out" -
        --- before-slow/slow-writer "$generate" "$layout" /dev/stdout --names "$layout_names" --bytes 1 \
        "|" "$BEFORE" -f "$layout" -o "$tmp/out" -)
    fi
    # GEDCOM against PAF in the same rounds, for the cost per megabyte.
    [ "$layout" = gedcom ] && commands+=(--- paf "$convert" -f paf -o "$tmp/out" "$tmp/paf.txt")
    [ -n "${BEFORE:-}" ] && [ ${#oneoff[@]} -gt 0 ] && compare+=(--compare before/oneoff)
    "$alternate" --runs "$runs" --warmup "$warmup" --base cat --remove "$tmp/out" "${compare[@]}" \
      "${commands[@]}" >"$tmp/runs.txt" || die "$layout: a timed run failed"
    sed 's/^/  /' "$tmp/runs.txt"

    rss=$(peak_rss "$convert" -f "$layout" -o "$tmp/out" "$report")
    vs_cat=$(field ours ratio)
    vs_oneoff=$(field ours/oneoff ratio)
    floor_oneoff=$(field floor/oneoff ratio)
    summary+=("$(printf '%-4s %9s %10s %7s %7s %7s %8s %9s %9s %9s %9s %9s %7s' "$layout" "$names" \
      "$bytes" "$(field ours median_ms)" "$(field cat median_ms)" "$(field floor median_ms)" \
      "${vs_cat}x" "$(field floor ratio)x" "${vs_oneoff:--}x" "${floor_oneoff:--}x" \
      "$(field flagged ratio)x" "$(field ours-pipe ratio)x" "$rss")")
    if [ "$layout" = fr ] && [ -n "$vs_oneoff" ]; then
      goal=$goal_fr_oneoff
      [ "$names" -lt 1000000 ] && goal=$goal_fr_oneoff_small
      check "$vs_oneoff <= $goal"
      echo "  ours / one-off = ${vs_oneoff}x (median of the rounds' ratios; goal <= ${goal}x): $verdict"
    elif [ "$layout" = paf ] && [ -n "$vs_oneoff" ]; then
      check "$vs_oneoff <= $goal_paf_vs_floor * $floor_oneoff"
      echo "  ours / one-off = ${vs_oneoff}x, floor / one-off = ${floor_oneoff}x" \
        "(goal: ours within ${goal_paf_vs_floor}x of the floor's): $verdict"
    fi
    if [ "$names" -ge 1000000 ]; then
      check "$(field flagged ratio) <= $goal_flagged"
      echo "  --flagged / ours = $(field flagged ratio)x (goal <= ${goal_flagged}x): $verdict"
    fi
    check "$rss < $goal_rss_kb"
    echo "  peak RSS ${rss} kB (goal < ${goal_rss_kb} kB): $verdict"
    if [ "$layout" = paf ]; then
      paf_bytes=$bytes
    elif [ "$layout" = gedcom ]; then
      per_mb=$(awk -v g="$(field ours median_ms)" -v gb="$bytes" -v p="$(field paf median_ms)" \
        -v pb="$paf_bytes" 'BEGIN { printf "%.2f", (g / gb) / (p / pb) }')
      check "$per_mb <= $goal_gedcom_per_mb"
      echo "  per megabyte: gedcom / paf = ${per_mb}x (goal <= ${goal_gedcom_per_mb}x): $verdict"
      rm -f "$tmp/fr.txt" "$tmp/paf.txt"
    fi
    rm -f "$list"
  done
done

# Names in other scripts. The list is checked by its number of names (no
# awk reading romanizes), and the tree's first pass against its later ones:
# a name's spelling must not depend on what came before it.
tree_lines=()
read -r -a tree_bytes <<<"${TREE_BYTES:-50M 100M}"
tree_rounds="0 1"
[ "$startup_only" -eq 1 ] && tree_rounds=""
for i in $tree_rounds; do
  romanized=$([ "$i" -eq 0 ] && echo 100 || echo 500)
  bytes_goal=${tree_bytes[$i]}
  report=$tmp/tree.ged
  make_report tree "$report" --names 0 --bytes "$bytes_goal" --romanized "$romanized"
  tree_size=$bytes
  tree_names=$expected
  make_report paf "$tmp/paf.txt" --names 0 --bytes "$bytes_goal"
  paf_size=$bytes
  # The same tree without names to romanize: the reader's own cost.
  make_report tree "$tmp/plain.ged" --names 0 --bytes "$bytes_goal" --romanized 0
  plain_size=$bytes
  echo
  echo "== tree of many lands, $romanized per mille romanized: $tree_size bytes (PAF $paf_size)"
  warm "$report"
  warm "$tmp/paf.txt"
  list=$tmp/tree.list
  "$convert" -f gedcom -o "$list" "$report" || die "tree: trevanox -f gedcom failed"
  got=$(tr -cd '\n' <"$list" | wc -c)
  [ "$got" -eq "$tree_names" ] || die "tree: trevanox wrote $got names, the tree holds $tree_names"
  pass=$("$generate" tree /dev/null --names 1 --bytes 1 --romanized "$romanized")
  pass=${pass#names=}
  pass=${pass%% *}
  head -n "$pass" "$list" >"$tmp/pass1"
  sed -n "$((pass + 1)),$((2 * pass))p" "$list" | cmp - "$tmp/pass1" ||
    die "tree: the second pass over the tree is spelled otherwise than the first"
  "$alternate" --runs "$runs" --warmup "$warmup" --base paf --remove "$tmp/out" \
    -- paf "$convert" -f paf -o "$tmp/out" "$tmp/paf.txt" \
    --- plain "$convert" -f gedcom -o "$tmp/out" "$tmp/plain.ged" \
    --- ours "$convert" -f gedcom -o "$tmp/out" "$report" >"$tmp/runs.txt" ||
    die "tree: a timed run failed"
  sed 's/^/  /' "$tmp/runs.txt"
  per_mb=$(awk -v g="$(field ours median_ms)" -v gb="$tree_size" -v p="$(field paf median_ms)" \
    -v pb="$paf_size" 'BEGIN { printf "%.2f", (g / gb) / (p / pb) }')
  plain_per_mb=$(awk -v g="$(field plain median_ms)" -v gb="$plain_size" \
    -v p="$(field paf median_ms)" -v pb="$paf_size" 'BEGIN { printf "%.2f", (g / gb) / (p / pb) }')
  check "$per_mb <= $goal_tree_per_mb"
  echo "  per megabyte: tree / paf = ${per_mb}x (goal <= ${goal_tree_per_mb}x): $verdict;" \
    "the tree with nothing to romanize / paf = ${plain_per_mb}x"
  mem=$("$memory" -- "$convert" -f gedcom -o "$tmp/out" "$report")
  paf_mem=$("$memory" -- "$convert" -f paf -o "$tmp/out" "$tmp/paf.txt")
  echo "  memory, kB: ours $mem; paf $paf_mem"
  kb() { sed -n "s/.*$1=\([0-9]*\).*/\1/p" <<<"$2"; }
  check "$(kb private_dirty "$mem") < $goal_private_kb"
  echo "  private dirty $(kb private_dirty "$mem") kB (goal < ${goal_private_kb} kB): $verdict"
  check "$(kb rss "$mem") < $goal_tree_rss_kb && $(kb hwm "$mem") < $goal_tree_rss_kb"
  echo "  resident $(kb rss "$mem") kB, of it file-backed $(kb file_backed "$mem") kB" \
    "(goal < ${goal_tree_rss_kb} kB): $verdict"
  tree_lines+=("$(printf '%4s %10s %8s %8s %8s %7s %8s %7s %8s %8s %8s' "$romanized" "$tree_size" \
    "$(field ours median_ms)" "$(field paf median_ms)" "$paf_size" "${per_mb}x" \
    "$(field plain median_ms)" "${plain_per_mb}x" \
    "$(kb private_dirty "$mem")" "$(kb rss "$mem")" "$(kb file_backed "$mem")")")
  rm -f "$report" "$list" "$tmp/paf.txt" "$tmp/plain.ged" "$tmp/pass1"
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
echo "Summary (median wall ms; ratios: medians of the rounds' ratios; RSS in kB)"
printf '%-22s %8s %8s %7s %6s\n' start-up ours base ratio bytes
printf '%s\n' "${startup_lines[@]}"
printf '%-4s %9s %10s %7s %7s %7s %8s %9s %9s %9s %9s %9s %7s\n' layout names bytes ours cat \
  floor ours/cat floor/cat ours/1off floor/1off flag/ours pipe/cat rss
printf '%s\n' "${summary[@]}"
printf '%4s %10s %8s %8s %8s %7s %8s %7s %8s %8s %8s\n' "rom%o" bytes ours paf paf-bytes per-mb \
  plain plain/mb private rss file
printf '%s\n' "${tree_lines[@]}"
if [ ${#big_lines[@]} -gt 0 ]; then
  printf '%-6s %11s %9s %10s %9s\n' layout bytes names wall rss
  printf '%s\n' "${big_lines[@]}"
fi
echo "goals: start-up / true <= ${goal_startup}, first frame / curses <= ${goal_first_frame}," \
  "Family Roots ours / one-off <= ${goal_fr_oneoff} from 1,000,000 names" \
  "(${goal_fr_oneoff_small} at 100,000), PAF within ${goal_paf_vs_floor}x the floor / one-off," \
  "--flagged / ours <= ${goal_flagged} from 1,000,000 names," \
  "rss < ${goal_rss_kb} kB, gedcom / paf per MB <= ${goal_gedcom_per_mb}," \
  "trees / paf per MB <= ${goal_tree_per_mb}, private < ${goal_private_kb} kB," \
  "rss < ${goal_tree_rss_kb} kB:" \
  "$([ "$missed" -eq 0 ] && echo all met || echo some MISSED)"
[ "$strict" -eq 1 ] && [ "$missed" -ne 0 ] && exit 3
exit 0
