#!/usr/bin/env bash
# The README says what the programs do: its map example is what map prints,
# its install sentence names every program the build installs, and its
# viewhost usage is the program's own.
#   readme_agrees_test.sh ROOT MENSURA [VIEWHOST]
set -euo pipefail
root=$1
mensura=$2
viewhost=${3:-}
readme=$(tr '\n' ' ' <"$root/README.md" | tr -s ' ')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; exit 1; }

"$mensura" calibrate "$root/examples/target_5x4.txt" -o "$work/example.set" --quiet >/dev/null
printed=$("$mensura" map "$work/example.set" 599 895 0.5)
grep -qF "\`$printed\`" <<<"$readme" || fail "the README's map example is not what map prints: $printed"

install_sentence=$(grep -o 'Install from any build directory:[^)]*)' <<<"$readme")
for program in $(sed -n 's/^install(TARGETS \([a-z]*\) RUNTIME.*/\1/p' "$root"/tools/*/CMakeLists.txt); do
  grep -q "\`$program\`" <<<"$install_sentence" || fail "the install sentence does not name $program: $install_sentence"
done

if [ -n "$viewhost" ]; then
  usage=$("$viewhost" --help | head -n 1 | sed 's/^usage: //')
  grep -qF "\`$usage\`" <<<"$readme" || fail "the README does not give viewhost's usage '$usage'"
fi
echo "ok"
