#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds the program, its manual
# page and its copyright, depends on the libraries it links, and installs
# into a root where the program runs; lintian --pedantic finds no error or
# warning in it. Built with Debian's flags, the program is hardened and a
# second build elsewhere gives the same package, byte for byte.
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

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || { echo "package: $tool is not installed" >&2; exit 1; }
done

# package BUILD_DIR OUT: the package of a build, into a directory of its
# own so that the build dir keeps none. The times in it must come from the
# changelog, not from the caller's SOURCE_DATE_EPOCH.
# One version, debian/changelog's: the package's and the program's.
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
package() {
  local log
  if ! log=$(env -u SOURCE_DATE_EPOCH cpack -G DEB --config "$1/CPackConfig.cmake" -B "$2" 2>&1); then
    echo "package: cpack failed:"$'\n'"$log" >&2
    exit 1
  fi
  deb="$2/trevanox_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || { echo "package: no $deb; cpack made: $(ls "$2")" >&2; exit 1; }
}
package "$build_dir" "$scratch/out"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trevanox ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', debian/changelog's $version"
grep -qE '(^|, )libncursesw6( |,|$)' <<<"$(field Depends)" ||
  fail "Depends does not name ncursesw: $(field Depends)"
# ICU through the module that links it.
grep -qE '(^|, )libicu[0-9]+( |,|$)' <<<"$(field Depends)" ||
  fail "Depends does not name ICU: $(field Depends)"
grep -qE '(^|, )libc6 \(>=' <<<"$(field Depends)" ||
  fail "Depends was not computed from the libraries: $(field Depends)"
[ "$(field Suggests)" = dosbox ] || fail "Suggests is '$(field Suggests)', not dosbox"
description=$(field Description)
summary=$(head -n1 <<<"$description")
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "the one-line description is '$summary'"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"

# Both packages describe the program in the words of debian/control.
control_description=$(sed -n '/^Description: /,/^[^ ]/p' "$source_dir/debian/control" |
  sed '/^[^ D]/d; s/^Description: //')
[ "$description" = "$control_description" ] ||
  fail "the package's description is not debian/control's:"$'\n'"$description"
cmp -s "$source_dir/packaging/copyright" "$source_dir/debian/copyright" ||
  fail "packaging/copyright and debian/copyright differ"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/trevanox ./usr/share/man/man1/trevanox.1.gz \
  ./usr/share/doc/trevanox/copyright; do
  grep -qE " $path\$" <<<"$contents" || fail "the package lacks $path"
done
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/trevanox$' <<<"$contents" ||
  fail "the program is not root's and executable: $(grep usr/bin/trevanox <<<"$contents")"
# The modules, in the package's own library directory, as a shared library
# is installed.
for module in unicode terminal; do
  grep -qE "^-rw-r--r-- root/root .* \./usr/lib/[^ ]*/?trevanox/$module\.so\$" <<<"$contents" ||
    fail "the package lacks its $module module, or it is not 0644: $(grep "$module" <<<"$contents")"
done

dpkg -x "$deb" "$scratch/root"
binary="$scratch/root/usr/bin/trevanox"
said=$("$binary" --version) || fail "--version ended with status $?"
# GNU's layout: name and version, copyright, licence, no warranty.
mapfile -t lines <<<"$said"
[ "${lines[0]}" = "trevanox $version" ] ||
  fail "--version begins with '${lines[0]}', not the package's version $version"
[[ "${lines[1]-}" == "Copyright (C) 2026 The TREVANOX developers" ]] ||
  fail "--version's second line is '${lines[1]-}'"
[[ "${lines[2]-}" == "License MIT (Expat): "* ]] || fail "--version's third line is '${lines[2]-}'"
grep -qx "There is NO WARRANTY, to the extent permitted by law." <<<"$said" ||
  fail "--version disclaims no warranty: $said"
[ "$("$binary" --help | tail -n1)" = "Full documentation: man trevanox (in the sources: man -l man/trevanox.1)" ] ||
  fail "--help does not end with where the documentation is"
# A GEDCOM name spelled anew loads the module from beside the installed
# program.
printf '0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Ivan /\320\227\321\213\320\272\320\276\320\262/\r\n0 TRLR\r\n' \
  >"$scratch/tree.ged"
"$binary" -o "$scratch/tree.nmf" "$scratch/tree.ged" || fail "the installed program could not spell a GEDCOM name"
[ "$(cat "$scratch/tree.nmf" 2>/dev/null)" = $'Zykov\r' ] ||
  fail "the installed program spelled $(od -c "$scratch/tree.nmf" 2>/dev/null)"
gzip -dc "$scratch/root/usr/share/man/man1/trevanox.1.gz" | cmp -s - "$source_dir/man/trevanox.1" ||
  fail "the packaged manual page differs from man/trevanox.1"
gzip -dc "$scratch/root/usr/share/doc/trevanox/changelog.gz" | cmp -s - "$source_dir/debian/changelog" ||
  fail "the packaged changelog is not debian/changelog"
copyright="$scratch/root/usr/share/doc/trevanox/copyright"
grep -q '^Copyright: 2026 The TREVANOX developers$' "$copyright" ||
  fail "the copyright file names no copyright"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file names no Expat licence"
# The licence text is the one in LICENSE, line for line.
diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE" | tr -s ' \n' ' ') \
  <(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ \.$//; s/^ //' | tr -s ' \n' ' ') >/dev/null ||
  fail "the copyright file's Expat text differs from LICENSE"

# Hardening is checked only where the build has Debian's flags: the
# sanitizer builds leave them out.
hardened=false
grep -qx 'TREVANOX_DEBIAN_FLAGS_USED:INTERNAL=ON' "$build_dir/CMakeCache.txt" && hardened=true
$hardened || echo "package: $build_dir is built without Debian's flags; hardening and repeatability not checked"

if readelf -S "$binary" | grep -qF '.comment'; then
  fail "the packaged program keeps its .comment section"
fi

if command -v lintian >/dev/null; then
  report=$(lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges') || true
  refused=$(grep -E '^[EW]: ' <<<"$report" || true)
  $hardened && refused+=$(grep -E '^.: .*hardening' <<<"$report" || true)
  [ -z "$refused" ] || fail "lintian reports:"$'\n'"$refused"
  [ -z "$report" ] || echo "package: lintian still says:"$'\n'"$report"
else
  echo "package: lintian is not installed, so the package was not linted"
fi

if $hardened && command -v hardening-check >/dev/null; then
  # Control-flow protection only where Debian's flags ask for it.
  cf=--nocfprotection
  grep -q -- -fcf-protection <<<"$(dpkg-buildflags --get CXXFLAGS)" && cf=
  report=$(hardening-check $cf "$binary" 2>&1) || fail "hardening-check:"$'\n'"$report"
elif $hardened; then
  echo "package: hardening-check (devscripts) is not installed; lintian's hardening tags stand for it"
fi

if $hardened; then
  # Every time in the package is the changelog's date.
  date=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
  stamp=$(date -u -d "@$date" '+%Y-%m-%d %H:%M:%S')
  others=$(dpkg-deb --fsys-tarfile "$deb" | tar tv --full-time | grep -vF " $stamp ./" || true)
  [ -z "$others" ] || fail "members not dated $stamp:"$'\n'"$others"
  members=$(dpkg-deb --fsys-tarfile "$deb" | tar t)
  [ "$members" = "$(LC_ALL=C sort <<<"$members")" ] || fail "the members are not sorted:"$'\n'"$members"

  # A second build of the same sources, elsewhere, later, under a group's
  # umask and in a path with a blank, gives the same bytes. Without the tests
  # it needs no GoogleTest: the build fails if it looks for it.
  first=$deb
  again="$scratch/my builds/again"
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
  if ! log=$( (umask 002 && cmake -S "$source_dir" -B "$again" -DCMAKE_BUILD_TYPE="$type" \
    -DTREVANOX_TESTS=OFF -DTREVANOX_BENCH=OFF -DTREVANOX_DEBIAN_FLAGS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON &&
    cmake --build "$again" -j4 --target trevanox trevanox_docs) 2>&1); then
    echo "package: the second build failed:"$'\n'"$log" >&2
    exit 1
  fi
  package "$again" "$scratch/out-again"
  cmp -s "$first" "$deb" || fail "a second build gives another package: $(cmp "$first" "$deb")"
  # Packed under umask 002 too, every directory is 0755 and the package is
  # the same, the modes of its ar members included.
  umask_was=$(umask)
  umask 002
  package "$again" "$scratch/out-umask"
  umask "$umask_was"
  others=$(dpkg-deb -c "$deb" | grep '^d' | grep -v '^drwxr-xr-x ' || true)
  [ -z "$others" ] || fail "directories not 0755 when packed under umask 002:"$'\n'"$others"
  cmp -s <(dpkg-deb --fsys-tarfile "$first") <(dpkg-deb --fsys-tarfile "$deb") ||
    fail "packed under umask 002, the package holds other files"
  cmp -s <(dpkg-deb --ctrl-tarfile "$first") <(dpkg-deb --ctrl-tarfile "$deb") ||
    fail "packed under umask 002, the package has another control part"
  cmp -s "$first" "$deb" || fail "packed under umask 002, the package differs: $(cmp "$first" "$deb")"
  modes=$(ar tv "$deb" | awk '$1 != "rw-r--r--"')
  [ -z "$modes" ] || fail "ar members not 0644:"$'\n'"$modes"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package: ok"
