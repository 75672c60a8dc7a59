#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures and builds
# into build/ (or $VANTOR_BUILD_DIR, configured with the extra CMake options in
# $VANTOR_CMAKE_OPTIONS): the targets named as arguments, else the whole tree.
#   tools/setup.sh                     everything: programs, tests, benchmarks
#   tools/setup.sh vantor ...          only those targets and what they need
set -euo pipefail
cd "$(dirname "$0")/.."

# fonts-urw-base35: fonts of Arial's widths, one of the two font sets the
# printout check runs with (tests/support/fonts). xvfb: an X server without
# a screen, for the benchmarks that weigh the program against a bare window
# on a real X server (bench/README.md).
packages=(g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libzip-dev
  dbus dbus-bin libglib2.0-bin
  libreoffice-writer-nogui poppler-utils
  fonts-urw-base35 xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${VANTOR_BUILD_DIR:-build}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086 # the extra options are words on purpose
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VANTOR_CMAKE_OPTIONS:-}
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
