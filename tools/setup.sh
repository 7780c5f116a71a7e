#!/usr/bin/env bash
# Sets up a Debian 12 machine for tradeshell, builds it, and then runs the program or the tests.
#   bash tools/setup.sh run    install what is missing, build, start the program on the sample installation
#                              (without a display: on a virtual X server, with a screenshot in the build folder)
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
  program="$build/demo/tradeshell"
  # With a display the trader sees the window.
  if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
  fi
  # Without one: a virtual X server (24-bit) with a small window manager; once the main window
  # shows, a picture of the screen goes into the build folder and the program is ended.
  work=$(mktemp -d)
  xvfb_pid="" wm_pid="" client_pid=""
  stop_all() {
    for pid in $client_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
  }
  trap stop_all EXIT
  # Xvfb picks a free display and writes its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "the virtual X server did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  # A window mapped before the window manager manages windows may stay unexposed: wait until
  # openbox has published its work area and its client list, late in its start.
  for _ in $(seq 100); do
    props=$(xprop -root _NET_WORKAREA _NET_CLIENT_LIST 2>/dev/null || true)
    case "$props" in *"_NET_WORKAREA(CARDINAL)"*"_NET_CLIENT_LIST(WINDOW)"*) break ;; esac
    sleep 0.1
  done
  errors="$build/tradeshell-run.stderr"
  TRADESHELL_DEBUG=1 "$program" 2>"$errors" &
  client_pid=$!
  ready=""
  for _ in $(seq 300); do
    if grep -q "main window shown" "$errors"; then ready=1; break; fi
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "tradeshell did not show its main window; its output is in $errors" >&2
    exit 1
  fi
  # The line comes once the window has painted.
  shot="$build/tradeshell-run.png"
  import -window root "$shot"
  echo "tradeshell showed its main window on the virtual display $DISPLAY"
  echo "screenshot: $shot"
  echo "program output: $errors"
  kill -TERM "$client_pid"
  status=0
  wait "$client_pid" || status=$?
  client_pid=""
  exit "$status"
fi

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
