#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 600) under
# memory limits, on a corpus seeded from the project's own writers.
#   ./fuzz.sh [SECONDS]
# MENSURA_FUZZ_SEED fixes libFuzzer's seed (0, the default, picks one per run).
# Findings (crash-*, leak-*, timeout-*, oom-*) are left in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  -h | --help)
    cat <<'USAGE'
Usage: ./fuzz.sh [SECONDS]

Installs clang's fuzzing runtime when it is missing, builds the libFuzzer
targets of fuzz/ in build/fuzz (AddressSanitizer and UndefinedBehaviorSanitizer)
and runs each for SECONDS (default 600) on seeds written by the project's own
writers. Findings are left in build/fuzz/findings. MENSURA_FUZZ_SEED fixes
libFuzzer's seed.
USAGE
    exit 0
    ;;
  "" | *[!0-9]*)
    if [ -n "${1:-}" ]; then
      echo "fuzz.sh: SECONDS must be a whole number, not '$1' (try './fuzz.sh --help')" >&2
      exit 2
    fi
    ;;
esac
scripts/setup.sh fuzz
seconds=${1:-600}
build=${MENSURA_FUZZ_DIR:-build/fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMENSURA_BUILD_FUZZ=ON -DMENSURA_BUILD_TESTS=OFF -DMENSURA_BUILD_BENCH=OFF >/dev/null
# Only the fuzz targets: the project's programs are not linked with the
# sanitizer runtimes the instrumented libraries need.
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build "$build" --parallel "${MENSURA_JOBS:-6}" --target $targets

# Seeds from the project's own writers: set archives and graphic objects
# stored by their Serialize or by `mensura calibrate`, the sample target's
# record files and plates drawn by its renderer (the targets write them), the
# example records.
seeds="$build/seeds"
mkdir -p "$seeds/set_archive" "$seeds/mensura_cli" "$seeds/record_file" "$seeds/graphic_objects" "$seeds/image_file" \
  "$seeds/session" "$seeds/grid_detect" "$seeds/mensura_detect" \
  "$seeds/mensura_options" "$build/findings"
cp examples/*.txt tests/data/*.txt "$seeds/record_file/" 2>/dev/null || true
MENSURA_FUZZ_SEEDS="$seeds/set_archive" "$build/bin/fuzz_set_archive"
MENSURA_FUZZ_SEEDS="$seeds/mensura_cli" "$build/bin/fuzz_mensura_cli"
if [ -x "$build/bin/fuzz_graphic_objects" ]; then
  MENSURA_FUZZ_SEEDS="$seeds/graphic_objects" QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_graphic_objects"
  MENSURA_FUZZ_SEEDS="$seeds/image_file" QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_image_file"
  MENSURA_FUZZ_SEEDS="$seeds/session" QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_session"
fi
[ -x "$build/bin/fuzz_mensura_options" ] && MENSURA_FUZZ_SEEDS="$seeds/mensura_options" "$build/bin/fuzz_mensura_options"
MENSURA_FUZZ_SEEDS="$seeds/grid_detect" "$build/bin/fuzz_grid_detect"
[ -x "$build/bin/fuzz_mensura_detect" ] && MENSURA_FUZZ_SEEDS="$seeds/mensura_detect" "$build/bin/fuzz_mensura_detect"

export QT_QPA_PLATFORM=offscreen
status=0
for fuzzer in "$build"/bin/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus="$build/corpus/${name#fuzz_}"
  mkdir -p "$corpus"
  [ -d "$seeds/${name#fuzz_}" ] && cp -n "$seeds/${name#fuzz_}"/* "$corpus/" 2>/dev/null || true
  echo "== $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -seed="${MENSURA_FUZZ_SEED:-0}" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=25 \
    -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "$corpus" 2>"$build/$name.log"; then
    echo "$name: a finding, see $build/$name.log and $build/findings" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$build/$name.log" || true
done
exit $status
