#!/usr/bin/env bash
# Takes the user guide's pictures (docs/USER-GUIDE.md) of a trader's day with the demo client:
#   bash tools/guide-shots.sh [--quick] [--screen FILE] [--output FILE] OUTDIR
# The real tradeshell on a temporary copy of the demo installation (build/demo/ stays as it is),
# against tradeshell-sim --demo on free ports with a fixed seed, under a virtual X server with
# openbox. The test plug-in GuideShots.so, added to the copy only, drives the windows by their
# object names and grabs the screen at each step; the pictures go to OUTDIR as demo-<step>.png,
# with an 8-bit palette.
#   (default)     login, quotes, order, fill, positions, orders, lock, keyboard, lamps-down,
#                 lamps-back, skin: about a minute, for the outage and a restart on the way
#   --quick       quotes, order, positions, orders after the automatic login of Demo.ini
#   --screen FILE also the whole screen once the quotes are shown
#   --output FILE keep the program's standard error (its debug output) there
# Builds nothing: it needs a build folder (BUILD_DIR, default build) with the program, the simulator
# and the plug-in built. Exit status 0 when every picture was written, 1 otherwise, 2 for a usage error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
mode=day screen="" output="" out=""
usage="usage: bash tools/guide-shots.sh [--quick] [--screen FILE] [--output FILE] OUTDIR"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) mode=quick ;;
    --screen) [ $# -ge 2 ] || { echo "--screen needs a file" >&2; exit 2; }; screen=$2; shift ;;
    --output) [ $# -ge 2 ] || { echo "--output needs a file" >&2; exit 2; }; output=$2; shift ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) [ -z "$out" ] || { echo "one OUTDIR only" >&2; exit 2; }; out=$1 ;;
  esac
  shift
done
[ -n "$out" ] || { echo "$usage" >&2; exit 2; }

plugin="$build/tests/demo_guide_shots/GuideShots.so"
for needed in "$build/demo/tradeshell" "$build/tools/sim/tradeshell-sim" "$plugin"; do
  if [ ! -e "$needed" ]; then
    echo "$needed is missing: build first (cmake --build $build)" >&2
    exit 1
  fi
done
for program in Xvfb openbox xprop convert; do
  command -v "$program" >/dev/null || { echo "$program is missing: bash tools/setup.sh installs it" >&2; exit 1; }
done

if [ "$mode" = quick ]; then
  steps=(quotes order positions orders)
  # The outage stays away: the quick walk is over long before.
  sim_args=(--seed 7)
else
  steps=(login quotes order fill positions orders lock keyboard lamps-down lamps-back skin)
  # The first outage comes once the order, the lock and the keyboard are done.
  sim_args=(--seed 7 --outage-every 0.6 --outage-seconds 5)
fi

# shellcheck source=tools/demo-session.sh
source "$root/tools/demo-session.sh"
work=$(mktemp -d)
output=${output:-$work/client.err}
client_pid=""
latest_pid() { sed -n 's/^guide shots: pid \([0-9]*\)$/\1/p' "$output" 2>/dev/null | tail -n1; }
stop_all() {
  local pid
  for pid in $client_pid $(latest_pid); do kill "$pid" 2>/dev/null || true; done
  demo_stop
  rm -rf "$work"
}
trap stop_all EXIT

demo_start_sim "$build" "$work" "${sim_args[@]}"
client="$work/client"
cp -r "$build/demo" "$client"
rm -rf "$client/Logs" "$client/CMakeFiles" "$client/Users/"*
demo_point_at_simulator "$root" "$client"
cp "$plugin" "$client/Plugins/GuideShots.so"
if [ "$mode" = quick ]; then
  printf '[Login]\r\nAutoTraderID=T001\r\nAutoPassword=888888\r\n' >"$client/Demo.ini"
else
  # A trader who logged in before: the login window offers the last trader id.
  printf '[Login]\r\nLastTraderID=T001\r\n' >"$client/Users/Login.ini"
fi
# The main window fills the screen: the guide's screen is a small one, so that the pictures of the
# whole window read well on a page without scaling; the quick walk has the setup's screen.
if [ "$mode" = quick ]; then demo_start_display "$work"; else demo_start_display "$work" 1024x768; fi

raw="$work/raw"
mkdir -p "$raw"
[ -z "$screen" ] || screen=$(realpath -m "$screen")
# On the virtual X server even when the caller asks for offscreen windows (as the test suite does).
QT_QPA_PLATFORM=xcb TRADESHELL_DEBUG=1 TRADESHELL_GUIDE_SHOTS="$raw" TRADESHELL_GUIDE_STEPS="$mode" TRADESHELL_GUIDE_SCREEN="$screen" \
  "$client/tradeshell" 2>"$output" &
client_pid=$!

# The first copy restarts itself for the second skin; the copy that runs names itself.
done=""
for _ in $(seq 1800); do
  if grep -q "^guide shots: done" "$output"; then done=1; break; fi
  grep -q "^guide shots: stopped" "$output" && break
  pid=$(latest_pid)
  if ! kill -0 "${pid:-$client_pid}" 2>/dev/null && ! kill -0 "$client_pid" 2>/dev/null; then
    sleep 1 # a restart in progress names its new pid in a moment
    [ "$(latest_pid)" != "$pid" ] || break
  fi
  sleep 0.1
done
if [ -z "$done" ]; then
  echo "the client did not get through the day; the steps it reached and the end of its output:" >&2
  grep "^guide shot" "$output" >&2 || true
  tail -n 40 "$output" >&2
fi
if [ -n "$done" ]; then
  # It ends itself after the last picture.
  wait "$client_pid" 2>/dev/null || true
  client_pid=""
  pid=$(latest_pid)
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
fi

mkdir -p "$out"
missing=0
for step in "${steps[@]}"; do
  if [ ! -s "$raw/demo-$step.png" ]; then
    echo "no picture: $step" >&2
    missing=1
    continue
  fi
  convert "$raw/demo-$step.png" -strip -colors 256 "PNG8:$out/demo-$step.png"
  echo "$out/demo-$step.png"
done
exit "$missing"
