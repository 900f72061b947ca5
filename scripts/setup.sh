#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
#   scripts/setup.sh            build and test dependencies
#   scripts/setup.sh bench      also what the benchmarks compare against
#   scripts/setup.sh fuzz       also clang's fuzzing runtime
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev
  qt6-base-dev qt6-translations-l10n
  fonts-wqy-microhei fonts-liberation
  xvfb xauth
  pybind11-dev python3-dev python3-numpy python3-pytest
  locales
)
for extra in "$@"; do
  case "$extra" in
    bench) packages+=(libopencv-imgproc-dev libopencv-features2d-dev libopencv-calib3d-dev libopencv-imgcodecs-dev python3-opencv) ;;
    fuzz) packages+=(libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The record readers' tests check numbers under a locale with a decimal comma.
# Without the rights to add one system-wide they build their own, slower.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if [ -z "$sudo" ] || sudo -n true 2>/dev/null; then
    echo "Generating the de_DE.UTF-8 locale"
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
fi
