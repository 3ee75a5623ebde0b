#!/usr/bin/env bash
# A wrong X-Plane port mended from the desktop window while the flight waits for it,
# under Xvfb: the pilot is signed in with a stored key, and the settings point at a
# port on 127.0.0.1 where a silent socket takes the subscriptions and answers none.
# The pilot picks the EGLL → EGWU flight and starts it; the site opens the flight and
# the status strip says it looks for X-Plane at that address. Without cancelling, the
# pilot first types an X-Plane PC that can't be found: the strip says so and the
# flight stays open. The host put back, the pilot clicks the Port field, selects all,
# types the stand-in's port and leaves the field with Tab: the link starts again, the
# window shows "Connected to X-Plane", and the track goes to the flight the site
# opened first: one start, no cancel. Then the window is closed (Yes to the
# question), ending with a success status.
#
#   xvfb_mend.sh PELMORA AIRLINE_SITE XPLANE_STANDIN SCREENSHOT_FOLDER
#
# Screenshots of the waiting, the PC not found and the mended window are kept in
# SCREENSHOT_FOLDER/pelmora-mend-*.png. Exits 77 (skipped) only when a tool is missing.
set -uo pipefail
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/window_driving.sh"
source "$(dirname "$0")/../support/holds.sh"

pelmora=$1
site=$2
standin=$3
shots=$4

need_tools Xvfb xdpyinfo xwd convert xdotool tesseract python3 -- "$pelmora" "$site" "$standin"

work=$(mktemp -d)
settings=$work/config/Pelmora/settings.json
trap end_test EXIT
mkdir -p "$shots"
rm -f "$shots"/pelmora-mend-*.png

fail() {
  echo "FAIL: $*"
  shot "$shots/pelmora-mend-failed.png" 2>/dev/null
  echo "--- pelmora output"; cat "$work/pelmora.out" 2>/dev/null
  echo "--- stand-in output"; tail -n 20 "$work/standin.err" 2>/dev/null
  echo "--- site requests"; site_requests 2>/dev/null
  echo "--- settings"; cat "$settings" 2>/dev/null
  exit 1
}
step() {
  shot "$shots/pelmora-mend-$1.png"
  echo "${SECONDS} s: $1"
}
# The API requests the site received, one "METHOD target status" a line.
site_requests() {
  python3 - "${url}admin/requests" <<'EOF'
import json, sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=5) as answer:
    for request in json.load(answer):
        print(request["method"], request["target"], request["status"])
EOF
}
requests_like() { site_requests | grep -c -- "$1"; }

# --- the display, the site, the stand-in and a port where nothing answers ---
start_xvfb "$work" || fail "Xvfb did not start"
"$site" --port 0 >"$work/site.out" 2>&1 &
pids+=($!)
# Once found, the flight stays in the air until the test is over: what the site
# hears is the flight's track, never its filing.
use_holds "$work/holds"
"$standin" --port 0 --profile quick --hold-at cruise --holds "$holds" >"$work/standin.out" 2>"$work/standin.err" &
pids+=($!)
# Held for the whole test, so no one else can take the port and answer; it notes
# each datagram the program sends there.
python3 -u - >"$work/silent.out" <<'EOF' &
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
print("silent on", s.getsockname()[1])
while True:
    s.recv(2048)
    print("heard")
EOF
pids+=($!)
url='' xplane_port='' wrong_port=''
started_up() {
  url=$(sed -n 's|^Airline site listening on \(http://[^ ]*\) (API key .*)$|\1|p' "$work/site.out")
  xplane_port=$(sed -n 's|^X-Plane stand-in listening on 127.0.0.1:\([0-9]*\)$|\1|p' "$work/standin.out")
  wrong_port=$(sed -n 's|^silent on \([0-9]*\)$|\1|p' "$work/silent.out")
  [ -n "$url" ] && [ -n "$xplane_port" ] && [ -n "$wrong_port" ]
}
wait_for started_up || fail "the stand-ins did not start: $(cat "$work/site.out" "$work/standin.err" "$work/silent.out")"
key=$(sed -n 's|^Airline site listening on .* (API key \(.*\))$|\1|p' "$work/site.out")

# The key is stored plain (no keyring runs here); the port is the wrong one.
mkdir -p "$(dirname "$settings")"
printf '{\n  "SiteUrl": "%s",\n  "ApiKey": "%s",\n  "Simulator": "xplane",\n  "XPlaneHost": "127.0.0.1",\n  "XPlanePort": %s\n}\n' \
  "$url" "$key" "$wrong_port" >"$settings"

env -u APPDATA XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" HOME="$work" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$pelmora" >"$work/pelmora.out" 2>&1 &
pelmora_pid=$!
pids+=("$pelmora_pid")
wait_for shows "Demo Pilot" || fail "the stored key did not sign in: $(screen_text)"
window=$(xdotool search --name '^Pelmora$' | head -n1)
[ -n "$window" ] || fail "no window named Pelmora"
xdotool windowfocus --sync "$window" 2>/dev/null

# --- the flight to RAF Northolt, started against the wrong port ---
wait_for shows "left for" || fail "today's flights did not load: $(screen_text)"
click_word Search 120
type_text "egwu"
wait_for shows "EGWU" || fail "the search found no flight to EGWU: $(screen_text)"
click_word EGWU
wait_for shows "Flying EGLL to EGWU" || fail "the flight was not picked: $(screen_text)"
# Ctrl+Enter starts.
started() { [ "$(requests_like '^POST /api/v1/flights ')" -ge 1 ]; }
press ctrl+Return
wait_for started || fail "the flight did not start: $(screen_text)"
wait_for shows "Flight #1 started" || fail "the window does not show the started flight: $(screen_text)"
wait_for shows "X-Plane at 127.0.0.1:$wrong_port" ||
  fail "the window does not say where it looks for X-Plane: $(screen_text)"
step 01-waiting
grep -q heard "$work/silent.out" || fail "nothing was sent to the wrong port"
[ "$(requests_like '^POST /api/v1/flights ')" = 1 ] || fail "the site did not open one flight: $(site_requests)"

# The X-Plane PC row: its host field left of "Port", its port field right of it.
read -r port_x port_y < <(topmost_word Port)
host_field=($((port_x - 100)) "$port_y")
port_field=($((port_x + 50)) "$port_y")
# A field is left by Tab after its text is typed over. What was typed is read back
# from the settings file, which leaving a field of the group saves.
type_over() {
  click_at "$1" "$2"
  press ctrl+a
  type_text "$3"
  press Tab
}
saved() { grep -q "\"$1\": $2\(,\|\$\)" "$settings"; }
# SETTING SAVED_AS TEXT X Y
set_field() {
  type_over "$4" "$5" "$3"
  wait_for saved "$1" "$2" || fail "$1 was not saved as $2: $(cat "$settings")"
}

# --- a host that can't be found leaves the flight waiting, saying why ---
# (An IPv6 address, which the X-Plane link doesn't take: found wanting without
# asking a name server.)
set_field XPlaneHost '"::1"' "::1" "${host_field[@]}"
wait_for shows "the flight stays open" || fail "the strip does not say how to go on: $(screen_text)"
step 02-host-not-found
shot_shows "$shots/pelmora-mend-02-host-not-found.png" "find the X-Plane PC" ||
  fail "the window does not say the PC can't be found: $(text_read)"
shot_shows "$shots/pelmora-mend-02-host-not-found.png" "Tracking stopped" &&
  fail "a host that can't be found ended the flight: $(text_read)"
set_field XPlaneHost '"127.0.0.1"' "127.0.0.1" "${host_field[@]}"

# --- the Port field mended, the flight still open ---
set_field XPlanePort "$xplane_port" "$xplane_port" "${port_field[@]}"
wait_for grep -q "Subscribed by" "$work/standin.err" || fail "the stand-in never heard from the program"
wait_for shows "Connected to X-Plane" || fail "the window does not show the connection: $(screen_text)"
wait_for shows "Tracking" || fail "the status strip does not say the flight is tracked: $(screen_text)"
step 03-mended
shot_shows "$shots/pelmora-mend-03-mended.png" "again with the new settings" ||
  fail "the log does not say the link started again: $(text_read)"
shot_shows "$shots/pelmora-mend-03-mended.png" "X-Plane at 127.0.0.1:$xplane_port" ||
  fail "the log does not name the new address: $(text_read)"

# The track goes to the flight opened first, at the first upload (half a minute
# after the start).
positions() { [ "$(requests_like '^POST /api/v1/flights/1/positions 200')" -ge 1 ]; }
wait_for positions || fail "no track reached the site's flight: $(site_requests)"
[ "$(requests_like '^POST /api/v1/flights ')" = 1 ] || fail "the site opened another flight: $(site_requests)"
[ "$(requests_like '/cancel')" = 0 ] || fail "the flight was cancelled: $(site_requests)"

# --- closing while tracking asks; Yes closes, leaving the flight unfinished ---
ask_to_close "$window" || fail "the close message could not be sent"
wait_for shows "still being tracked" || fail "closing while tracking did not ask: $(screen_text)"
click_word Yes
wait_for_ending "$pelmora_pid" || fail "pelmora did not end after Yes"
wait "$pelmora_pid" || fail "pelmora ended with a failure status"
[ "$(requests_like '/cancel')" = 0 ] || fail "closing cancelled the flight: $(site_requests)"

echo "screenshots in $shots/pelmora-mend-*.png"
echo "PASS"
