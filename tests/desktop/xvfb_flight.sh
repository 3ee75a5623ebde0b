#!/usr/bin/env bash
# A whole flight flown from the desktop window under Xvfb, driven by synthetic input:
# the local airline site (pilot at EGKK) and the X-Plane stand-in run on 127.0.0.1;
# the pilot signs in by keyboard alone (the window opens typing in the address
# field; Tab, the key, Enter), the site's answer showing that the typing arrived
# (the settings file holds the address once it did), keeps the key in a file as no keyring
# runs, gives the window a size of its own, searches for the EGLL → EGWU flight,
# picks it, starts with Ctrl+Enter, answers the travel question with Enter, and the
# stand-in flies the quick flight. In the cruise pelmora is killed (SIGKILL, after
# asking to close once and answering No), while the stand-in flies on to the final
# approach; pelmora is started again at that size, signs in with the key from its
# file, offers the unfinished flight once the pilot is signed in, and the pilot
# resumes it from there: the Log shows the lines from before the kill and the
# Profile the stretch it wasn't running. The flight lands, and the site refuses its
# filing until the status strip has been seen counting down to the next try; then
# it is filed by itself. Then: the site holds the one approved report, the window
# shows "APPROVED · {revenue} Cr", "Open flight report" hands the report address to
# xdg-open as one argument, and the settings file holds the last plan and a
# protected key (empty here: no keyring runs).
#
# The test waits for what it looks at: the stand-in holds its flight at the stand,
# in the cruise and on the final approach, and the site its outage, each until the
# test has checked the window there (tests/support/holds.sh); every wait is for
# something it can see, within the one limit of tests/support/window_driving.sh.
#
#   xvfb_flight.sh PELMORA AIRLINE_SITE XPLANE_STANDIN SCREENSHOT_FOLDER
#
# Widgets are found on screen by reading the screenshot with tesseract, so small
# layout changes don't break the test. Screenshots of every step are kept in
# SCREENSHOT_FOLDER/pelmora-flight-*.png, and the start-up time and the idle CPU
# (pointer resting inside the window) in SCREENSHOT_FOLDER/figures-flight.txt.
# Exits 77 (skipped) only when a tool is missing.
#
# The Windows build flies the same journey with pelmora.exe under Wine, set up by
# the environment:
#   PELMORA_LAUNCHER    the Wine runner, put before the program
#   PELMORA_SETTINGS    the settings file inside the Wine prefix; its folder is
#                       emptied first, so the program starts as on a new machine
#   PELMORA_XPLANE_PORT the stand-in's port: X-Plane's own (49000), which the
#                       program finds by itself with nothing set up
#   PELMORA_HOME        %USERPROFILE%, where an export goes
# Under Wine the key must come out protected ("dpapi:…"), and closing goes through
# Alt+F4: asked about while tracking, at once afterwards, with the settings saved.
# There the window is closed in the air (Yes to the question) instead of killed, as
# the launcher's process is not the program's, and the stand-in waits meanwhile.
set -uo pipefail
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/window_driving.sh"
source "$(dirname "$0")/../support/holds.sh"

pelmora=$1
site=$2
standin=$3
shots=$4

need_tools Xvfb xdpyinfo xwd convert xdotool tesseract python3 xmllint -- "$pelmora" "$site" "$standin"

work=$(mktemp -d)
launcher=()
[ -n "${PELMORA_LAUNCHER:-}" ] && launcher=(bash "$PELMORA_LAUNCHER")
windows=${PELMORA_LAUNCHER:+yes}
settings=${PELMORA_SETTINGS:-$work/config/Pelmora/settings.json}
# Where an export goes unless the pilot says otherwise: the user's own folder.
home=${PELMORA_HOME:-$work}
xplane_port_wanted=${PELMORA_XPLANE_PORT:-0}
trap end_test EXIT
mkdir -p "$shots"
rm -f "$shots"/pelmora-flight-*.png

fail() {
  echo "FAIL: $*"
  shot "$shots/pelmora-flight-failed.png" 2>/dev/null
  echo "--- pelmora output"; cat "$work/pelmora.out" 2>/dev/null
  echo "--- stand-in output"; tail -n 20 "$work/standin.err" 2>/dev/null
  echo "--- holds"; hold_status
  echo "--- settings"; cat "$settings" 2>/dev/null
  echo "--- Xvfb"; cat "$work/xvfb.log" 2>/dev/null
  exit 1
}

# --- the display, the site and the stand-in ---
start_xvfb "$work" || fail "Xvfb did not start"

use_holds "$work/holds"
"$site" --port 0 --pilot-at EGKK --holds "$holds" >"$work/site.out" 2>&1 &
pids+=($!)
# The 40 s cruise lands the quick flight near Northolt (a longer one would land it
# too far away to be approved); natively a headwind makes the flight faster through
# the air than the airline allows below 10,000 ft. The flight waits at the stand
# until the window's checks before the take-off are done, in the cruise until the
# window has gone, and on the final approach until the resumed window is checked.
cruise=(--cruise 40)
[ -z "$windows" ] && cruise+=(--headwind 200)
"$standin" --port "$xplane_port_wanted" --profile quick "${cruise[@]}" --hold-at parked,cruise,final \
  --holds "$holds" >"$work/standin.out" 2>"$work/standin.err" &
pids+=($!)
url=
xplane_port=
started_up() {
  url=$(sed -n 's|^Airline site listening on \(http://[^ ]*\) (API key .*)$|\1|p' "$work/site.out")
  xplane_port=$(sed -n 's|^X-Plane stand-in listening on 127.0.0.1:\([0-9]*\)$|\1|p' "$work/standin.out")
  [ -n "$url" ] && [ -n "$xplane_port" ]
}
wait_for started_up || fail "the stand-ins did not start: $(cat "$work/site.out" "$work/standin.err")"
key=$(sed -n 's|^Airline site listening on .* (API key \(.*\))$|\1|p' "$work/site.out")

if [ -n "$windows" ]; then
  rm -rf "$(dirname "$settings")"
else
  # Only the simulator is set up beforehand; the pilot signs in through the window.
  mkdir -p "$(dirname "$settings")"
  printf '{\n  "SiteUrl": "",\n  "Simulator": "xplane",\n  "XPlaneHost": "127.0.0.1",\n  "XPlanePort": %s\n}\n' \
    "$xplane_port" >"$settings"
fi

# A stand-in browser: records its arguments, one per line, after their count.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do echo "\$a"; done; } >"$work/opened"
EOF
chmod +x "$work/bin/xdg-open"

# --- screen helpers ---
# The share of the screen in the light theme's colours of land and sea: the map is
# in view. (The hop to Northolt is all land.)
map_share() {
  convert "$1" -fill white -opaque "rgb(196,218,236)" -opaque "rgb(240,236,226)" \
    -fill black +opaque white -colorspace Gray -format "%[fx:mean]" info:
}
map_shown() { awk -v s="$(map_share "$1")" 'BEGIN { exit !(s > 0.1) }'; }
map_in_view() { shot "$work/map.png" && map_shown "$work/map.png"; }
now_ms() { date +%s%3N; }
step() {
  shot "$shots/pelmora-flight-$1.png"
  echo "${SECONDS} s: $1"
}
http_get() {
  python3 - "$@" <<'EOF'
import sys, urllib.request
request = urllib.request.Request(sys.argv[1], headers={"X-Api-Key": sys.argv[2]} if len(sys.argv) > 2 else {})
try:
    with urllib.request.urlopen(request, timeout=5) as answer:
        sys.stdout.write(answer.read().decode())
except Exception as e:
    sys.exit(1)
EOF
}

# CPU time used by the program so far, in clock ticks (under Wine, by the process
# that runs the Windows program).
ticks() { awk '{ print $14 + $15 }' "/proc/$pelmora_pid/stat"; }

start_pelmora() {
  env -u APPDATA XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" HOME="$work" PATH="$work/bin:$PATH" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "${launcher[@]}" "$pelmora" >>"$work/pelmora.out" 2>&1 &
  pelmora_pid=$!
  pids+=("$pelmora_pid")
}

# --- 1: the window opens, nobody signed in ---
started=$(now_ms)
start_pelmora
# As fast as screenshots go, as it is a figure too.
drawn() { shot "$work/first.png" && ! blank "$work/first.png"; }
until drawn; do
  ((SECONDS < test_deadline)) || fail "the window stayed blank"
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora ended"
done
first_frame=$(($(now_ms) - started))
wait_for shows "Not checked yet" || fail "the window did not show the sign-in line"
window=$(xdotool search --name '^Pelmora$' | head -n1)
[ -n "$window" ] || fail "no window named Pelmora"
xdotool windowfocus --sync "$window" 2>/dev/null
step 01-start

# --- 2: sign in by typing the address and the key, then Test ---
# Whether the site took what was typed: the key field shows only dots, so the
# site's answer is what reads the fields back. A sign-in that worked saves the
# address as typed, which the file shows at once.
signed_in() { grep -q "\"SiteUrl\": \"$url\"" "$settings" 2>/dev/null; }
refused() { shows 'Invalid API key\|reach the site\|valid URL'; }
answered() { signed_in || refused; }
# Wine drops the first key event its keyboard sees in a new prefix, so a key that
# changes nothing goes first.
press End
# By keyboard alone: the window opens typing in the empty address field, Tab goes
# on to the key, and Enter there is "Test".
type_text "$url"
press Tab
type_text "$key"
press Return
wait_for answered || fail "the site's answer never showed: $(screen_text)"
signed_in || fail "the typing did not reach the site whole: $(screen_text)"
wait_for shows "Demo Pilot" || fail "the pilot line did not show the pilot: $(screen_text)"
step 02-signed-in
grep -q "\"SiteUrl\": \"$url\"" "$settings" || fail "a successful sign-in did not save the address"

# --- 3: find the flight to RAF Northolt and pick it ---
wait_for shows "left for" || fail "today's flights did not load"
click_word Search 120
type_text "egwu"
wait_for shows "EGWU" || fail "the search found no flight to EGWU: $(screen_text)"
step 03-search
click_word EGWU
wait_for shows "ticket to EGLL" || fail "the selection line has no ticket to EGLL"
step 04-picked

# Idle, with the pointer resting inside the window: nothing is drawn, so next to no
# CPU is used (Wine wakes the window three times a second while the pointer is in).
idle_seconds=10
hz=$(getconf CLK_TCK)
read -r wx wy < <(xdotool getwindowgeometry "$window" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
xdotool mousemove $((wx + 700)) $((wy + 400))
settled || fail "the window never stopped drawing"
before=$(ticks)
sleep "$idle_seconds"
after=$(ticks)
idle_cpu=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
{
  echo "start to first frame: ${first_frame} ms"
  echo "idle CPU over ${idle_seconds} s, pointer inside: ${idle_cpu} % of one core"
  echo "program size: $(stat -c %s "$pelmora") bytes"
} | tee "$shots/figures-flight.txt"
awk -v c="$idle_cpu" 'BEGIN { exit !(c < 1.0) }' || fail "idle CPU is ${idle_cpu} % of one core"

# Without a keyring the window offers to keep the key in a file of the pilot's
# alone; taken, the restarted window signs in by itself.
if [ -z "$windows" ]; then
  shows "No keyring" || fail "no word that the key isn't kept without a keyring: $(screen_text)"
  click_word_like "^Keep$"
  wait_for test -s "$(dirname "$settings")/api-key" || fail "the key file was not written"
  [ "$(stat -c %a "$(dirname "$settings")/api-key")" = 600 ] || fail "others may read the key file"
  step 04a-key-in-a-file
  # A size of the pilot's own, to be found again after the restart.
  xdotool windowsize --sync "$window" 1000 780 2>/dev/null
  settled || fail "the window never stopped drawing after the resize"
  sized=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
fi

# --- 4: start; the pilot is at EGKK, so the travel question comes first ---
# By keyboard: Ctrl+Enter starts, Enter answers the question with its first
# button, "  Yes  ".
press ctrl+Return
wait_for shows "Buy a ticket to EGLL" || fail "no travel question: $(screen_text)"
step 05-travel-question
press Return

# --- 5: the ticket is bought and the flight starts at once; it waits at the stand ---
wait_for grep -q "Subscribed by" "$work/standin.err" || fail "the tracker never subscribed to X-Plane"
wait_for shows "Flight #1 started" || fail "the log does not show the started flight"
wait_for reached parked || fail "the stand-in's flight never reached the end of its wait at the stand"
step 06-tracking

# The compact view: a small window above the simulator with the phase, the figures
# and the buttons; "Full window" brings the whole window back at its size.
window_width() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { split($2, g, "x"); print g[1] }'; }
full_width=$(window_width)
click_word Compact
wait_for shows "Full window" || fail "no compact view: $(screen_text)"
compact_width=$(window_width)
[ "$compact_width" -lt "$full_width" ] || fail "the compact view is $compact_width wide, the full window $full_width"
step 06b-compact
shows "Cancel flight" || fail "the compact view has no Cancel flight: $(screen_text)"
click_word Full
wait_for shows "Compact view" || fail "the full window did not come back: $(screen_text)"
[ "$(window_width)" -eq "$full_width" ] || fail "the full window came back $(window_width) wide, not $full_width"

# Alt+F4 while tracking asks first; "No" keeps the flight going.
close_window() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  press alt+F4
}
if [ -n "$windows" ]; then
  close_window
  wait_for shows "still being tracked" || fail "Alt+F4 while tracking did not ask: $(screen_text)"
  step 06a-close-asked
  click_word No
  wait_for hides "still being tracked" || fail "the close question did not go away"
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora closed after No"
fi

# --- 6: the stand-in flies to Northolt, and in the cruise the window goes away ---
release parked
wait_for reached cruise || fail "the stand-in never reached the cruise: $(tail -n 5 "$work/standin.err")"
# Held level, the aircraft is in the cruise for the window too once it has seen
# the level flight a while: the Log says so.
if [ -z "$windows" ]; then
  in_journal() {
    python3 - "$work/state/Pelmora/flights.db" "$1" <<'PY' 2>/dev/null
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True, timeout=5)
sys.exit(0 if db.execute("SELECT 1 FROM log_lines WHERE text = ?", (sys.argv[2],)).fetchone() else 1)
PY
  }
  wait_for in_journal "Phase: cruise" || fail "the journal's log never reached the cruise"
fi
wait_for shows "Phase: cruise" || fail "the Log never showed the cruise: $(screen_text)"
step 07-airborne
if [ -n "$windows" ]; then
  close_window
else
  # No window manager runs here: the close button's message is sent by hand.
  ask_to_close "$window" || fail "the close message could not be sent"
fi
wait_for shows "still being tracked" || fail "closing while tracking did not ask: $(screen_text)"
step 07a-close-asked
if [ -n "$windows" ]; then
  click_word Yes
  wait_for_ending "$pelmora_pid" || fail "pelmora did not end after Yes"
  wait "$pelmora_pid" || fail "pelmora ended with a failure status after closing"
  pelmora_pid=
  # The window let the tracker let go of X-Plane before it went: the stand-in's
  # flight waits where it was, still in the air.
  unsubscribed() { grep -q "Subscription cancelled, flight paused" "$work/standin.err"; }
  wait_for unsubscribed || fail "the stand-in was not told that tracking stopped: $(tail -n 5 "$work/standin.err")"
else
  # No keeps the flight going; then the program dies as in a crash, with no word
  # to the simulator, which flies on.
  click_word No
  wait_for hides "still being tracked" || fail "the close question did not go away"
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora closed after No"
  step 07b-line-before-the-kill
  kill -KILL "$pelmora_pid"
  wait "$pelmora_pid" 2>/dev/null
  pelmora_pid=
  killed_at=$SECONDS
  grep -q "Subscription cancelled" "$work/standin.err" &&
    fail "the stand-in heard from a killed program: $(tail -n 5 "$work/standin.err")"
fi
stage=$(grep -v ': holding at \|: released from ' "$work/standin.err" | sed -n 's/^At [0-9.]* s: \([a-z -]*\)\.$/\1/p' | tail -n1)
[ "$stage" = cruise ] || fail "the window went away in the $stage, not in the cruise"
# The flight goes on to the final approach, natively while nobody watches it.
release cruise
# What the screenshots show, read from them afterwards.
shot_read() { shot_shows "$shots/pelmora-flight-$1.png" "$2"; }
shot_read 07-airborne "Phase: climb" || fail "the flight never climbed: $(text_read)"
shot_read 07a-close-asked "still being tracked" || fail "closing while tracking did not ask: $(text_read)"
if [ -z "$windows" ]; then
  # Into the headwind the speed has counted since the climb: the Now box says so while
  # it does, with what to do.
  shot_read 07-airborne "below 10.000 ft" || fail "no speed warning while the speed counts: $(text_read)"
  shot_read 07-airborne "slow down" || fail "the speed warning does not say what to do: $(text_read)"
fi
# The last line the window showed before it was killed, to be found again.
before_kill=
if [ -z "$windows" ]; then
  for phase in cruise climb takeoff; do
    shot_read 07b-line-before-the-kill "Phase: $phase" && { before_kill="Phase: $phase"; break; }
  done
  [ -n "$before_kill" ] || fail "no phase line in the log before the kill: $(text_read)"
fi

# --- 7: started again, the unfinished flight is offered once the pilot is known ---
# From here on the site refuses the filings until the test has seen the status
# strip count down to the next try, on the samples' clock, with the one button
# that helps (step 8).
python3 - "${url}admin/fail" <<'PY' || fail "the site took no filing outage"
import sys, urllib.request
rule = b'{"path": "finish", "until_released": "filing", "error": "The site is down for maintenance."}'
request = urllib.request.Request(sys.argv[1], data=rule, headers={"Content-Type": "application/json"})
urllib.request.urlopen(request, timeout=5).read()
PY
[ -n "$windows" ] || wait_for reached final || fail "the stand-in never reached the final approach"
start_pelmora
window_found() {
  window=$(xdotool search --name '^Pelmora$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for window_found || fail "no window named Pelmora after the restart"
xdotool windowfocus --sync "$window" 2>/dev/null
if [ -z "$windows" ]; then
  # The key came from its file; the window opened at the size the pilot gave it.
  # (It is found while still hidden, before it is put where it was: hence the wait.)
  geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
  at_its_size() { [ "$(geometry)" = "$sized" ]; }
  wait_for at_its_size || fail "the window reopened at $(geometry), not at $sized"
fi
wait_for shows "unfinished flight was found" || fail "no unfinished flight offered: $(screen_text)"
step 07c-unfinished-offer
shows "EGLL to EGWU" || fail "the offer names another flight: $(screen_text)"
click_word Resume
wait_for shows "Resumed after" || fail "the log does not say the flight was resumed: $(screen_text)"
# Under Wine the flight waited in the cruise while nobody listened; it goes on now.
if [ -n "$windows" ]; then
  wait_for reached final || fail "the resumed flight never reached the final approach"
fi
step 07d-resumed
grep -q "Resuming flight #1" <(screen_text) || fail "the log does not name the resumed flight: $(screen_text)"
if [ -z "$windows" ]; then
  echo "resumed $((SECONDS - killed_at)) s after the kill"
  # The log keeps the lines from before the kill.
  shows "$before_kill" || fail "the log lost \"$before_kill\" from before the kill: $(screen_text)"
  grep -q "Aircraft jumped" <(screen_text) && fail "the flight on while Pelmora was down counted as slew: $(screen_text)"
  # The resumed flight is held in the air: its map, the track kept before the kill and the aircraft.
  click_word Map
  wait_for map_in_view || fail "the map does not show (map $(map_share "$work/map.png")): $(screen_text)"
  step 07e-map-cruise
  click_word Profile
  wait_for shows "not running" || fail "the Profile does not mark where Pelmora wasn't running: $(screen_text)"
  step 07e-resumed-profile
  click_word Log
  # Still in the air, the resumed flight warns again while the speed counts, and
  # the trip line joins the warning.
  shot_read 07e-resumed-profile "CRUISE\|DESCENT" || fail "the resumed flight is not in the air: $(text_read)"
  shot_read 07e-resumed-profile "below 10.000 ft" || fail "the resumed flight lost the warning: $(text_read)"
  shot_read 07e-resumed-profile "Time to go" || fail "no trip line in the air: $(text_read)"
fi

# --- 8: the resumed flight lands and parks; the report is filed by itself ---
release final
wait_for reached filing || fail "the resumed flight was never filed: $(screen_text)"
wait_for shows "[Nn]ext try in" || fail "the status strip never counted down to the next filing: $(screen_text)"
step 08-filing-outage
grep -q "File report now" <(screen_text) || fail "the strip does not offer \"File report now\": $(screen_text)"
release filing
# The report page of the flight, as plain words; "In progress" until it is filed.
report_text() {
  http_get "${url}flights/1/report" | sed 's/<[^>]*>/ /g' | tr -s ' \n' ' ' >"$work/report.txt"
}
filed() { report_text && grep -q "Status" "$work/report.txt" && ! grep -q "Status In progress" "$work/report.txt"; }
wait_for filed || fail "the site never received the report: $(cat "$work/report.txt")"
grep -q "Status Approved" "$work/report.txt" || fail "the site did not approve the flight: $(cat "$work/report.txt")"
if [ -z "$windows" ]; then
  grep -q "Fast below 10,000 ft [1-9][0-9]* s" "$work/report.txt" ||
    fail "the report does not count the speed the window warned of: $(cat "$work/report.txt")"
fi
revenue=$(sed -n 's/.* Revenue \([0-9,]*\) Cr .*/\1/p' "$work/report.txt")
[ -n "$revenue" ] || fail "no revenue on the report page"
# "·" may be read as another sign or as nothing
wait_for shows "APPROVED.\{0,4\}$revenue Cr" || fail "the window does not show \"APPROVED · $revenue Cr\": $(screen_text)"
step 08-filed
grep -q "NOT APPROVED" <(screen_text) && fail "the card says NOT APPROVED: $(screen_text)"
me=$(http_get "${url}api/v1/me" "$key") || fail "the pilot could not be read back"
grep -q '"current_icao":"EGWU"' <<<"$me" || fail "the pilot is not at EGWU after the flight: $me"
# The window checks the pilot again after the filing, and the flight's simulator
# status is gone with it.
# The balance after the flight is read from the site; the pilot line may wrap
# before "EGWU", and the result card beside it mixes into what is read.
balance=$(python3 -c 'import json, sys; print("{:,}".format(round(json.load(sys.stdin)["balance_cr"])))' <<<"$me")
wait_for shows "$balance Cr.\{0,4\}at" || fail "the pilot line still shows the pilot before the flight: $(screen_text)"
wait_for shows "Not connected" || fail "the simulator status of the flight stayed: $(screen_text)"

# --- 8b: the touchdown brought the Landing view forward; the profile and the logbook ---
wait_for shows "Bounces" || fail "the Landing view did not come forward after the touchdown: $(screen_text)"
step 08a-landing
click_word Profile
# The charts' own words are small and drawn over grid lines: any one of them will do.
wait_for shows "Altitude\|Ground speed\|Takeoff\|Touchdown\|not running" || fail "the Profile view does not show: $(screen_text)"
step 08b-profile
if [ -z "$windows" ]; then
  shows "not running" || fail "the filed flight's Profile does not mark where Pelmora wasn't running: $(screen_text)"
fi
click_word Logbook
wait_for shows "Back to tracking" || fail "the logbook did not open: $(screen_text)"
shows "EGLL.\{0,3\}EGWU" || fail "the filed flight is not in the logbook: $(screen_text)"
step 08c-logbook
# A flight of the logbook opens with its map.
map_shown "$shots/pelmora-flight-08c-logbook.png" ||
  fail "the logbook's flight did not open with its map (map $(map_share "$shots/pelmora-flight-08c-logbook.png"))"
if [ -z "$windows" ]; then
  wait_for shows "Profile" || fail "the logbook's flight has no Profile tab: $(screen_text)"
  click_word Profile
  wait_for shows "not running" || fail "the logbook's Profile does not mark where Pelmora wasn't running: $(screen_text)"
  step 08c2-logbook-profile
  click_word Landing
  # The journal keeps the one downtime, from the last sample it had to the first
  # one back, which is a point of the track.
  python3 - "$work/state/Pelmora/flights.db" <<'PY' || fail "the journal's downtime: see above"
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
downtimes = db.execute("SELECT from_t, to_t FROM downtimes").fetchall()
points = [json.loads(p)["t"] for (p,) in db.execute("SELECT point FROM points ORDER BY seq")]
print("downtimes", downtimes)
assert len(downtimes) == 1, downtimes
down_from, down_to = downtimes[0]
assert down_to - down_from > 5, downtimes
assert int(down_to) in points, (down_to, points)
PY
fi
click_word_like '^Export'
wait_for shows "Export track" || fail "the export did not ask where to: $(screen_text)"
step 08d-export
press Return
exported="$home/pelmora-flight-1.gpx"
wait_for test -s "$exported" || fail "the track was not exported to $exported: $(screen_text)"
xmllint --noout "$exported" || fail "the exported track is not well-formed XML"
[ "$(grep -c '<trkpt' "$exported")" -gt 10 ] || fail "the exported track has hardly any points: $(head -c 600 "$exported")"
click_word Back
wait_for shows "Compact view" || fail "the tracking view did not come back: $(screen_text)"

# --- 9: "Open flight report" hands the joined address to the browser, as one argument ---
# The restarted window shows the top of its left column; the button is at its foot.
read -r wx wy < <(xdotool getwindowgeometry "$window" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
xdotool mousemove $((wx + 60)) $((wy + 700)) click --repeat 15 --delay 30 5
wait_for shows "Open flight" || fail "no \"Open flight report\" at the foot of the column: $(screen_text)"
click_word Open
wait_for test -s "$work/opened" || fail "xdg-open was not started"
opened=$(cat "$work/opened")
expected=$(printf '1\n%sflights/1/report' "$url")
[ "$opened" = "$expected" ] || fail "xdg-open got \"$opened\", wanted \"$expected\""
step 09-report-opened

# --- 10: the settings hold the last plan and no plain key ---
python3 - "$settings" "$key" "${windows:-no}" <<'EOF' || fail "settings file: $(cat "$settings")"
import json, sys
settings = json.load(open(sys.argv[1]))
plan = settings["LastPlan"]
assert plan["AssignmentId"] == 109, plan
assert (plan["Departure"], plan["Arrival"], plan["Pax"]) == ("EGLL", "EGWU", 90), plan
key = settings["ApiKey"]
# Kept in its own file instead, never here.
assert not settings.get("ApiKeyInFile") or key == "", key
# protected, or empty where no keyring runs; never the key itself
assert key == "" or key.startswith("dpapi:"), key
assert sys.argv[2] not in key
if sys.argv[3] == "yes":  # Windows always has its data protection
    assert key.startswith("dpapi:") and len(key) > len("dpapi:"), key
EOF

# --- 11: Alt+F4 after the flight closes at once, saving the settings on the way ---
if [ -n "$windows" ]; then
  close_window
  wait_for_ending "$pelmora_pid" || fail "pelmora did not end after Alt+F4"
  wait "$pelmora_pid" || fail "pelmora ended with a failure status"
  python3 - "$settings" <<'EOF' || fail "settings file after closing: $(cat "$settings")"
import json, sys
settings = json.load(open(sys.argv[1]))
plan = settings["LastPlan"]
# After the filed flight the form holds the next leg, from where the pilot landed.
assert (plan["Departure"], plan["Arrival"]) == ("EGWU", ""), plan
assert settings["ApiKey"].startswith("dpapi:"), settings["ApiKey"]
EOF
fi

# One flight on the site, journaled in the state folder the program was given and
# closed there as filed.
http_get "${url}flights/2/report" >/dev/null && fail "the site has a second flight"
if [ -z "$windows" ]; then
  [ -s "$work/state/Pelmora/flights.db" ] || fail "no flight journal in $work/state/Pelmora"
  python3 - "$work/state/Pelmora/flights.db" <<'EOF' || fail "the journal does not hold the one filed flight"
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT flight_id, status FROM flights").fetchall()
assert rows == [(1, "filed")], rows
EOF
fi

echo "screenshots in $shots/pelmora-flight-*.png"
echo "PASS"
