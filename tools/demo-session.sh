# shellcheck shell=bash
# The demo's moving parts for the scripts that run the demo client (tools/setup.sh run,
# tools/guide-shots.sh); sourced, not run. Every process started here is ended by its pid.
#   demo_start_sim BUILD WORK [SIM ARGS...]  the demo market on free ports: sets demo_sim_pid and
#                                            demo_ports (two trade ports, then the market port)
#   demo_point_at_simulator ROOT FOLDER      FOLDER/Network.xml: the installation's, on those ports
#   demo_start_display WORK [WxH]            Xvfb (default 1600x1000, 24-bit) and openbox: sets
#                                            DISPLAY, demo_xvfb_pid and demo_wm_pid
#   demo_stop                                ends what was started, the window manager before the
#                                            server, the simulator last

demo_sim_pid="" demo_xvfb_pid="" demo_wm_pid=""

demo_start_sim() {
  local build=$1 work=$2
  shift 2
  "$build/tools/sim/tradeshell-sim" --demo --trade 0 --trade 0 --market 0 "$@" >"$work/ports" 2>"$work/sim.log" &
  demo_sim_pid=$!
  for _ in $(seq 100); do
    [ "$(grep -c '"port"' "$work/ports" 2>/dev/null)" = 3 ] && break
    kill -0 "$demo_sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  mapfile -t demo_ports < <(grep -o '"port":[0-9]*' "$work/ports" | cut -d: -f2)
  if [ "${#demo_ports[@]}" != 3 ]; then
    echo "the demo simulator did not start:" >&2
    cat "$work/sim.log" >&2
    return 1
  fi
}

# Network.xml names the simulator's default ports; the copy gets the ones the simulator took.
demo_point_at_simulator() {
  sed -e "s/17001/${demo_ports[0]}/g" -e "s/17002/${demo_ports[1]}/g" -e "s/17101/${demo_ports[2]}/g" \
    "$1/demo/install/Network.xml" >"$2/Network.xml"
}

demo_start_display() {
  local work=$1 size=${2:-1600x1000}
  # Xvfb picks a free display and writes its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  demo_xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$demo_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "the virtual X server did not start:" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  openbox >/dev/null 2>&1 &
  demo_wm_pid=$!
  # A window mapped before the window manager manages windows may stay unexposed: wait until
  # openbox has published its work area and its client list, late in its start.
  local props
  for _ in $(seq 100); do
    props=$(xprop -root _NET_WORKAREA _NET_CLIENT_LIST 2>/dev/null || true)
    case "$props" in *"_NET_WORKAREA(CARDINAL)"*"_NET_CLIENT_LIST(WINDOW)"*) return 0 ;; esac
    sleep 0.1
  done
  echo "openbox did not come up on $DISPLAY" >&2
  return 1
}

demo_stop() {
  local pid
  for pid in $demo_wm_pid $demo_xvfb_pid $demo_sim_pid; do kill "$pid" 2>/dev/null || true; done
  demo_sim_pid="" demo_xvfb_pid="" demo_wm_pid=""
}
