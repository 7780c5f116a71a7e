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

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ "$mode" = run ]; then
  # The demo: the simulator's demo market on free local ports, and the client on the demo
  # installation pointed at them.
  sim="$build/tools/sim/tradeshell-sim"
  work=$(mktemp -d)
  sim_pid="" xvfb_pid="" wm_pid="" client_pid=""
  stop_all() {
    for pid in $client_pid $wm_pid $xvfb_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
  }
  trap stop_all EXIT
  "$sim" --demo --trade 0 --trade 0 --market 0 >"$work/ports" 2>"$work/sim.log" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ "$(grep -c '"port"' "$work/ports" 2>/dev/null)" = 3 ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  mapfile -t ports < <(grep -o '"port":[0-9]*' "$work/ports" | cut -d: -f2)
  if [ "${#ports[@]}" != 3 ]; then
    echo "the demo simulator did not start:" >&2
    cat "$work/sim.log" >&2
    exit 1
  fi
  # Network.xml names the simulator's default ports; the copy in the program folder gets the ones
  # the simulator took.
  point_at_simulator() {
    sed -e "s/17001/${ports[0]}/g" -e "s/17002/${ports[1]}/g" -e "s/17101/${ports[2]}/g" \
      "$root/demo/install/Network.xml" >"$1/Network.xml"
  }
  echo "demo market: tradeshell-sim --demo, trade ports ${ports[0]} and ${ports[1]}, market port ${ports[2]}"

  # With a display the trader logs in (demo account T001, password 888888; docs/DEMO.md) and
  # sees the window; the simulator ends with the client.
  if [ -n "${DISPLAY:-}" ]; then
    program_dir="$build/demo"
    point_at_simulator "$program_dir"
    mkdir -p "$program_dir/Users"
    [ -f "$program_dir/Users/Login.ini" ] || printf '[Login]\r\nLastTraderID=T001\r\n' >"$program_dir/Users/Login.ini"
    echo "log in as T001 with the password 888888"
    status=0
    "$program_dir/tradeshell" || status=$?
    exit "$status"
  fi

  # Without one: a copy of the installation that logs the demo account in by itself (Demo.ini),
  # under a virtual X server (24-bit) with a small window manager; once the first quotes are on
  # the page, pictures of the screen go into the build folder and the client is ended.
  program_dir="$work/client"
  cp -r "$build/demo" "$program_dir"
  rm -rf "$program_dir/Logs" "$program_dir/Users/"*
  point_at_simulator "$program_dir"
  printf '[Login]\r\nAutoTraderID=T001\r\nAutoPassword=888888\r\n' >"$program_dir/Demo.ini"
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
  TRADESHELL_DEBUG=1 "$program_dir/tradeshell" 2>"$errors" &
  client_pid=$!
  # The quotes module logs each snapshot it receives; the log is GB18030.
  quotes_came() {
    cat "$program_dir"/Logs/*.log 2>/dev/null | iconv -f GB18030 -t UTF-8 2>/dev/null | grep -q "收到行情快照"
  }
  ready=""
  for _ in $(seq 300); do
    if grep -q "main window shown" "$errors" && quotes_came; then ready=1; break; fi
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "tradeshell did not show its main window with quotes; its output is in $errors" >&2
    cp "$program_dir"/Logs/*.log "$build/" 2>/dev/null || true
    exit 1
  fi
  # The page redraws its quotes every 100 ms; a few of those, then the picture.
  sleep 1
  shot="$build/tradeshell-run.png"
  import -window root "$shot"
  echo "tradeshell logged in as T001 and showed quotes on the virtual display $DISPLAY"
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
"$build/tools/soak/tradeshell-soak" --seconds 60 --csv "$build/soak.csv"
