#!/usr/bin/env bash
# Runs a test program's GUI tests under a private X server:
#   xvfb_session.sh TEST_PROGRAM GTEST_FILTER
# Xvfb picks a free display itself (-displayfd), so parallel runs and other
# servers on the machine do not collide. Exit 77 (skipped) without Xvfb.
set -euo pipefail
program=$1
filter=$2
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/setup.sh installs it)"; exit 77; }

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$fdfile"' EXIT
for _ in $(seq 100); do
  [ -s "$fdfile" ] && break
  kill -0 $server 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
display=$(tr -d '\n' <"$fdfile")
[ -n "$display" ] || { echo "Xvfb did not report its display"; exit 1; }

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
echo "X server on $DISPLAY"
"$program" --gtest_filter="$filter"
