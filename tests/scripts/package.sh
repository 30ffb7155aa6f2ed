#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds the program, its manual
# page and its copyright, depends on the libraries it links, and installs
# into a root where the program runs; lintian finds no error in it.
# Usage: package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build_dir=${1:?usage: package.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: package.sh BUILD_DIR SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "package: $*" >&2
  failures=$((failures + 1))
}

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "package: $tool is not installed" >&2; exit 1; }
done

# Into a directory of its own, so that the build dir keeps no package.
if ! log=$(cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" 2>&1); then
  echo "package: cpack failed:"$'\n'"$log" >&2
  exit 1
fi
deb="$scratch/out/trevanox_1.02_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: no $deb; cpack made: $(ls "$scratch/out")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trevanox ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.02 ] || fail "Version is '$(field Version)'"
grep -qE '(^|, )libncursesw6( |,|$)' <<<"$(field Depends)" ||
  fail "Depends does not name ncursesw: $(field Depends)"
grep -qE '(^|, )libc6 \(>=' <<<"$(field Depends)" ||
  fail "Depends was not computed from the libraries: $(field Depends)"
[ "$(field Suggests)" = dosbox ] || fail "Suggests is '$(field Suggests)', not dosbox"
description=$(field Description)
summary=$(head -n1 <<<"$description")
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "the one-line description is '$summary'"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/trevanox ./usr/share/man/man1/trevanox.1.gz \
  ./usr/share/doc/trevanox/copyright; do
  grep -qE " $path\$" <<<"$contents" || fail "the package lacks $path"
done
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/trevanox$' <<<"$contents" ||
  fail "the program is not root's and executable: $(grep usr/bin/trevanox <<<"$contents")"

dpkg -x "$deb" "$scratch/root"
version=$("$scratch/root/usr/bin/trevanox" --version) || fail "--version ended with status $?"
[ "$version" = "trevanox 1.02" ] || fail "--version printed '$version'"
gzip -dc "$scratch/root/usr/share/man/man1/trevanox.1.gz" | cmp -s - "$source_dir/man/trevanox.1" ||
  fail "the packaged manual page differs from man/trevanox.1"
copyright="$scratch/root/usr/share/doc/trevanox/copyright"
grep -q '^Copyright: 2026 The TREVANOX developers$' "$copyright" ||
  fail "the copyright file names no copyright"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file names no Expat licence"
# The licence text is the one in LICENSE, line for line.
diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE" | tr -s ' \n' ' ') \
  <(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ \.$//; s/^ //' | tr -s ' \n' ' ') >/dev/null ||
  fail "the copyright file's Expat text differs from LICENSE"

if command -v lintian >/dev/null; then
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges') || true
  errors=$(grep -E '^E: ' <<<"$report" || true)
  [ -z "$errors" ] || fail "lintian reports errors:"$'\n'"$errors"
else
  echo "package: lintian is not installed, so the package was not linted"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package: ok"
