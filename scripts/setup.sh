#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
#   scripts/setup.sh            build and test dependencies
#   scripts/setup.sh bench      also what the benchmarks compare against
#   scripts/setup.sh fuzz       also clang's fuzzing runtime
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev
  qt6-base-dev
  fonts-wqy-microhei fonts-liberation
  xvfb xauth
)
for extra in "$@"; do
  case "$extra" in
    bench) packages+=(libopencv-imgproc-dev) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
