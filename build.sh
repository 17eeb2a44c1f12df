#!/usr/bin/env bash
# Builds the project on Debian 12, installing what is missing first.
#   ./build.sh test   build the tests with AddressSanitizer and
#                     UndefinedBehaviorSanitizer (build-test/) and run them all
#   ./build.sh run    build optimised (build/) and run the operator program on
#                     the built-in simulator (headless for 10 s without a
#                     display); benchmarks are built there too
# Environment: BUILD_DIR, BUILD_TYPE (defaults per command), CMAKE_ARGS (extra
# configure arguments), JOBS (default: processor count).
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build ccache pkg-config
          libfftw3-dev libusb-1.0-0-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libpugixml-dev libgif-dev fonts-wqy-zenhei)
# The window tests that need a real X server and window manager.
packages+=(xvfb openbox xdotool x11-utils imagemagick)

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

build() {  # dir type [configure arguments...]
  local dir=$1 type=$2
  shift 2
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" ${CMAKE_ARGS:-}
  cmake --build "$dir" -j "${JOBS:-$(nproc)}"
}

case "${1:-}" in
  test)
    install_missing
    dir=${BUILD_DIR:-build-test}
    # Line tables are enough for the sanitizers' reports and build faster
    # than full debug information.
    build "$dir" "${BUILD_TYPE:-Debug}" -DVRX_SANITIZE=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
    # Leaks and undefined behaviour fail the test that shows them.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
    # Twice as many tests as processors: many of them mostly wait (sockets,
    # pseudo-terminals, time-outs).
    ctest --test-dir "$dir" --output-on-failure -j "$((2 * ${JOBS:-$(nproc)}))" --timeout 300
    ;;
  run)
    install_missing
    build "${BUILD_DIR:-build}" "${BUILD_TYPE:-RelWithDebInfo}" -DVRX_BUILD_TESTS=OFF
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
