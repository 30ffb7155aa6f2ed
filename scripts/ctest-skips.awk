# The reason each skipped GoogleTest gave (GTEST_SKIP() << reason), from
# ctest's log of the last run: the test, then its reason indented below.
# Usage: awk -v label=LABEL -f ctest-skips.awk BUILD_DIR/Testing/Temporary/LastTest.log
/^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; inReason = 0; next }
/: Skipped$/ { inReason = 1; next }
inReason && /^\[  SKIPPED \]/ {
  printf "%s: skipped %s:\n    %s\n", label, name, reason
  inReason = 0
  next
}
inReason { reason = reason (reason == "" ? "" : " ") $0 }
