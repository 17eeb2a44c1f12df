#!/usr/bin/env bash
# Builds the project on Debian 12, installing what is missing first.
#   ./build.sh test   build everything and run every test
#   ./build.sh run    build and run the operator program on the built-in simulator
#                     (headless for 10 s when there is no display)
# Environment: BUILD_DIR (default build), BUILD_TYPE (default RelWithDebInfo),
# CMAKE_ARGS (extra configure arguments), JOBS (default: processor count).
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build ccache pkg-config
          libfftw3-dev libusb-1.0-0-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-image-formats-plugins libpugixml-dev fonts-wqy-zenhei)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  fi
}

build() {
  local dir=${BUILD_DIR:-build}
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
  cmake --build "$dir" -j "${JOBS:-$(nproc)}"
}

case "${1:-}" in
  test)
    install_missing
    build
    ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300
    ;;
  run)
    install_missing
    build
    program_dir="${BUILD_DIR:-build}/scoutra"
    # First run: the program folder gets the simulator configuration.
    [ -f "$program_dir/Radar_Config.ini" ] || cp scoutra/Radar_Config.ini "$program_dir/"
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
      exec "$program_dir/scoutra"
    fi
    echo "No display: running 10 s headless; the window's picture goes to $program_dir/scoutra_demo.png" >&2
    QT_QPA_PLATFORM=offscreen exec "$program_dir/scoutra" --demo 10
    ;;
  *)
    echo "usage: $0 test|run" >&2
    exit 2
    ;;
esac
