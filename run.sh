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
scripts/setup.sh
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMENSURA_BUILD_TESTS=OFF >/dev/null
# What the session needs; it is also everything `cmake --install` installs.
cmake --build "$build" --parallel --target calibhost targetgen mensura >/dev/null
if [ $# -gt 0 ]; then
  exec "$build/bin/calibhost" "$@"
fi
sample=$build/sample
"$build/bin/targetgen" "$sample"
echo
exec "$build/bin/calibhost" "$sample/target.set" --screenshot "$sample/dialog.png" \
  --expect "$sample/target_transform.txt"
