#!/usr/bin/env bash
# Builds TREVANOX and starts it in this terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
cmake -S "$top" -B "$top/build" -DTREVANOX_TESTS=OFF >/dev/null
cmake --build "$top/build" --target trevanox -j"$(nproc)" >/dev/null
exec "$top/build/trevanox"
