#!/usr/bin/env bash
# Sets up a Debian 12 machine for tradeshell, builds it, and then runs the program or the tests.
#   bash tools/setup.sh run    install what is missing, build, start the program on the sample installation
#                              (without a display: on a virtual X server, with screenshots in the build folder)
#   bash tools/setup.sh test   install what is missing, build, run every test
#   bash tools/setup.sh package
#                              install what is missing, build, make the Debian packages tradeshell,
#                              tradeshell-sdk-dev and tradeshell-demo in build/packages/ and check them with lintian
#   bash tools/setup.sh asan   the same build with clang under AddressSanitizer, UndefinedBehaviorSanitizer
#                              and LeakSanitizer, then every test (docs/SANITIZERS.md)
#   bash tools/setup.sh tsan   the same under ThreadSanitizer
# Packages come from Debian only; installing is skipped when they are all present. Run as root or as a
# user who may use sudo. BUILD_DIR (default: build) chooses the build folder; ASAN_BUILD_DIR (default:
# build-asan) and TSAN_BUILD_DIR (default: build-tsan) those of the sanitizer modes.
set -euo pipefail

mode=${1:-}
case "$mode" in
  run|test|package|asan|tsan) ;;
  *) echo "usage: bash tools/setup.sh run|test|package|asan|tsan" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

# One list for every mode: the build always compiles the tests and the benchmark too; clang is for the
# sanitizer modes and the fuzz harnesses.
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libxcb1-dev libpugixml-dev zlib1g-dev libssl-dev libcurl4-openssl-dev nettle-dev
  fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev libfmt-dev nlohmann-json3-dev
  dante-server microsocks tinyproxy libio-socket-socks-perl openssh-server openssh-client
  xvfb openbox xdotool x11-utils imagemagick
  dpkg-dev lintian appstream
  clang clang-14 libclang-rt-14-dev llvm llvm-14
  gnuplot-nox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # The proxy and ssh packages would start system services; the tests start their own peers on
  # 127.0.0.1 instead. A policy-rc.d that answers 101 refuses every start during the install; one
  # that was there before is put back afterwards.
  policy=/usr/sbin/policy-rc.d
  saved=""
  if [ -e "$policy" ]; then
    saved=$(mktemp)
    $sudo cp -p "$policy" "$saved"
  fi
  restore_policy() {
    if [ -n "$saved" ]; then $sudo cp -p "$saved" "$policy"; rm -f "$saved"; else $sudo rm -f "$policy"; fi
  }
  trap restore_policy EXIT
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  restore_policy
  trap - EXIT
fi

# The sanitizer modes: their own build folder, Debian's clang, the whole suite with the sanitizer's
# options and the suppressions of tools/sanitizers/ (the programs the tests start inherit them).
if [ "$mode" = asan ] || [ "$mode" = tsan ]; then
  supp="$root/tools/sanitizers"
  if [ "$mode" = asan ]; then
    build=${ASAN_BUILD_DIR:-$root/build-asan}
    sanitize=address
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  else
    build=${TSAN_BUILD_DIR:-$root/build-tsan}
    sanitize=thread
    export TSAN_OPTIONS="suppressions=$supp/tsan.supp:print_suppressions=0:second_deadlock_stack=1"
  fi
  export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14 TSAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRADESHELL_SANITIZE="$sanitize" >/dev/null
  cmake --build "$build" -j "$(nproc)"
  jobs=$(nproc)
  [ "$jobs" -gt 8 ] && jobs=8
  run=()
  # ThreadSanitizer of clang 14 needs the memory layout without address randomisation on kernels
  # that randomise more bits than it expects; the test programs and their children inherit it.
  if [ "$mode" = tsan ]; then run=(setarch "$(uname -m)" -R); fi
  QT_QPA_PLATFORM=offscreen "${run[@]}" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
  exit
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ "$mode" = package ]; then
  # One package per install component (docs/PACKAGING.md); dpkg-shlibdeps fills in their Depends.
  packages_dir="$build/packages"
  rm -rf "$packages_dir"
  cpack --config "$build/CPackConfig.cmake" -B "$packages_dir" >"$build/cpack.log" || {
    cat "$build/cpack.log" >&2
    exit 1
  }
  rm -rf "$packages_dir/_CPack_Packages"
  echo "Debian packages in $packages_dir:"
  ls -1 "$packages_dir"/*.deb
  lintian --fail-on error "$packages_dir"/*.deb
  exit 0
fi

if [ "$mode" = run ]; then
  # With a display the trader logs in (demo account T001, password 888888; docs/DEMO.md) and
  # sees the window on the demo market, the simulator on free local ports; it ends with the client.
  if [ -n "${DISPLAY:-}" ]; then
    # shellcheck source=tools/demo-session.sh
    source "$root/tools/demo-session.sh"
    work=$(mktemp -d)
    trap 'demo_stop; rm -rf "$work"' EXIT
    demo_start_sim "$build" "$work"
    echo "demo market: tradeshell-sim --demo, trade ports ${demo_ports[0]} and ${demo_ports[1]}, market port ${demo_ports[2]}"
    program_dir="$build/demo"
    demo_point_at_simulator "$root" "$program_dir"
    mkdir -p "$program_dir/Users"
    [ -f "$program_dir/Users/Login.ini" ] || printf '[Login]\r\nLastTraderID=T001\r\n' >"$program_dir/Users/Login.ini"
    echo "log in as T001 with the password 888888"
    status=0
    "$program_dir/tradeshell" || status=$?
    exit "$status"
  fi

  # Without one: a copy of the installation that logs the demo account in by itself (Demo.ini),
  # under a virtual X server with a small window manager, walked through quotes, an order, the
  # positions and the orders by the guide's picture tool; the whole screen once the quotes are
  # shown goes to tradeshell-run.png, the steps to screenshots/.
  errors="$build/tradeshell-run.stderr"
  shots="$build/screenshots"
  shot="$build/tradeshell-run.png"
  if ! pictures=$(BUILD_DIR="$build" bash "$root/tools/guide-shots.sh" --quick --screen "$shot" --output "$errors" "$shots"); then
    echo "tradeshell did not get through quotes, an order and its pages; its output is in $errors" >&2
    exit 1
  fi
  echo "tradeshell logged in as T001, showed quotes and traded on the virtual display"
  echo "screenshot: $shot"
  echo "screenshots of the steps in $shots/:"
  echo "$pictures" | sed 's/^/  /'
  echo "program output: $errors"
  exit 0
fi

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
# A short run of every fuzz harness (docs/FUZZING.md), then a minute's soak against a misbehaving
# simulator (docs/SOAK.md).
bash "$root/tools/fuzz.sh" --all 3
"$build/tools/soak/tradeshell-soak" --seconds 60 --csv "$build/soak.csv"
