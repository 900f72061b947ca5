#!/usr/bin/env bash
# The main job: builds the tool and calibrates the example target, writing
# the calibration set to build/run/target_5x4.set. Extra arguments go to the
# calibrate command in place of the example (e.g. ./run.sh my_records.txt -o my.set).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMENSURA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel --target mensura >/dev/null
if [ $# -gt 0 ]; then
  exec "$build/bin/mensura" calibrate "$@"
fi
"$build/bin/mensura" calibrate examples/target_5x4.txt -o "$build/target_5x4.set"
echo
"$build/bin/mensura" map "$build/target_5x4.set" 599 895
