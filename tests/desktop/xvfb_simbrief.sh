#!/usr/bin/env bash
# A flight planned on SimBrief, flown from the desktop window under Xvfb: the local
# airline site (pilot at EGLL), the X-Plane stand-in flying the quick hop to Northolt
# and the SimBrief stand-in run on 127.0.0.1. The settings hold the site, the key,
# the simulator and the SimBrief user; the window signs in by itself, "Load from
# SimBrief" fills the flight from the OFP and picks today's flight 109 it is for,
# Ctrl+Enter starts it, and the stand-in flies it to the automatic filing. The Now
# box sets the fuel at arrival against the plan in the air, the result card and
# the logbook's "Plan" view hold the flight against the OFP, and the site got the
# plan's fields with the assignment, nothing else of the OFP.
#
# The test waits for what it looks at: the stand-in holds its flight at the stand
# and in the cruise until the window has been checked there (tests/support/holds.sh),
# and every wait shares the test's one limit (tests/support/window_driving.sh).
#
#   xvfb_simbrief.sh PELMORA AIRLINE_SITE XPLANE_STANDIN SIMBRIEF_STANDIN SCREENSHOT_FOLDER
#
# Screenshots of every step are kept in SCREENSHOT_FOLDER/pelmora-simbrief-*.png.
# Exits 77 (skipped) only when a tool is missing.
set -uo pipefail
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/window_driving.sh"
source "$(dirname "$0")/../support/holds.sh"

pelmora=$1
site=$2
xplane=$3
simbrief=$4
shots=$5

need_tools Xvfb xdpyinfo xwd convert xdotool tesseract python3 -- "$pelmora" "$site" "$xplane" "$simbrief"

work=$(mktemp -d)
settings=$work/config/Pelmora/settings.json
trap end_test EXIT
mkdir -p "$shots"
rm -f "$shots"/pelmora-simbrief-*.png

fail() {
  echo "FAIL: $*"
  shot "$shots/pelmora-simbrief-failed.png" 2>/dev/null
  echo "--- pelmora output"; cat "$work/pelmora.out" 2>/dev/null
  echo "--- X-Plane stand-in"; tail -n 20 "$work/xplane.err" 2>/dev/null
  echo "--- SimBrief stand-in"; cat "$work/simbrief.out" 2>/dev/null
  echo "--- settings"; cat "$settings" 2>/dev/null
  echo "--- holds"; hold_status
  exit 1
}
step() {
  shot "$shots/pelmora-simbrief-$1.png"
  echo "${SECONDS} s: $1"
}

# --- the display and the three stand-ins ---
# Room for the whole left column, the "Flight" group and its SimBrief row included.
start_xvfb "$work" 1280x1100 || fail "Xvfb did not start"
use_holds "$work/holds"
"$site" --port 0 >"$work/site.out" 2>&1 &
pids+=($!)
"$xplane" --port 0 --profile quick --hold-at parked,cruise --holds "$holds" >"$work/xplane.out" \
  2>"$work/xplane.err" &
pids+=($!)
"$simbrief" --port 0 >"$work/simbrief.out" 2>&1 &
pids+=($!)
site_url() { sed -n 's|^Airline site listening on \(http://[^ ]*\) (API key .*)$|\1|p' "$work/site.out"; }
xplane_listening() { sed -n 's|^X-Plane stand-in listening on 127.0.0.1:\([0-9]*\)$|\1|p' "$work/xplane.out"; }
fetcher_url() { sed -n 's|^SimBrief stand-in listening on \(http://.*\)$|\1|p' "$work/simbrief.out"; }
says() { [ -n "$("$1")" ]; }
wait_for says site_url || fail "the airline site did not start: $(cat "$work/site.out")"
wait_for says xplane_listening || fail "the X-Plane stand-in did not start: $(cat "$work/xplane.err")"
wait_for says fetcher_url || fail "the SimBrief stand-in did not start: $(cat "$work/simbrief.out")"
url=$(site_url)
xplane_port=$(xplane_listening)
fetcher=$(fetcher_url)
key=$(sed -n 's|^Airline site listening on .* (API key \(.*\))$|\1|p' "$work/site.out")

# What a pilot set up once: the site and key, the simulator, the SimBrief user.
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<EOF
{
  "SiteUrl": "$url",
  "ApiKey": "$key",
  "Simulator": "xplane",
  "XPlaneHost": "127.0.0.1",
  "XPlanePort": $xplane_port,
  "SimBriefUser": "nwv_demo",
  "SimBriefUrl": "$fetcher"
}
EOF

env -u APPDATA XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" HOME="$work" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$pelmora" >>"$work/pelmora.out" 2>&1 &
pelmora_pid=$!
pids+=("$pelmora_pid")

# --- 1: signed in by itself, today's flights loaded ---
wait_for shows "Demo Pilot" || fail "the window did not sign in: $(screen_text)"
wait_for shows "left for" || fail "today's flights did not load: $(screen_text)"
window=$(xdotool search --name '^Pelmora$' | head -n1)
[ -n "$window" ] || fail "no window named Pelmora"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool windowsize --sync "$window" 1200 1060 2>/dev/null
settled || fail "the window never stopped drawing after the resize"
step 01-signed-in

# --- 2: the OFP fills the flight and picks today's flight it is for ---
click_word Load
wait_for shows "From SimBrief OFP 171093551" || fail "no line about the OFP taken: $(screen_text)"
wait_for shows "Flying EGLL to EGWU in G-NWVA" || fail "today's flight 109 was not picked: $(screen_text)"
step 02-loaded

# --- 3: started by Ctrl+Enter; it waits at the stand, then flies to the cruise ---
press ctrl+Return
wait_for shows "Flight #1 started" || fail "the flight did not start: $(screen_text)"
wait_for reached parked || fail "the stand-in's flight never reached the end of its wait at the stand"
step 03-tracking
release parked
wait_for reached cruise || fail "the stand-in never reached the cruise: $(tail -n 5 "$work/xplane.err")"
# Held in the cruise, the trip line sets the fuel at arrival against the plan.
wait_for shows "Planned landing fuel" || fail "no planned landing fuel in the Now box: $(screen_text)"
step 04-now-against-the-plan
click_word Map
settled || fail "the window never stopped drawing after the Map was picked"
step 05-map

# --- 4: parked, filed, held against the plan ---
release cruise
wait_for shows "APPROVED" || fail "the flight was not filed: $(screen_text)"
step 06-filed
wait_for shows "Difference" || fail "the card holds no table against the plan: $(screen_text)"
shows "Landing fuel" || fail "the card's table has no landing fuel: $(screen_text)"

press ctrl+l
wait_for shows "Back to tracking" || fail "the logbook did not open: $(screen_text)"
click_word Plan
wait_for shows "Planned against flown" || fail "the logbook has no Plan view: $(screen_text)"
step 07-logbook-plan

# --- 5: the site got the plan's fields, with today's flight, and nothing else ---
python3 - "${url}admin/requests" <<'PY' || fail "the site's start of the flight was not the OFP's plan"
import json, sys, urllib.request
requests = json.load(urllib.request.urlopen(sys.argv[1], timeout=5))
starts = [json.loads(r["body"]) for r in requests if r["method"] == "POST" and r["target"].endswith("/flights")]
assert len(starts) == 1, starts
start = starts[0]
expected = {"aircraft", "arr", "assignment_id", "cargo_kg", "dep", "fleet_id", "flight_number", "pax",
            "planned_minutes", "sim", "traffic_type"}
assert set(start) == expected, start
assert start["assignment_id"] == 109 and start["flight_number"] == "NWV109", start
assert start["planned_minutes"] == 14 and start["dep"] == "EGLL" and start["arr"] == "EGWU", start
PY
grep -q '"SimBriefUser": "nwv_demo"' "$settings" || fail "the SimBrief user was not kept"
echo "PASS"
