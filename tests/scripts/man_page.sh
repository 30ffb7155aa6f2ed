#!/usr/bin/env bash
# The manual page formats without a single warning and quotes the program's
# own screen texts, so a changed prompt cannot leave the page behind.
# Usage: man_page.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

source_dir=${2:?usage: man_page.sh BUILD_DIR SOURCE_DIR}
page="$source_dir/man/trevanox.1"
failures=0
fail() {
  echo "man_page: $*" >&2
  failures=$((failures + 1))
}

[ -f "$page" ] || { echo "man_page: $page is missing" >&2; exit 1; }
command -v groff >/dev/null || { echo "man_page: groff is not installed" >&2; exit 1; }

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"

if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed"
  [ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"
fi

if command -v mandoc >/dev/null; then
  warnings=$(mandoc -T lint "$page" 2>&1) || fail "mandoc -T lint:"$'\n'"$warnings"
else
  fail "mandoc is not installed, so the page was not linted"
fi

# At 80 columns running text fills within them: a wider line is a literal
# one. A message the program prints on one line is quoted on one line.
wide=$(groff -man -Tascii -P-cbou -rLL=80n "$page" 2>/dev/null | awk 'length > 80' |
  grep -vE '^ *(trevanox: |Cannot write )' || true)
[ -z "$wide" ] || fail "lines wider than 80 columns:"$'\n'"$wide"

# NOTES are a user's, not a builder's; SEE ALSO leads to the installed docs.
section_of() { sed -n "/^\.SH $1\$/,/^\.SH /p" "$page" | sed '$d'; }
grep -qiE 'cmake|cpack|dpkg-buildflags|dpkg\\-buildflags' <<<"$(section_of NOTES)" &&
  fail "NOTES tell how to build the package"
grep -qF /usr/share/doc/trevanox <<<"$(section_of 'SEE ALSO')" ||
  fail "SEE ALSO does not point to /usr/share/doc/trevanox"

# Plain text, no overstriking; a long line keeps running text from breaking
# inside the phrases looked for below.
text=$(groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null)
# Justified lines may hold two spaces anywhere between words: a phrase
# with single spaces is also looked for with the text's runs squeezed.
squeezed=$(tr -s ' ' <<<"$text")
contains() { grep -qF -- "$1" <<<"$text" || grep -qF -- "$1" <<<"$squeezed"; }

# Every fixed text the program shows, taken from its sources.
joined=$(cat "$source_dir"/src/run/*.[ch]pp "$source_dir"/src/batch/*.[ch]pp | tr '\n' ' ')
mapfile -t shown < <(
  grep -oE 'printAt\( *"[^"]*" *,' <<<"$joined" | sed -E 's/^printAt\( *"//; s/" *,$//'
  grep -oE '(kTitle|kCreditNotice|kDefaultListName) = "[^"]*"' <<<"$joined" | sed -E 's/^[^"]*"//; s/"$//'
)
[ "${#shown[@]}" -ge 20 ] || fail "found only ${#shown[@]} screen texts in the sources"
for line in "${shown[@]}"; do
  line=${line%"${line##*[! ]}"}  # the page does not show trailing blanks
  [ -z "$line" ] || contains "$line" || fail "the page does not show \"$line\""
done

# The failure screen's wording, from the error messages.
# Its verbs ("Cannot open") and the program's own reasons ("is a terminal").
mapfile -t verbs < <(grep -oE 'return "[^"]*"' "$source_dir/src/files/run_error.cpp" | sed -E 's/^return "//; s/ *"$//')
[ "${#verbs[@]}" -ge 9 ] || fail "found only ${#verbs[@]} failure messages in the sources"
for verb in "${verbs[@]}"; do
  contains "$verb" || fail "the page does not name the failure \"$verb\""
done

# The no names screen's texts, built in the run driver.
for phrase in "No names found in" ": no format chosen" ": every name dropped" \
  "; no list written." " read as "; do
  grep -qF -- "\"$phrase" "$source_dir/src/run/run_driver.cpp" ||
    fail "the run driver no longer says \"$phrase\""
  contains "${phrase# }" || fail "the page does not show \"$phrase\""
done

for phrase in "Finished...want to start NAMCODE (Y/n)?" "NAMCODE.NMF" "CR LF" \
  "execvp" "command not found" "standard input and output must be a terminal" \
  "TREVANOX needs a terminal of at least 80 columns and 24 rows." "typed before the prompt" \
  "Ctrl-Left" "as Esc followed by characters" "100 milliseconds" "Ctrl-C ends the program" \
  "quiet for half a second" "A paste is text" "Esc pressed twice"; do
  contains "$phrase" || fail "the page does not mention \"$phrase\""
done

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "HOW KEYS ARE READ" "FILE NAMES" \
  "REPORT FORMATS" "THE LIST FILE" CORRECTION "STARTING NAMCODE" "EXIT STATUS" FILES NOTES \
  EXAMPLES DIAGNOSTICS "REPORTING BUGS" AUTHORS COPYRIGHT "SEE ALSO"; do
  grep -qx -- "$section" <<<"$text" || fail "no section $section"
done

# Each status the program ends with, as a tag of the exit status section.
exit_section=$(awk '/^EXIT STATUS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text")
for status in 0 1 2 126 127 128+n; do
  grep -qE "^ +${status//+/\\+}( |\$)" <<<"$exit_section" ||
    fail "the exit status section has no entry for $status"
done

section() { awk -v name="$1" '$0 == name { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text"; }

# The synopsis shows each way to start the program.
synopsis=$(section SYNOPSIS)
for form in "trevanox [-f fr|paf|gedcom] [-o list] [-v] report" "trevanox [-f fr|paf|gedcom] --flagged report" \
  "trevanox -h|--help|-V|--version"; do
  grep -qF -- "$form" <<<"$synopsis" || fail "the synopsis lacks \"$form\""
done

# Every option of the program's own usage text is explained under OPTIONS,
# each short option next to its long one.
options=$(section OPTIONS)
usage=$(sed -n '/^std::string_view usageText/,/^}/p' "$source_dir/src/run/command_line.cpp")
mapfile -t long_options < <(grep -oE -- '--[a-z]+' <<<"$usage" | sort -u)
[ "${#long_options[@]}" -ge 5 ] || fail "found only ${#long_options[@]} options in the usage text"
for option in "${long_options[@]}"; do
  grep -qE -- "^ +(-[a-zA-Z], )?$option(=|\$| )" <<<"$options" ||
    fail "OPTIONS does not explain $option"
done
while read -r short long; do
  grep -qE -- "^ +$short, $long" <<<"$options" || fail "OPTIONS does not pair $short with $long"
done < <(grep -oE -- '-[a-zA-Z], --[a-z]+' <<<"$usage" | tr -d ,)
grep -qF 'Try '"'"'trevanox --help'"'"'.' <<<"$text" || fail "the page does not show the usage hint"

# The examples run the command line.
examples=$(section EXAMPLES)
for example in "trevanox -f fr roots.txt" "trevanox -f fr -o - -" "--flagged"; do
  grep -qF -- "$example" <<<"$examples" || fail "EXAMPLES lacks \"$example\""
done

# docs/design.md words the layouts' rules as the page does (both as
# running text: one line per paragraph, single spaces, no hyphenation).
flat=$(groff -man -Tascii -P-cbou -rLL=5000n -rHY=0 "$page" 2>/dev/null | tr -s ' ')
design=$(tr '\n' ' ' <"$source_dir/docs/design.md" | tr -s ' ')
for rule in "Everything up to and including the first line whose first character is a dash (-) is the lead-in and is skipped." \
  "A line whose first comma stands before its 8th character gives everything from the 8th character to the end of the line." \
  "A line shorter than 8 characters, or one whose first comma is its 8th character, gives no name; so does a line without a comma, whatever else it holds." \
  "With correction on, every PAF name with a comma stops, because its comma is followed by a space"; do
  grep -qiF -- "$rule" <<<"$flat" || fail "the page does not say \"$rule\""
  grep -qiF -- "$rule" <<<"$design" || fail "docs/design.md does not say \"$rule\""
done

# The copyright and the licence are those --version prints.
copyright=$(section COPYRIGHT | tr -s ' \n' ' ')
version_text=$(sed -n '/^std::string_view versionText/,/^}/p' "$source_dir/src/run/command_line.cpp")
for line in "Copyright (C) 2026 The TREVANOX developers" "License MIT (Expat)" \
  "There is NO WARRANTY, to the extent permitted by law."; do
  grep -qF -- "$line" <<<"$version_text" || fail "--version does not say \"$line\""
  grep -qF -- "$line" <<<"$copyright" || fail "COPYRIGHT does not say \"$line\""
done

# The version the page names is the one --version prints, debian/changelog's.
version=$(sed -n '1s/^trevanox (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
[ -n "$version" ] || fail "debian/changelog gives no version"
head -n1 "$page" | grep -qF " \"trevanox $version\" " || fail "the page's title does not say $version"
contains "The first line is trevanox $version." || fail "the page does not give --version's first line"

# The command's name is never broken over two lines, at any width.
for width in 40 50 60 70 78 80 90 100 120; do
  broken=$(MANWIDTH=$width man -l "$page" 2>/dev/null |
    grep -iE '(^|[^a-z])(t|tr|tre|trev|treva|trevan|trevano)[-‐]$' || true)
  [ -z "$broken" ] || fail "at $width columns the name is hyphenated:"$'\n'"$broken"
done

# The page speaks for the program, not for its paperwork.
if grep -qiE '\bspec(ification)?\b|\bPart [0-9]' <<<"$text"; then
  fail "the page refers to the design documents"
fi

[ "$failures" -eq 0 ] || exit 1
echo "man_page: ok"
