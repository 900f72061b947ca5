# Compacts ctest's output (run with --output-on-failure) for a terminal: a
# progress line at every tenth of the suite, each test that did not pass with
# its output, and ctest's summary at the end. The lines of passing tests
# (two per test, up to 180 characters wide) are dropped.
function progress() {
  if (total > 0 && int(10 * done / total) > shown) {
    shown = int(10 * done / total)
    printf "  %3d%%  %d of %d tests done, %d failed\n", 100 * done / total, done, total, failed
    fflush()
  }
}
/^ *Start +[0-9]+: / { next }
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
  split($1, count, "/")
  done = count[1]
  total = count[2]
  if ($0 ~ / Passed +[0-9.]+ sec$/) {
    inFailure = 0
    progress()
    next
  }
  inFailure = 1
  if ($0 !~ /Skipped|Not Run/) failed++
  print
  fflush()
  progress()
  next
}
/tests passed, [0-9]+ tests? failed out of/ {
  summary = 1
  inFailure = 0
}
summary || inFailure {
  print
  fflush()
}
