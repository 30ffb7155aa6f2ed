#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/install-deps.sh [run|test|bench|fuzz]
set -euo pipefail

set_of=${1:-run}
need=(cmake make g++ libncurses-dev libicu-dev)
why="to build TREVANOX"
case "$set_of" in
  test)
    need+=(libgtest-dev tmux groff-base man-db mandoc dpkg-dev debhelper file lintian locales dosbox attr acl e2fsprogs xfsprogs xvfb xterm xdotool)
    why="to build TREVANOX and its tests, run them in tmux and in a real xterm under Xvfb driven by xdotool (a DOS NAMCODE under DOSBox too), check the manual page (groff, man and mandoc) and the Debian packages (CPack's and dpkg-buildpackage's, with debhelper), and set the attributes, ACLs and file systems (ext4, XFS) the list tests use"
    ;;
  bench)
    need+=(time gawk)
    why="to build TREVANOX and time it against awk"
    ;;
  fuzz)
    need+=(clang)
    why="to build the fuzz targets with clang"
    ;;
esac

install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "install-deps: installing the '$set_of' set $why: ${missing[*]} (apt-get adds what they depend on)" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${need[@]}"

# libFuzzer and the sanitizers' runtime come apart from clang, one package
# per clang version: take the one of the clang that is installed.
if [ "$set_of" = fuzz ]; then
  major=$(clang -dumpversion)
  install_missing "libclang-rt-${major%%.*}-dev"
fi
