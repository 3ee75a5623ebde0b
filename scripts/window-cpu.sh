#!/usr/bin/env bash
# What the desktop window costs while it tracks: pelmora in a 1280×800 window on a
# private Xvfb (Mesa's software renderer), the local airline site and the X-Plane
# stand-in on 127.0.0.1, the flight started with Ctrl+Enter. Prints the CPU of the
# whole pelmora process (user + system ticks from /proc/PID/stat) as a share of one
# core, and keeps a screenshot of the cruise in BUILD/screenshots/window-cpu-cruise.png:
#
#   window-cpu.sh BUILD cruise   150 s of level flight (the stand-in holds a cruise
#                                of 300 s; the figures are taken from 150 s to 300 s
#                                after the first subscription, well inside it)
#   window-cpu.sh BUILD flight   the whole demo flight, from its start to the filing
set -euo pipefail
source "$(dirname "$0")/standins.sh"
source "$(dirname "$0")/../tests/support/xvfb.sh"
build=${1:-build}
mode=${2:-cruise}
bin="$build/bin"
use_work_folder

start_xvfb "$work" 1280x800
cruise=()
[ "$mode" = cruise ] && cruise=(--cruise 300)
start_standin site "$bin/pelmora-airline-site" --port 0 --pilot-at EGLL
start_standin xplane "$bin/pelmora-xplane-standin" --port 0 --profile demo "${cruise[@]}"
site_url=$(site_url_of site)
xplane_port=$(standin_port_of xplane)

# Signed in, the hop to Northolt in the form, the window at 1280×800.
mkdir -p "$work/config/Pelmora"
cat >"$work/config/Pelmora/settings.json" <<JSON
{
  "SiteUrl": "$site_url",
  "ApiKey": "demo-key",
  "Simulator": "xplane",
  "XPlaneHost": "127.0.0.1",
  "XPlanePort": $xplane_port,
  "LastPlan": {"FlightNumber": "NWV109", "Departure": "EGLL", "Arrival": "EGWU",
               "Aircraft": "Airbus A320", "Cargo": false, "Pax": 90, "CargoKg": 0},
  "Window": {"Full": {"X": 0, "Y": 0, "Width": 1280, "Height": 800}}
}
JSON
env -u APPDATA XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" HOME="$work" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$bin/pelmora" >"$work/pelmora.out" 2>&1 &
pelmora_pid=$!
pids+=("$pelmora_pid")

window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Pelmora$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
sleep 3  # the pilot check and today's flights
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+Return
for _ in $(seq 200); do grep -q "Subscribed by" "$work/xplane.out" && break; sleep 0.1; done
grep -q "Subscribed by" "$work/xplane.out" || { echo "the flight did not start" >&2; exit 1; }
subscribed=$(date +%s)

hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$pelmora_pid/stat"; }
share() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'; }

if [ "$mode" = cruise ]; then
  sleep $((subscribed + 150 - $(date +%s)))
  before=$(ticks)
  sleep 150
  after=$(ticks)
  echo "cruise: $(share $((after - before)) 150) % of one core over 150 s"
  # What the window showed meanwhile, for a person to look at.
  mkdir -p "$build/screenshots"
  xwd -root -silent | convert xwd:- "png:$build/screenshots/window-cpu-cruise.png"
  exit 0
fi

# The flight is over when the site has the filed report.
filed() {
  python3 - "${site_url}flights/1/report" <<'PY'
import sys, urllib.request
try:
    text = urllib.request.urlopen(sys.argv[1], timeout=5).read().decode()
except Exception:
    sys.exit(1)
sys.exit(0 if "Status" in text and "In progress" not in text else 1)
PY
}
before=$(ticks)
started=$(date +%s)
for _ in $(seq 600); do filed && break; sleep 1; done
after=$(ticks)
seconds=$(($(date +%s) - started))
echo "whole flight: $(share $((after - before)) "$seconds") % of one core over $seconds s"
