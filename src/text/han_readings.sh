#!/usr/bin/env bash
# Writes han_readings.cpp: the reading ICU's Han-Latin transform gives each
# character of the CJK Unified Ideographs block, without tone marks. Run it
# again (with ICU's uconv and python3) when ICU's data changes;
# tests/text/han_readings_test.cpp checks the table against ICU.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 -c 'for c in range(0x4E00, 0xA000): print(chr(c))' >"$tmp/han"
uconv -f utf-8 -t utf-8 -x 'Han-Latin; Latin-ASCII' "$tmp/han" >"$tmp/latin"
python3 - "$tmp/han" "$tmp/latin" "$here/han_readings.cpp" <<'PY'
import sys
han = open(sys.argv[1], encoding="utf-8").read().split("\n")
latin = open(sys.argv[2], encoding="utf-8").read().split("\n")
readings = [l if l != h and l.isascii() and l.isalpha() else "" for h, l in zip(han, latin) if h]
syllables = sorted(set(r for r in readings if r))
number = {s: i + 1 for i, s in enumerate(syllables)}
out = open(sys.argv[3], "w")
out.write("// Written by han_readings.sh from ICU's Han-Latin transform: do not edit.\n")
out.write('#include "text/han_readings.hpp"\n\n#include <array>\n#include <cstdint>\n\n')
out.write("namespace trevanox {\n\nnamespace {\n\n")
out.write("constexpr std::array<std::string_view, %d> kSyllables = {\n" % (len(syllables) + 1))
out.write('    "",\n')
for s in syllables:
    out.write('    "%s",\n' % s)
out.write("};\n\n")
out.write("// Each character's syllable, from U+4E00 on; 0: none.\n")
out.write("constexpr std::array<std::uint16_t, %d> kReadings = {\n" % len(readings))
values = [number.get(r, 0) for r in readings]
for i in range(0, len(values), 16):
    out.write("    " + ", ".join(str(v) for v in values[i:i + 16]) + ",\n")
out.write("};\n\n}  // namespace\n\n")
out.write("""std::string_view hanReading(char32_t ch) {
  if (ch < kFirstHan || ch - kFirstHan >= kReadings.size()) {
    return {};
  }
  return kSyllables[kReadings[ch - kFirstHan]];
}

}  // namespace trevanox
""")
PY
if command -v clang-format >/dev/null; then clang-format -i "$here/han_readings.cpp"; fi
