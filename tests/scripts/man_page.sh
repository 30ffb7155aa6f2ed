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

# Plain text, no overstriking; a long line keeps running text from breaking
# inside the phrases looked for below.
text=$(groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null)
contains() { grep -qF -- "$1" <<<"$text"; }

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
mapfile -t verbs < <(grep -oE 'verb = "[^"]*"' "$source_dir/src/files/run_error.cpp" | sed -E 's/^verb = "//; s/ *"$//')
[ "${#verbs[@]}" -ge 4 ] || fail "found only ${#verbs[@]} failure messages in the sources"
for verb in "${verbs[@]}"; do
  contains "$verb" || fail "the page does not name the failure \"$verb\""
done

for phrase in "Finished...want to start NAMCODE (Y/n)?" "NAMCODE.NMF" "CR LF" \
  "execvp" "command not found" "standard input and output must be a terminal"; do
  contains "$phrase" || fail "the page does not mention \"$phrase\""
done

for section in NAME SYNOPSIS DESCRIPTION KEYS "FILE NAMES" "REPORT FORMATS" "THE LIST FILE" CORRECTION \
  "STARTING NAMCODE" "EXIT STATUS" FILES DIAGNOSTICS; do
  grep -qx -- "$section" <<<"$text" || fail "no section $section"
done

# Each status the program ends with, as a tag of the exit status section.
exit_section=$(awk '/^EXIT STATUS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text")
for status in 0 1 126 127 128+n; do
  grep -qE "^ +${status//+/\\+}( |\$)" <<<"$exit_section" ||
    fail "the exit status section has no entry for $status"
done

# The page speaks for the program, not for its paperwork.
if grep -qiE '\bspec(ification)?\b|\bPart [0-9]' <<<"$text"; then
  fail "the page refers to the design documents"
fi

[ "$failures" -eq 0 ] || exit 1
echo "man_page: ok"
