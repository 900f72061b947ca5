#!/usr/bin/env bash
# The configure step prints no warning that asks nothing of the user (Qt's
# search for an optional keyboard library it does not need, once per Qt
# search in the project).
set -euo pipefail
root=$1
dir=$2
rm -rf "$dir"
out=$(cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release 2>&1)
rm -rf "$dir"
if grep -q "Could NOT find" <<<"$out"; then
  echo "FAIL: the configure step printed:"
  grep "Could NOT find" <<<"$out"
  exit 1
fi
echo "ok: $(wc -l <<<"$out") lines"
