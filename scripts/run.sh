#!/usr/bin/env bash
# Builds TREVANOX and starts it in this terminal; arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
echo "Building TREVANOX in build/ (the first build takes a few seconds)..." >&2
log=$(mktemp "${TMPDIR:-/tmp}/trevanox-build.XXXXXX")
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$top" -B "$top/build" -DTREVANOX_TESTS=OFF &&
  cmake --build "$top/build" --target trevanox -j"$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$top/build/trevanox" "$@"
