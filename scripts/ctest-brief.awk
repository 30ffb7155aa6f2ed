# Shortens ctest's output to 80 columns: one line per finished test (status,
# time, name; a long name broken after a "/" or "."), the summary marked with
# the run's label, and everything a failing test printed passed on as is.
# Usage: ctest ... | awk -v label=LABEL -f ctest-brief.awk
function show(status, time, name,    room, cut, i, c) {
  room = 80 - 21
  while (length(name) > room) {
    cut = 0
    for (i = room; i > 1; i--) {
      c = substr(name, i, 1)
      if (c == "/" || c == ".") { cut = i; break }
    }
    if (cut == 0) cut = room
    printf "%-9s %9s  %s\n", status, time, substr(name, 1, cut)
    status = ""; time = ""
    name = substr(name, cut + 1)
  }
  printf "%-9s %9s  %s\n", status, time, name
}
/^ +Start +[0-9]+: / { next }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  name = $4
  rest = substr($0, index($0, " " name " ") + length(name) + 2)
  sub(/^[ .]*(\*\*\*)?/, "", rest)
  time = ""
  if (match(rest, /[0-9.]+ sec$/)) {
    time = substr(rest, RSTART, RLENGTH - 4) " s"
    rest = substr(rest, 1, RSTART - 1)
  }
  sub(/ +$/, "", rest)
  show(rest, time, name)
  next
}
/^The following tests did not run:/ { skipping = 1; next }
skipping && /^\t/ { next }
{ skipping = 0 }
/tests passed, .* tests failed out of/ || /^Total Test time/ { print label ": " $0; next }
{ print }
