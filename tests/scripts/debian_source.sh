#!/usr/bin/env bash
# debian/ makes a native source package that lintian --pedantic finds no
# error or warning in, whose version is the CPack package's, and
# whose GoogleTest is a test dependency only. (The binary build,
# dpkg-buildpackage -b, takes minutes: it is not run here.)
# Usage: debian_source.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build_dir=${1:?usage: debian_source.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: debian_source.sh BUILD_DIR SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "debian_source: $*" >&2
  failures=$((failures + 1))
}

for tool in dpkg-buildpackage dpkg-parsechangelog dh; do
  command -v "$tool" >/dev/null || { echo "debian_source: $tool is not installed" >&2; exit 1; }
done

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
cpack_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
[ -n "$cpack_version" ] || fail "no CPACK_PACKAGE_VERSION in $build_dir/CPackConfig.cmake"
[ "$version" = "$cpack_version" ] ||
  fail "debian/changelog's $version is not CPack's $cpack_version"

control="$source_dir/debian/control"
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$control" | sed '$d' | tr -s ' \n' ' ')
for dependency in 'debhelper-compat (= 13)' cmake pkgconf libncurses-dev libicu-dev \
  'libgtest-dev <!nocheck>'; do
  grep -qF -- "$dependency" <<<"$build_depends" || fail "Build-Depends lacks '$dependency'"
done
grep -qx 'Rules-Requires-Root: no' "$control" || fail "debian/control needs root to build"

# The source package of the sources as they are, without build dirs.
tree="$scratch/trevanox-$version"
mkdir "$tree"
tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . |
  tar -C "$tree" -xf -
if ! log=$(cd "$tree" && dpkg-buildpackage -us -uc -S -d 2>&1); then
  echo "debian_source: dpkg-buildpackage -S failed:"$'\n'"$log" >&2
  exit 1
fi
changes="$scratch/trevanox_${version}_source.changes"
[ -f "$changes" ] || fail "no $changes; made: $(ls "$scratch")"
if tar tJf "$scratch/trevanox_${version}.tar.xz" | grep -qE '^[^/]+/(build|obj-)'; then
  fail "the source tarball holds build dirs"
fi

if command -v lintian >/dev/null; then
  report=$(lintian --pedantic --tag-display-limit 0 "$changes" 2>&1 | grep -v 'running with root privileges') || true
  refused=$(grep -E '^[EW]: ' <<<"$report" || true)
  [ -z "$refused" ] || fail "lintian reports:"$'\n'"$refused"
  [ -z "$report" ] || echo "debian_source: lintian still says:"$'\n'"$report"
else
  echo "debian_source: lintian is not installed, so the source package was not linted"
fi

[ "$failures" -eq 0 ] || exit 1
echo "debian_source: ok"
