#!/usr/bin/env bash
# `cmake --install` puts the program and its manual page where a user finds
# them, and both work from there.
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build_dir=${1:?usage: install.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: install.sh BUILD_DIR SOURCE_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "install: $*" >&2
  failures=$((failures + 1))
}

# DESTDIR would put everything below another root.
if ! log=$(env -u DESTDIR cmake --install "$build_dir" --prefix "$prefix" 2>&1); then
  echo "install: cmake --install failed:"$'\n'"$log" >&2
  exit 1
fi

binary="$prefix/bin/trevanox"
page="$prefix/share/man/man1/trevanox.1.gz"
[ -f "$binary" ] || fail "no $binary"
[ -x "$binary" ] || fail "$binary is not executable"
[ -f "$page" ] || fail "no $page"
[ "$failures" -eq 0 ] || exit 1
gzip -dc "$page" | cmp -s - "$source_dir/man/trevanox.1" ||
  fail "the installed page differs from man/trevanox.1"

# The installed binary starts (its libraries are found) and, without a
# terminal, says so and ends with status 1.
status=0
message=$("$binary" </dev/null 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "the installed binary without a terminal ended with status $status"
[ "$message" = "trevanox: standard input and output must be a terminal" ] ||
  fail "the installed binary without a terminal said: $message"

# The page renders, from its file and by name from the installed tree.
if command -v man >/dev/null; then
  rendered=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l failed"
  grep -q '^TREVANOX(1)' <<<"$rendered" || fail "man -l does not render the page:"$'\n'"$rendered"
  by_name=$(MANWIDTH=80 man -M "$prefix/share/man" 1 trevanox 2>&1) || fail "man -M does not find trevanox"
  [ "$by_name" = "$rendered" ] || fail "man -M renders something else than man -l"
else
  rendered=$(gzip -dc "$page" | groff -man -Tascii 2>&1) || fail "groff failed"
fi
grep -qF 'Finished...want to start NAMCODE (Y/n)?' <<<"$rendered" || fail "the rendered page lacks its text"

[ "$failures" -eq 0 ] || exit 1
echo "install: ok"
