#!/usr/bin/env bash
# What the desktop window costs while it tracks: pelmora in a 1280×800 window on a
# private Xvfb (Mesa's software renderer), the local airline site and the X-Plane
# stand-in on 127.0.0.1, the flight started with Ctrl+Enter. Prints the CPU of the
# whole pelmora process (user + system ticks from /proc/PID/stat) as a share of one
# core, and keeps a screenshot of the cruise in BUILD/screenshots/window-cpu-cruise.png:
#
#   window-cpu.sh BUILD cruise   150 s of level flight: the stand-in holds the
#                                flight in the cruise, and the figures are taken
#                                over 150 s from when the window shows the cruise
#   window-cpu.sh BUILD flight   the whole demo flight, from its start to the filing
set -euo pipefail
source "$(dirname "$0")/standins.sh"
source "$(dirname "$0")/../tests/support/xvfb.sh"
source "$(dirname "$0")/../tests/support/holds.sh"
build=${1:-build}
mode=${2:-cruise}
bin="$build/bin"
use_work_folder

start_xvfb "$work" 1280x800
use_holds "$work/holds"
cruise=()
[ "$mode" = cruise ] && cruise=(--hold-at cruise --holds "$holds")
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

# Waits for "$@" to hold, ten minutes at most.
until_true() {
  local deadline=$((SECONDS + 600))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
window=
window_found() {
  window=$(xdotool search --name '^Pelmora$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
until_true window_found || { echo "no window" >&2; exit 1; }
# Signed in, with today's flights: the site has answered both.
asked_for_flights() {
  python3 - "${site_url}admin/requests" <<'PY'
import json, sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=5) as answer:
    done = {r["target"].split("?")[0] for r in json.load(answer) if r["status"] == 200}
sys.exit(0 if {"/api/v1/me", "/api/v1/assignments"} <= done else 1)
PY
}
until_true asked_for_flights || { echo "the window did not sign in" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+Return
until_true grep -q "Subscribed by" "$work/xplane.out" || { echo "the flight did not start" >&2; exit 1; }

hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$pelmora_pid/stat"; }
share() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'; }

if [ "$mode" = cruise ]; then
  until_true reached cruise || { echo "the flight never reached the cruise" >&2; exit 1; }
  # the window has seen the level flight long enough to call it the cruise
  in_cruise() {
    python3 - "$work/state/Pelmora/flights.db" <<'PY' 2>/dev/null
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True, timeout=5)
sys.exit(0 if db.execute("SELECT 1 FROM log_lines WHERE text = 'Phase: cruise'").fetchone() else 1)
PY
  }
  until_true in_cruise || { echo "the window never showed the cruise" >&2; exit 1; }
  before=$(ticks)
  sleep 150
  after=$(ticks)
  release cruise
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
