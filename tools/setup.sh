#!/usr/bin/env bash
# Sets up a Debian 12 machine for tradeshell, builds it, and then runs the program or the tests.
#   bash tools/setup.sh run    install what is missing, build, start the program on the sample installation
#                              (without a display: on a virtual X server, with screenshots in the build folder)
#   bash tools/setup.sh test   install what is missing, build, run every test
# Packages come from Debian only; installing is skipped when they are all present. Run as root or as a
# user who may use sudo. BUILD_DIR (default: build) chooses the build folder.
set -euo pipefail

mode=${1:-}
case "$mode" in
  run|test) ;;
  *) echo "usage: bash tools/setup.sh run|test" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

# One list for both modes: the build always compiles the tests and the benchmark too.
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libxcb1-dev libpugixml-dev zlib1g-dev libssl-dev libcurl4-openssl-dev nettle-dev
  fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev libfmt-dev nlohmann-json3-dev
  dante-server microsocks tinyproxy libio-socket-socks-perl openssh-server openssh-client
  xvfb openbox xdotool x11-utils imagemagick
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

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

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
