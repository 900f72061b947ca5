#!/usr/bin/env bash
# The main job: builds the calibration dialog, its host program and the sample
# target, makes the sample (build/run/sample/) and opens the dialog on it.
# With a display the operator calibrates in the dialog; without one (neither
# DISPLAY nor WAYLAND_DISPLAY set, or QT_QPA_PLATFORM=offscreen) the session
# runs off screen by itself: the dialog finds the circle centres, a screenshot
# goes to build/run/sample/dialog.png, "确定" is pressed and the calibration is
# printed and checked against the sample's known transform. A DISPLAY whose
# X server does not answer gets the same session off screen, with a line
# saying so.
# Then the sample is calibrated once more by detection alone (calibhost
# --detect, off screen or confirming itself), into target_detected.set.
# ./run.sh SET opens the dialog on your own set archive instead.
# MENSURA_RUN_DIR names another build directory (default build/run).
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
                     is no display or its X server does not answer: the
                     centres are found, a screenshot goes to
                     build/run/sample/dialog.png, the dialog is confirmed and
                     the calibration is checked against the known transform);
  with arguments:    runs the dialog's host 'calibhost' with them, e.g.
                     ./run.sh my.set
A failed build shows its last lines and the path of the whole log
(build/run/build.log).
See 'build/run/bin/calibhost --help' and 'build/run/bin/mensura --help'.
USAGE
    exit 0
    ;;
esac
scripts/setup.sh
build=${MENSURA_RUN_DIR:-build/run}
mkdir -p "$build"
log=$build/build.log
# The build's output goes to its log; a failure shows the end of it, where
# the compiler's message is, and where the rest is.
if ! {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMENSURA_BUILD_TESTS=OFF &&
    # Everything the install step installs, so that 'cmake --install build/run' works.
    cmake --build "$build" --parallel
} >"$log" 2>&1; then
  echo "run.sh: the build failed; its last lines:" >&2
  tail -n 40 "$log" >&2
  echo "run.sh: the whole build log is $log" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  exec "$build/bin/calibhost" "$@"
fi
sample=$build/sample
"$build/bin/targetgen" "$sample"
echo
session() {
  "$build/bin/calibhost" "$sample/target.set" --subpixel --screenshot "$sample/dialog.png" \
    --expect "$sample/target_transform.txt"
}
# A DISPLAY whose X server does not answer (a stale one from an ended
# session) is no reason to miss the sample session: it runs off screen. The
# host says so before it does anything else, so nothing is lost by the first try.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
session 2> >(tee "$errors" >&2) || status=$?
wait
if [ "$status" -eq 1 ] && grep -q '^calibhost: cannot connect to display' "$errors"; then
  echo "run.sh: no X server answers on DISPLAY=$DISPLAY; running the session off screen instead"
  echo
  unset DISPLAY WAYLAND_DISPLAY
  status=0
  session || status=$?
fi
[ "$status" -eq 0 ] || exit "$status"
# Then the sample once more by detection alone: the grid found in the image
# gives every record its search region and world point (the set's own are
# set aside); the dialog finds the centres and confirms by itself.
echo
echo "The sample calibrated by detection alone (calibhost --detect 7x5 --pitch 10):"
"$build/bin/calibhost" "$sample/target.set" -o "$sample/target_detected.set" --auto --subpixel \
  --detect 7x5 --pitch 10 --screenshot "$sample/dialog_detected.png" --expect "$sample/target_transform.txt"
