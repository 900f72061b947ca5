#!/usr/bin/env bash
# Builds the benchmarks in Release (with OpenCV for the circle-centre
# comparison, installed when missing) and runs them all, or only those named
# (e.g. ./bench.sh bench_circle_center).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh bench
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMENSURA_BUILD_BENCH=ON -DMENSURA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for f in bench/bench_*.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
for name in "${names[@]}"; do
  echo "== $name"
  "$build/bin/$name"
done
