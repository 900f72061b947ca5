#!/usr/bin/env bash
# test.sh's filter of ctest's output: passing tests leave only the progress,
# a failing one is shown with its output, the summary comes last.
set -euo pipefail
root=$1
input=$(mktemp)
trap 'rm -f "$input"' EXIT
{
  echo "Test project /somewhere/build/test"
  for i in $(seq 1 19); do
    echo "      Start $i: Suite.Passing$i"
    echo "$i/20 Test #$i: Suite.Passing$i ......................................   Passed    0.01 sec"
  done
  echo "      Start 20: Suite.Broken"
  echo "20/20 Test #20: Suite.Broken ......................................***Failed    0.02 sec"
  echo "test_broken.cpp:12: Failure"
  echo "Expected equality of these values"
  echo
  echo "95% tests passed, 1 tests failed out of 20"
  echo
  echo "Total Test time (real) =   0.50 sec"
  echo
  echo "The following tests FAILED:"
  echo "	 20 - Suite.Broken (Failed)"
  echo "Errors while running CTest"
} >"$input"
out=$(awk -f "$root/scripts/compact_ctest.awk" "$input")
fail() { echo "FAIL: $1"; echo "--- output ---"; echo "$out"; exit 1; }
grep -q 'Suite.Passing' <<<"$out" && fail "a passing test is listed"
grep -q 'Start ' <<<"$out" && fail "a start line is shown"
grep -q '20/20 Test #20: Suite.Broken .*Failed' <<<"$out" || fail "the failing test is missing"
grep -q 'test_broken.cpp:12: Failure' <<<"$out" || fail "the failing test's output is missing"
grep -q '^  100%  20 of 20 tests done, 1 failed$' <<<"$out" || fail "no progress line at the end"
grep -q '^   50%  10 of 20 tests done, 0 failed$' <<<"$out" || fail "no progress line half-way"
[ "$(grep -c 'tests done' <<<"$out")" -eq 10 ] || fail "not one progress line per tenth"
[ "$(tail -n 1 <<<"$out")" = "Errors while running CTest" ] || fail "the summary is not last"
echo "compacted: $(wc -l <"$input") lines to $(wc -l <<<"$out")"
