#!/usr/bin/env bash
# Builds the benchmarks in Release (with OpenCV for the circle-centre
# comparison, installed when missing) and runs them all, or only those named
# (e.g. ./bench.sh bench_circle_center).
set -euo pipefail
cd "$(dirname "$0")"

available=()
for f in bench/bench_*.cpp; do available+=("$(basename "$f" .cpp)"); done
# The Python module's benchmark is a script, run by Debian's python3.
available+=(bench_python)
list_benchmarks() {
  printf '  %s\n' "${available[@]}"
}

case "${1:-}" in
  -h | --help)
    cat <<'USAGE'
Usage: ./bench.sh [NAME...] [-- BENCHMARK-OPTIONS...]

Builds the benchmarks in Release in build/bench (installing OpenCV's
image-processing package for the circle-centre comparison, and calib3d and
imgcodecs for the grid detection's, when they are missing)
and runs them all, or only the NAMEs given. Options after -- go to every
benchmark program (e.g. -- --benchmark_filter=Peer --benchmark_repetitions=5).
Output written to a file or a pipe carries no colour codes.

Benchmarks:
USAGE
    list_benchmarks
    exit 0
    ;;
esac

names=()
options=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    options=("$@")
    break
  fi
  found=0
  for a in "${available[@]}"; do [ "$a" = "$1" ] && found=1; done
  if [ $found -eq 0 ]; then
    echo "bench.sh: no benchmark named '$1'; the benchmarks are:" >&2
    list_benchmarks >&2
    exit 2
  fi
  names+=("$1")
  shift
done
[ ${#names[@]} -eq 0 ] && names=("${available[@]}")
[ -t 1 ] || options+=(--benchmark_color=false)

scripts/setup.sh bench
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMENSURA_BUILD_BENCH=ON -DMENSURA_BUILD_TESTS=OFF >/dev/null
targets=()
for name in "${names[@]}"; do
  if [ "$name" = bench_python ]; then targets+=(mensura_python targetgen); else targets+=("$name"); fi
done
cmake --build "$build" --parallel --target "${targets[@]}"
for name in "${names[@]}"; do
  echo "== $name"
  if [ "$name" = bench_python ]; then
    /usr/bin/python3 bench/bench_python.py --build "$build"
  else
    "$build/bin/$name" ${options[@]+"${options[@]}"}
  fi
done
