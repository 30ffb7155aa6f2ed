#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/install-deps.sh [run|test|bench]
set -euo pipefail

need=(cmake make g++ libncurses-dev)
case "${1:-run}" in
  test) need+=(libgtest-dev libgmock-dev tmux clang libclang-rt-14-dev groff-base man-db) ;;
  bench) need+=(libbenchmark-dev time hyperfine gawk) ;;
esac

missing=()
for pkg in "${need[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
