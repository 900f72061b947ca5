#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite.
# Installs the Debian packages it needs first. Environment:
#   MENSURA_BUILD_DIR   build directory (default build/test)
#   MENSURA_CMAKE_ARGS  extra CMake arguments, e.g. -DMENSURA_SANITIZE=ON
# The terminal gets the progress, every failure in full and the summary; the
# whole output (configure, build, every test) goes to BUILD_DIR/test.log.
set -euo pipefail
cd "$(dirname "$0")"
usage() {
  cat <<'USAGE'
Usage: ./test.sh

Installs the Debian packages the build needs when they are missing, builds
everything (benchmarks included) with warnings as errors in build/test and
runs the whole test suite with ctest. Prints the progress, every failing test
with its output, and the summary; the whole output is kept in
build/test/test.log. Environment:
  MENSURA_BUILD_DIR   build directory (default build/test)
  MENSURA_CMAKE_ARGS  extra CMake arguments, e.g. -DMENSURA_SANITIZE=ON
Exit status 0 when every test passed, 1 otherwise, 2 for a bad command line.
USAGE
}
case "${1:-}" in
  "") ;;
  -h | --help) usage; exit 0 ;;
  *) echo "test.sh: unknown argument '$1' (try './test.sh --help')" >&2; exit 2 ;;
esac
scripts/setup.sh
build="${MENSURA_BUILD_DIR:-build/test}"
mkdir -p "$build"
log="$build/test.log"
: >"$log"

# A failed step shows its last lines and where the rest is.
step() {
  local what=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "test.sh: $what failed; its last lines:" >&2
    tail -n 40 "$log" >&2
    echo "test.sh: the whole log is $log" >&2
    exit 1
  fi
}

echo "Building in $build (the whole output goes to $log)"
# shellcheck disable=SC2086
step "the configure step" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENSURA_WERROR=ON \
  -DMENSURA_BUILD_BENCH=ON ${MENSURA_CMAKE_ARGS:-}
step "the build" cmake --build "$build" --parallel

echo "Running the tests"
# ctest's own lines go to the log whole; the terminal gets them compacted.
set +e
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 2>&1 | tee -a "$log" |
  awk -f scripts/compact_ctest.awk
status=${PIPESTATUS[0]}
set -e
exit "$status"
