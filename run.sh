#!/usr/bin/env bash
# The main job: builds the calibration dialog, its host program and the sample
# target, makes the sample (build/run/sample/) and opens the dialog on it.
# With a display the operator calibrates in the dialog; without one (neither
# DISPLAY nor WAYLAND_DISPLAY set, or QT_QPA_PLATFORM=offscreen) the session
# runs off screen by itself: the dialog finds the circle centres, a screenshot
# goes to build/run/sample/dialog.png, "确定" is pressed and the calibration is
# printed and checked against the sample's known transform.
# ./run.sh SET opens the dialog on your own set archive instead.
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  -h | --help)
    cat <<'USAGE'
Usage: ./run.sh [SET [calibhost options]]

Installs the Debian packages the build needs when they are missing, builds
everything that 'cmake --install build/run' installs (libraries, headers,
mensura, calibhost, targetgen and viewhost) in build/run, then
  without arguments: renders the sample target into build/run/sample/ and
                     opens the calibration dialog on it (off screen when there
                     is no display: the centres are found, a screenshot goes to
                     build/run/sample/dialog.png, the dialog is confirmed and
                     the calibration is checked against the known transform);
  with arguments:    runs the dialog's host 'calibhost' with them, e.g.
                     ./run.sh my.set
See 'build/run/bin/calibhost --help' and 'build/run/bin/mensura --help'.
USAGE
    exit 0
    ;;
esac
scripts/setup.sh
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMENSURA_BUILD_TESTS=OFF >/dev/null
# Everything the install step installs, so that 'cmake --install build/run' works.
cmake --build "$build" --parallel >/dev/null
if [ $# -gt 0 ]; then
  exec "$build/bin/calibhost" "$@"
fi
sample=$build/sample
"$build/bin/targetgen" "$sample"
echo
exec "$build/bin/calibhost" "$sample/target.set" --screenshot "$sample/dialog.png" \
  --expect "$sample/target_transform.txt"
