#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite.
# Installs the Debian packages it needs first. Environment:
#   MENSURA_BUILD_DIR   build directory (default build/test)
#   MENSURA_CMAKE_ARGS  extra CMake arguments, e.g. -DMENSURA_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
build="${MENSURA_BUILD_DIR:-build/test}"
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENSURA_WERROR=ON -DMENSURA_BUILD_BENCH=ON \
  ${MENSURA_CMAKE_ARGS:-}
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
