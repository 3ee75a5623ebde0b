#!/usr/bin/env bash
# A whole flight flown from the desktop window under Xvfb, driven by synthetic input:
# the local airline site (pilot at EGKK) and the X-Plane stand-in run on 127.0.0.1;
# the pilot signs in by keyboard alone (the window opens typing in the address
# field; Tab, the key, Enter), the site's answer showing that the typing arrived
# (else it is typed again, once, by clicks), keeps the key in a file as no keyring
# runs, gives the window a size of its own, searches for the EGLL → EGWU flight,
# picks it, starts with Ctrl+Enter, answers the travel question with Enter, and the
# stand-in flies the quick flight with a long cruise. In the cruise pelmora is
# killed (SIGKILL, after asking to close once and answering No), while the
# stand-in flies on; pelmora is started again at that size, signs in with the key
# from its file, offers the unfinished flight once the pilot is signed in, and the
# pilot resumes it from there: the Log shows the lines from before the kill and the
# Profile the stretch it wasn't running. The flight runs on to the automatic
# filing. Then: the site holds the one approved
# report, the window shows "APPROVED · {revenue} Cr", "Open flight report" hands the
# report address to xdg-open as one argument, and the settings file holds the last
# plan and a protected key (empty here: no keyring runs).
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
# Under Wine the key must come out protected ("dpapi:…"), and closing goes through
# Alt+F4: asked about while tracking, at once afterwards, with the settings saved.
# There the window is closed in the air (Yes to the question) instead of killed, as
# the launcher's process is not the program's, and the stand-in waits meanwhile.
set -uo pipefail
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/window_driving.sh"

pelmora=$1
site=$2
standin=$3
shots=$4
skip=77

for tool in Xvfb xdpyinfo xwd convert xdotool tesseract python3 xmllint; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done
for program in "$pelmora" "$site" "$standin"; do
  [ -x "$program" ] || { echo "SKIP: no program at $program"; exit $skip; }
done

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
  echo "--- settings"; cat "$settings" 2>/dev/null
  echo "--- Xvfb"; cat "$work/xvfb.log" 2>/dev/null
  exit 1
}

# --- the display, the site and the stand-in ---
start_xvfb "$work" || fail "Xvfb did not start"

"$site" --port 0 --pilot-at EGKK >"$work/site.out" 2>&1 &
pids+=($!)
# Natively the cruise lasts long enough for the restart, sign-in and resume to
# happen in it while the stand-in flies on; a headwind makes the flight faster
# through the air than the airline allows below 10,000 ft.
# Under Wine the window closes in the air and the stand-in waits meanwhile; the
# same 40 s cruise keeps the aircraft up through the steps before the close, which
# a loaded machine has been seen to stretch past the quick flight's own 15 s (a
# longer cruise would land it too far from Northolt to be approved).
cruise=(--cruise 40)
[ -z "$windows" ] && cruise+=(--headwind 200)
"$standin" --port "$xplane_port_wanted" --profile quick "${cruise[@]}" >"$work/standin.out" 2>"$work/standin.err" &
pids+=($!)
url=
xplane_port=
for _ in $(seq 100); do
  url=$(sed -n 's|^Airline site listening on \(http://[^ ]*\) (API key .*)$|\1|p' "$work/site.out")
  xplane_port=$(sed -n 's|^X-Plane stand-in listening on 127.0.0.1:\([0-9]*\)$|\1|p' "$work/standin.out")
  [ -n "$url" ] && [ -n "$xplane_port" ] && break
  sleep 0.1
done
[ -n "$url" ] || fail "the airline site did not start: $(cat "$work/site.out")"
[ -n "$xplane_port" ] || fail "the X-Plane stand-in did not start: $(cat "$work/standin.err")"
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
first_frame=
for _ in $(seq 300); do
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora ended"
  shot "$work/first.png"
  if ! blank "$work/first.png"; then first_frame=$(($(now_ms) - started)); break; fi
  sleep 0.05
done
[ -n "$first_frame" ] || fail "the window stayed blank"
wait_for 60 shows "Not checked yet" || fail "the window did not show the sign-in line"
window=$(xdotool search --name '^Pelmora$' | head -n1)
[ -n "$window" ] || fail "no window named Pelmora"
xdotool windowfocus --sync "$window" 2>/dev/null
step 01-start

# --- 2: sign in by typing the address and the key, then Test ---
# By clicks: each field, select all (a stored address is typed over too), type.
sign_in_by_clicks() {
  click_word address 150
  xdotool key ctrl+a
  type_text "$url"
  click_word key 150
  xdotool key ctrl+a
  type_text "$key"
  click_word Test
}
# Whether the site took what was typed: the key field shows only dots, so the
# site's answer is what reads the fields back. Under load a key can miss its
# field (the click landed before the field was there); then the pilot retypes
# both once, and the second answer counts.
# A sign-in that worked saves the address as typed: the file reads it back at once,
# where the screen takes a reading by tesseract, which a busy machine makes slow.
signed_in() { grep -q "\"SiteUrl\": \"$url\"" "$settings" 2>/dev/null; }
refused() { shows 'Invalid API key\|reach the site\|valid URL'; }
answered() { signed_in || refused; }
# Wine drops the first key event its keyboard sees in a new prefix, so a key that
# changes nothing goes first.
xdotool key End
sleep 0.3
# By keyboard alone: the window opens typing in the empty address field, Tab goes
# on to the key, and Enter there is "Test".
type_text "$url"
xdotool key Tab
sleep 0.3
type_text "$key"
xdotool key Return
wait_for 60 answered || fail "the site's answer never showed: $(screen_text)"
if ! signed_in; then
  step 02-typing-lost
  echo "the first typing did not reach the site whole: $(screen_text | grep -m1 -i -e invalid -e reach -e valid)"
  sign_in_by_clicks
  wait_for 60 signed_in || fail "no sign-in after typing again: $(screen_text)"
fi
wait_for 60 shows "Demo Pilot" || fail "the pilot line did not show the pilot: $(screen_text)"
step 02-signed-in
grep -q "\"SiteUrl\": \"$url\"" "$settings" || fail "a successful sign-in did not save the address"

# --- 3: find the flight to RAF Northolt and pick it ---
wait_for 60 shows "left for" || fail "today's flights did not load"
click_word Search 120
type_text "egwu"
step 03-search
click_word EGWU
wait_for 10 shows "ticket to EGLL" || fail "the selection line has no ticket to EGLL"
step 04-picked

# Idle, with the pointer resting inside the window: nothing is drawn, so next to no
# CPU is used (Wine wakes the window three times a second while the pointer is in).
idle_seconds=10
hz=$(getconf CLK_TCK)
read -r wx wy < <(xdotool getwindowgeometry "$window" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
xdotool mousemove $((wx + 700)) $((wy + 400))
sleep 1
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
  wait_for 10 test -s "$(dirname "$settings")/api-key" || fail "the key file was not written"
  [ "$(stat -c %a "$(dirname "$settings")/api-key")" = 600 ] || fail "others may read the key file"
  step 04a-key-in-a-file
  # A size of the pilot's own, to be found again after the restart.
  xdotool windowsize --sync "$window" 1000 780 2>/dev/null
  sleep 0.5
  sized=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
fi

# --- 4: start; the pilot is at EGKK, so the travel question comes first ---
# By keyboard: Ctrl+Enter starts, Enter answers the question with its first
# button, "  Yes  ".
# A loaded machine has been seen to lose the chord once; a second one is safe,
# as shortcuts do nothing while a dialog is open.
xdotool key ctrl+Return
wait_for 10 shows "Buy a ticket to EGLL" || xdotool key ctrl+Return
wait_for 10 shows "Buy a ticket to EGLL" || fail "no travel question"
step 05-travel-question
xdotool key Return

# --- 5: the ticket is bought and the flight starts at once ---
wait_for 60 grep -q "Subscribed by" "$work/standin.err" || fail "the tracker never subscribed to X-Plane"
wait_for 60 shows "Flight #1 started" || fail "the log does not show the started flight"
step 06-tracking

# The compact view: a small window above the simulator with the phase, the figures
# and the buttons; "Full window" brings the whole window back at its size.
window_width() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { split($2, g, "x"); print g[1] }'; }
full_width=$(window_width)
click_word Compact
wait_for 10 shows "Full window" || fail "no compact view: $(screen_text)"
compact_width=$(window_width)
[ "$compact_width" -lt "$full_width" ] || fail "the compact view is $compact_width wide, the full window $full_width"
step 06b-compact
shows "Cancel flight" || fail "the compact view has no Cancel flight: $(screen_text)"
click_word Full
wait_for 10 shows "Compact view" || fail "the full window did not come back: $(screen_text)"
[ "$(window_width)" -eq "$full_width" ] || fail "the full window came back $(window_width) wide, not $full_width"

# Alt+F4 while tracking asks first; "No" keeps the flight going.
close_window() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key alt+F4
}
if [ -n "$windows" ]; then
  close_window
  wait_for 10 shows "still being tracked" || fail "Alt+F4 while tracking did not ask: $(screen_text)"
  step 06a-close-asked
  click_word No
  wait_for 10 hides "still being tracked" || fail "the close question did not go away"
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora closed after No"
fi

# --- 6: the stand-in flies to Northolt, and in the air the window goes away ---
# The screen is read only after the close.
wait_for 90 grep -q ": cruise\.$" "$work/standin.err" || fail "the stand-in never reached the cruise"
step 07-airborne
if [ -n "$windows" ]; then
  close_window
else
  # No window manager runs here: the close button's message is sent by hand.
  ask_to_close "$window" || fail "the close message could not be sent"
fi
# The question is answered at once and read afterwards from its screenshot.
sleep 0.5
step 07a-close-asked
if [ -n "$windows" ]; then
  click_word Yes
  closed=
  for _ in $(seq 100); do
    kill -0 "$pelmora_pid" 2>/dev/null || { closed=yes; break; }
    sleep 0.1
  done
  [ -n "$closed" ] || fail "pelmora did not end within 10 s of Yes"
  wait "$pelmora_pid" || fail "pelmora ended with a failure status after closing"
  # The window let the tracker let go of X-Plane before it went: the stand-in's
  # flight waits where it was, still in the air.
  for _ in $(seq 50); do
    grep -q "Subscription cancelled, flight paused" "$work/standin.err" && break
    sleep 0.1
  done
  grep -q "Subscription cancelled, flight paused" "$work/standin.err" ||
    fail "the stand-in was not told that tracking stopped: $(tail -n 5 "$work/standin.err")"
else
  # No keeps the flight going; then the program dies as in a crash, with no word
  # to the simulator, which flies on.
  click_word No
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora closed after No"
  step 07b-line-before-the-kill
  kill -KILL "$pelmora_pid"
  wait "$pelmora_pid" 2>/dev/null
  killed_at=$SECONDS
  grep -q "Subscription cancelled" "$work/standin.err" &&
    fail "the stand-in heard from a killed program: $(tail -n 5 "$work/standin.err")"
fi
stage=$(sed -n 's/^At [0-9.]* s: \(.*\)\.$/\1/p' "$work/standin.err" | tail -n1)
# Aimed at the cruise; a machine busy with other tests may take until the descent.
case $stage in
  climb | cruise | descent) echo "stopped in the $stage" ;;
  *) fail "the window went away in the $stage, not in the air" ;;
esac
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
# From here on the site refuses the first seven filings, about a minute and a half
# of refusals after the arrival whenever it comes (a resume on the ground too):
# the status strip counts down to the next try, on the samples' clock, with the
# one button that helps (step 8).
python3 - "${url}admin/fail" <<'PY' || fail "the site took no filing outage"
import sys, urllib.request
rule = b'{"path": "finish", "count": 7, "error": "The site is down for maintenance."}'
request = urllib.request.Request(sys.argv[1], data=rule, headers={"Content-Type": "application/json"})
urllib.request.urlopen(request, timeout=5).read()
PY
start_pelmora
window_found() {
  window=$(xdotool search --name '^Pelmora$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for 60 window_found || fail "no window named Pelmora after the restart"
xdotool windowfocus --sync "$window" 2>/dev/null
if [ -z "$windows" ]; then
  # The key came from its file; the window opened at the size the pilot gave it.
  # (It is found while still hidden, before it is put where it was: hence the wait.)
  geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
  at_its_size() { [ "$(geometry)" = "$sized" ]; }
  wait_for 30 at_its_size || fail "the window reopened at $(geometry), not at $sized"
fi
wait_for 60 shows "unfinished flight was found" || fail "no unfinished flight offered: $(screen_text)"
step 07c-unfinished-offer
wait_for 10 shows "EGLL to EGWU" || fail "the offer names another flight: $(screen_text)"
click_word Resume
# A machine so loaded that the window came back only after the stand-in landed
# resumes on the ground: the Landing view comes forward at once, over the Log.
landed_while_down=
if ! wait_for 10 shows "Resumed after"; then
  if shows "Bounces"; then
    landed_while_down=yes
    click_word Log
  fi
  wait_for 60 shows "Resumed after" || fail "the log does not say the flight was resumed: $(screen_text)"
fi
step 07d-resumed
grep -q "Resuming flight #1" <(screen_text) || fail "the log does not name the resumed flight: $(screen_text)"
if [ -z "$windows" ]; then
  echo "resumed $((SECONDS - killed_at)) s after the kill"
  # The resumed flight is still in the air (no phase line since), so a phase line
  # on the screen is one from before the kill.
  shows "$before_kill" || fail "the log lost \"$before_kill\" from before the kill: $(screen_text)"
  grep -q "Aircraft jumped" <(screen_text) && fail "the flight on while Pelmora was down counted as slew: $(screen_text)"
  # The resumed flight is still in the cruise: its map, the track kept before the kill and the aircraft.
  click_word Map
  wait_for 5 map_in_view || fail "the map does not show (map $(map_share "$work/map.png")): $(screen_text)"
  step 07e-map-cruise
  click_word Profile
  wait_for 10 shows "not running" || fail "the Profile does not mark where Pelmora wasn't running: $(screen_text)"
  step 07e-resumed-profile
  click_word Log
  # Still in the air, the resumed flight warns again while the speed counts, and in
  # the cruise or the descent the trip line joins the warning (a loaded machine may
  # resume so late that the flight is down by now, with nothing of either to see).
  if shot_read 07e-resumed-profile "CLIMB\|CRUISE\|DESCENT"; then
    shot_read 07e-resumed-profile "below 10.000 ft" || fail "the resumed flight lost the warning: $(text_read)"
  fi
  if shot_read 07e-resumed-profile "CRUISE\|DESCENT"; then
    shot_read 07e-resumed-profile "Time to go" || fail "no trip line in the air: $(text_read)"
  fi
fi

# --- 8: the resumed flight lands and parks; the report is filed by itself ---
wait_for 180 shows "[Nn]ext try in" || fail "the status strip never counted down to the next filing: $(screen_text)"
step 08-filing-outage
grep -q "File report now" <(screen_text) || fail "the strip does not offer \"File report now\": $(screen_text)"
# The report page of the flight, as plain words; "In progress" until it is filed.
report_text() {
  http_get "${url}flights/1/report" | sed 's/<[^>]*>/ /g' | tr -s ' \n' ' ' >"$work/report.txt"
}
filed() { report_text && grep -q "Status" "$work/report.txt" && ! grep -q "Status In progress" "$work/report.txt"; }
wait_for 180 filed || fail "the site never received the report: $(cat "$work/report.txt")"
grep -q "Status Approved" "$work/report.txt" || fail "the site did not approve the flight: $(cat "$work/report.txt")"
if [ -z "$windows" ]; then
  grep -q "Fast below 10,000 ft [1-9][0-9]* s" "$work/report.txt" ||
    fail "the report does not count the speed the window warned of: $(cat "$work/report.txt")"
fi
revenue=$(sed -n 's/.* Revenue \([0-9,]*\) Cr .*/\1/p' "$work/report.txt")
[ -n "$revenue" ] || fail "no revenue on the report page"
# "·" may be read as another sign or as nothing
wait_for 60 shows "APPROVED.\{0,4\}$revenue Cr" || fail "the window does not show \"APPROVED · $revenue Cr\": $(screen_text)"
step 08-filed
grep -q "NOT APPROVED" <(screen_text) && fail "the card says NOT APPROVED: $(screen_text)"
me=$(http_get "${url}api/v1/me" "$key") || fail "the pilot could not be read back"
grep -q '"current_icao":"EGWU"' <<<"$me" || fail "the pilot is not at EGWU after the flight: $me"
# The window checks the pilot again after the filing, and the flight's simulator
# status is gone with it.
# The balance after the flight is read from the site; the pilot line may wrap
# before "EGWU", and the result card beside it mixes into what is read.
balance=$(python3 -c 'import json, sys; print("{:,}".format(round(json.load(sys.stdin)["balance_cr"])))' <<<"$me")
wait_for 60 shows "$balance Cr.\{0,4\}at" || fail "the pilot line still shows the pilot before the flight: $(screen_text)"
wait_for 10 shows "Not connected" || fail "the simulator status of the flight stayed: $(screen_text)"

# --- 8b: the touchdown brought the Landing view forward; the profile and the logbook ---
[ -n "$landed_while_down" ] && click_word Landing
wait_for 10 shows "Bounces" || fail "the Landing view did not come forward after the touchdown: $(screen_text)"
step 08a-landing
click_word Profile
# The charts' own words are small and drawn over grid lines: any one of them will do.
wait_for 10 shows "Altitude\|Ground speed\|Takeoff\|Touchdown\|not running" || fail "the Profile view does not show: $(screen_text)"
step 08b-profile
if [ -z "$windows" ]; then
  shows "not running" || fail "the filed flight's Profile does not mark where Pelmora wasn't running: $(screen_text)"
fi
click_word Logbook
wait_for 10 shows "Back to tracking" || fail "the logbook did not open: $(screen_text)"
shows "EGLL.\{0,3\}EGWU" || fail "the filed flight is not in the logbook: $(screen_text)"
step 08c-logbook
# A flight of the logbook opens with its map.
map_shown "$shots/pelmora-flight-08c-logbook.png" ||
  fail "the logbook's flight did not open with its map (map $(map_share "$shots/pelmora-flight-08c-logbook.png"))"
if [ -z "$windows" ]; then
  xdotool mousemove_relative 5 5
  sleep 0.3
  click_word Profile
  wait_for 10 shows "not running" || fail "the logbook's Profile does not mark where Pelmora wasn't running: $(screen_text)"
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
wait_for 10 shows "Export track" || fail "the export did not ask where to: $(screen_text)"
step 08d-export
xdotool key Return
exported="$home/pelmora-flight-1.gpx"
wait_for 10 test -s "$exported" || fail "the track was not exported to $exported: $(screen_text)"
xmllint --noout "$exported" || fail "the exported track is not well-formed XML"
[ "$(grep -c '<trkpt' "$exported")" -gt 10 ] || fail "the exported track has hardly any points: $(head -c 600 "$exported")"
click_word Back
wait_for 10 shows "Compact view" || fail "the tracking view did not come back: $(screen_text)"

# --- 9: "Open flight report" hands the joined address to the browser, as one argument ---
# The restarted window shows the top of its left column; the button is at its foot.
read -r wx wy < <(xdotool getwindowgeometry "$window" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
xdotool mousemove $((wx + 60)) $((wy + 700)) click --repeat 15 --delay 30 5
sleep 0.5
click_word Open
wait_for 10 test -s "$work/opened" || fail "xdg-open was not started"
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
  closed=
  for _ in $(seq 100); do
    kill -0 "$pelmora_pid" 2>/dev/null || { closed=yes; break; }
    sleep 0.1
  done
  [ -n "$closed" ] || fail "pelmora did not end within 10 s of Alt+F4"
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
