#!/usr/bin/env bash
# The main job: builds the tool and calibrates the example target, writing
# the calibration set to build/run/target_5x4.set. Extra arguments go to the
# calibrate command in place of the example (e.g. ./run.sh my_records.txt -o my.set).
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  -h | --help)
    cat <<'USAGE'
Usage: ./run.sh [RECORDS.txt [calibrate options]]

Installs the Debian packages the build needs when they are missing, builds
everything that 'cmake --install build/run' installs (libraries, headers,
mensura and viewhost) in build/run, then
  without arguments: calibrates examples/target_5x4.txt, writes the set to
                     build/run/target_5x4.set and maps one pixel with it;
  with arguments:    runs 'mensura calibrate' with them, e.g.
                     ./run.sh my_records.txt -o my.set
See 'build/run/bin/mensura --help' for the tool's commands.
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
  exec "$build/bin/mensura" calibrate "$@"
fi
"$build/bin/mensura" calibrate examples/target_5x4.txt -o "$build/target_5x4.set"
echo
"$build/bin/mensura" map "$build/target_5x4.set" 599 895
