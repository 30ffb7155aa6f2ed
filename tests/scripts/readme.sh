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

# What the README says the program does, run as it says.
build_dir=$(cd "$1" && pwd)
program="$build_dir/trevanox"
[ -x "$program" ] || { echo "readme: no $program; build it first" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work="$scratch/work"
mkdir "$work"
# The files the README makes with printf, made as it makes them.
while read -r line; do
  (cd "$work" && eval "$line")
done < <(grep -E "^printf '[^']*' >[a-z]+\.txt\$" "$readme")
for file in roots.txt family.txt; do
  [ -f "$work/$file" ] || fail "the README does not make $file"
done
# tree.ged: a GEDCOM file as Gramps writes one.
printf '0 HEAD\r\n1 SOUR Gramps\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Jan /Dvo\305\231\303\241k/\r\n0 TRLR\r\n' \
  >"$work/tree.ged"

# The command line's examples run build/trevanox, and each does what its
# comment says: "writes FILE", or what it prints begins with the comment.
section_text() { sed -n "/^## $1\$/,/^## /p" "$readme"; }
mapfile -t examples < <(section_text "The command line" | awk '/^```$/ { if (on) exit; on = 1; next } on')
[ "${#examples[@]}" -ge 4 ] || fail "found only ${#examples[@]} command line examples"
for example in "${examples[@]}"; do
  command=${example%%#*}
  command=${command%"${command##*[! ]}"}
  said=${example#*# }
  [[ "$command" == "build/trevanox "* ]] || { fail "an example does not run build/trevanox: $example"; continue; }
  rm -f "$work"/*.nmf "$work"/*.NMF
  printed=$(cd "$work" && eval "\"\$program\" ${command#build/trevanox }" 2>&1) ||
    { fail "'$command' ended with status $?: $printed"; continue; }
  if [[ "$said" == "writes "* ]]; then
    file=${said#writes }
    file=${file%%:*}
    [ -s "$work/$file" ] || fail "'$command' did not write $file"
  else
    [[ "$printed" == "${said% ...}"* ]] || fail "'$command' printed '$printed', not '$said'"
  fi
done

# A PAF report gives whole names, and every one stops for its space: the
# same names without their spaces stop for nothing.
paf_list=$(cd "$work" && "$program" -f paf -o - family.txt | tr -d '\r')
[ "$paf_list" = $'SMITH, John Henry\nBROWN, Ann' ] ||
  fail "family.txt does not give the whole names the README says: $paf_list"
grep -qF 'lists `SMITH, John Henry`' "$readme" || fail "the README does not name the whole PAF name"
flagged=$(cd "$work" && "$program" --flagged -f paf family.txt)
[ "$flagged" = $'3: SMITH, John Henry\n4: BROWN, Ann' ] || fail "not every PAF name stops: $flagged"
tr -d ' ' <"$work/family.txt" | sed 's/1850/  1850/; s/1801/  1801/' >"$work/spaceless.txt"
flagged=$(cd "$work" && "$program" --flagged -f paf spaceless.txt)
[ -z "$flagged" ] || fail "PAF names without their spaces still stop: $flagged"

# scripts/run.sh passes its arguments to the program, blanks and all: run
# from a tree of its own, where a stand-in cmake "builds" by linking the
# program under test as build/trevanox.
top="$scratch/top"
mkdir -p "$top/scripts" "$scratch/bin"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/install-deps.sh" "$top/scripts/"
cat >"$scratch/bin/cmake" <<STANDIN
#!/bin/sh
case " \$* " in *" --build "*) mkdir -p "$top/build" && ln -sf "$program" "$top/build/trevanox" ;; esac
STANDIN
chmod +x "$scratch/bin/cmake"
run_line=$(grep -m1 -E '^\./scripts/run\.sh [^#]*[^ #]' "$readme" | sed 's/ *#.*//') ||
  fail "the README shows no run.sh with arguments"
rm -f "$work/NAMCODE.NMF"
printed=$(cd "$work" && PATH="$scratch/bin:$PATH" eval "\"\$top\"/${run_line#./}" 2>&1) ||
  fail "'$run_line' ended with status $?: $printed"
grep -q '^3 names written to NAMCODE.NMF; ' <<<"$printed" || fail "'$run_line' printed: $printed"
[ -s "$work/NAMCODE.NMF" ] || fail "'$run_line' wrote no list"
printed=$(cd "$work" && PATH="$scratch/bin:$PATH" "$top/scripts/run.sh" -o 'my list.nmf' roots.txt 2>&1) ||
  fail "run.sh -o 'my list.nmf' ended with status $?: $printed"
[ -s "$work/my list.nmf" ] || fail "run.sh did not pass 'my list.nmf' as one argument: $(ls "$work")"

# No NAMCODE comes with TREVANOX: the install holds none, nor do the sources.
grep -qF 'TREVANOX comes with no' "$readme" || fail "the README does not say no NAMCODE comes with it"
cmake --install "$build_dir" --prefix "$scratch/installed" >/dev/null ||
  fail "cmake --install failed"
shipped=$(find "$scratch/installed" "$source_dir" -path "$source_dir/.git" -prune -o \
  -path "$source_dir/build*" -prune -o \( -iname namcode -o -iname 'namcode.exe' -o \
  -iname 'namcode.com' -o -iname 'namcode.bat' \) -print)
[ -z "$shipped" ] || fail "a NAMCODE is shipped: $shipped"

[ "$failures" -eq 0 ] || exit 1
echo "readme: ok"
