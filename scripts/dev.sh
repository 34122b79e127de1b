#!/usr/bin/env bash
# Sets up a Debian/Ubuntu machine for Odrevo, builds it, and then starts it or runs the test suite.
#   scripts/dev.sh start [files...]  install what is missing, build, start the Odrevo window
#   scripts/dev.sh test              install what is missing, build, run every test through ctest
# Installing packages needs root: run as root or with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake make zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libexpat1-dev
          libssl-dev zip unzip libarchive-tools python3 file
          qt6-base-dev qt6-svg-dev pkg-config libxcb1-dev fonts-liberation2 emf2svg xvfb xauth
          desktop-file-utils appstream man-db dpkg-dev
          clang libclang-rt-14-dev lld python3-pyatspi at-spi2-core dbus-daemon)
BUILD_DIR=${ODREVO_BUILD_DIR:-build}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # An install cut short earlier (a killed apt, a lost session) leaves dpkg refusing every further one
  # until the half-done packages are configured; finish them first (a no-op when there are none).
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" dpkg --configure -a
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

build() {
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

case "${1:-start}" in
  start)
    install_missing
    build
    shift || true
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display to show the Odrevo window on (neither DISPLAY nor WAYLAND_DISPLAY is set); without one, use the command line: $BUILD_DIR/src/cli/odrevo-cli -d OUT damaged.odg" >&2
      exit 1
    fi
    exec "$BUILD_DIR/src/app/odrevo" "$@"
    ;;
  test)
    install_missing
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
    ;;
  *)
    echo "usage: scripts/dev.sh start [damaged.odg...] | scripts/dev.sh test" >&2
    exit 2
    ;;
esac
