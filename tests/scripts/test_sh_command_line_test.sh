#!/usr/bin/env bash
# ./test.sh --help prints its usage on stdout and builds nothing; an unknown
# argument is named, with status 2. ./run.sh, ./fuzz.sh and ./bench.sh print
# theirs on stdout too.
set -euo pipefail
root=$1
out=$("$root/test.sh" --help 2>/dev/null)
grep -q '^Usage: ./test.sh' <<<"$out" || { echo "FAIL: no usage on stdout: $out"; exit 1; }
status=0
err=$("$root/test.sh" --bogus 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || { echo "FAIL: status $status for --bogus"; exit 1; }
grep -q "unknown argument '--bogus'" <<<"$err" || { echo "FAIL: the argument is not named: $err"; exit 1; }
out=$("$root/run.sh" --help 2>/dev/null)
grep -q '^Usage: ./run.sh' <<<"$out" || { echo "FAIL: no run.sh usage on stdout: $out"; exit 1; }
for script in fuzz.sh bench.sh; do
  out=$("$root/$script" --help 2>/dev/null)
  grep -q "^Usage: ./$script" <<<"$out" || { echo "FAIL: no $script usage on stdout: $out"; exit 1; }
done
status=0
err=$("$root/fuzz.sh" bogus 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] && grep -q "not 'bogus'" <<<"$err" || { echo "FAIL: fuzz.sh bogus: $status $err"; exit 1; }
echo "ok"
