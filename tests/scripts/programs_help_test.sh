#!/usr/bin/env bash
# Every program prints its usage on stdout with status 0 for --help, and
# names an unknown argument on stderr with status 2.
#   programs_help_test.sh PROGRAM...
set -euo pipefail
for program in "$@"; do
  name=$(basename "$program")
  status=0
  out=$("$program" --help 2>/dev/null) || status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: $name --help: status $status"; exit 1; }
  grep -qi "usage" <<<"$out" || { echo "FAIL: $name --help: no usage on stdout: $out"; exit 1; }
  status=0
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --bogus 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || { echo "FAIL: $name --bogus: status $status"; exit 1; }
  grep -q -- "'--bogus'" <<<"$err" || { echo "FAIL: $name --bogus does not name the argument: $err"; exit 1; }
  echo "$name: ok"
done
