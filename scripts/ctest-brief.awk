# Shortens ctest's output to one line per test group (the GoogleTest suite,
# or "script" for the script tests): its status, the time its tests took
# together, its name and how many tests it has, printed once its last test
# has ended. A failing test is printed at once, with everything it printed;
# the run's summary is marked with the run's label.
# Usage: ctest ... | awk -v label=LABEL -f ctest-brief.awk LIST -
# where LIST is the output of `ctest -N` with the same selection.
function group_of(name) { return index(name, ".") ? substr(name, 1, index(name, ".") - 1) : name }
# One line of at most 80 columns; a long name broken after a "/" or ".".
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
# The list: how many tests each group has.
FNR == NR {
  if ($0 ~ /^ +Test +#[0-9]+: /) total[group_of($3)]++
  next
}
/^ +Start +[0-9]+: / { next }
/^Test project / { next }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  flush()
  name = $4
  rest = substr($0, index($0, " " name " ") + length(name) + 2)
  sub(/^[ .]*(\*\*\*)?/, "", rest)
  time = 0
  if (match(rest, /[0-9.]+ sec$/)) {
    time = substr(rest, RSTART, RLENGTH - 4) + 0
    rest = substr(rest, 1, RSTART - 1)
  }
  sub(/ +$/, "", rest)
  group = group_of(name)
  done[group]++
  seconds[group] += time
  if (rest == "Skipped") skipped[group]++
  else if (rest != "Passed") {
    failed[group]++
    show(rest, sprintf("%.2f s", time), name)
  }
  # After a failure its output comes first.
  if (done[group] == total[group]) {
    if (rest == "Passed" || rest == "Skipped") finish(group)
    else pending = group
  }
  next
}
function flush() {
  if (pending != "") finish(pending)
  pending = ""
}
function finish(group,    status, note) {
  status = failed[group] ? "FAILED" : skipped[group] == total[group] ? "skipped" : "passed"
  note = total[group] == 1 ? "1 test" : total[group] " tests"
  if (failed[group]) note = note ", " failed[group] " failed"
  if (skipped[group]) note = note ", " skipped[group] " skipped"
  show(status, sprintf("%.1f s", seconds[group]), group " (" note ")")
  finished[group] = 1
}
/^The following tests did not run:/ { skipping = 1; next }
skipping && /^\t/ { next }
{ skipping = 0 }
/tests passed, .* tests failed out of/ || /^Total Test time/ { flush(); print label ": " $0; next }
{ print }
END {
  flush()
  # A group some of whose tests never ended (ctest stopped early) is told too.
  for (group in done) if (!finished[group]) finish(group)
}
