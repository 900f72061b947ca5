#!/usr/bin/env bash
# ./run.sh with a DISPLAY whose X server does not answer runs the sample
# session off screen and says so, where Qt would abort. The programs are the
# ones this build made; a stand-in cmake stands for their build.
set -euo pipefail
root=$1
calibhost=$2
targetgen=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/path" "$work/run/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/path/cmake"
chmod +x "$work/path/cmake"
ln -s "$calibhost" "$work/run/bin/calibhost"
ln -s "$targetgen" "$work/run/bin/targetgen"
n=621
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
status=0
out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" PATH="$work/path:$PATH" MENSURA_RUN_DIR="$work/run" \
  timeout 200 "$root/run.sh" 2>&1) || status=$?
fail() { echo "FAIL: $1"; echo "--- output ---"; echo "$out"; exit 1; }
[ "$status" -eq 0 ] || fail "status $status"
grep -q "calibhost: cannot connect to display :$n" <<<"$out" || fail "the display's fault is not said"
grep -q "run.sh: no X server answers on DISPLAY=:$n; running the session off screen instead" <<<"$out" ||
  fail "the fallback is not said"
grep -q "Automatic session (no display)" <<<"$out" || fail "the session did not run off screen"
grep -q "recovers the known transform" <<<"$out" || fail "the calibration was not checked"
echo "ok"
