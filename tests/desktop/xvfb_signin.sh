#!/usr/bin/env bash
# The desktop program in a real window under Xvfb, against the local airline site:
# it signs in with the stored key, loads today's flights, and the screenshot taken
# then is not blank. Also prints the start-up time, idle CPU and resident memory.
#
#   xvfb_signin.sh PELMORA AIRLINE_SITE SCREENSHOT_FOLDER [THEME]
#
# THEME ("light" or "dark", light when left out) goes into the settings file, and
# the signed-in window must then be bright or dark on the whole; its screenshots
# carry the theme in their names when it is dark.
# Exits 77 (skipped) when Xvfb, the screenshot tools or the site program are missing.
set -uo pipefail
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/window_driving.sh"

pelmora=$1
site=$2
shots=$3
theme=${4:-light}
suffix=
[ "$theme" = dark ] && suffix=-dark
skip=77

for tool in Xvfb xdpyinfo xwd convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done
[ -x "$site" ] || { echo "SKIP: no airline site program at $site"; exit $skip; }

work=$(mktemp -d)
trap end_test EXIT
fail() { echo "FAIL: $*"; exit 1; }
now_ms() { date +%s%3N; }

# Without a display the window cannot open: a clear error and a failure status.
if env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$work/state" "$pelmora" 2>"$work/nodisplay.err"; then
  fail "pelmora ran without a display"
fi
grep -q '^Error: ' "$work/nodisplay.err" || fail "no error text without a display: $(cat "$work/nodisplay.err")"

start_xvfb "$work" || fail "Xvfb did not start"

"$site" --port 0 >"$work/site.out" 2>&1 &
pids+=($!)
url=
site_started() {
  url=$(sed -n 's|^Airline site listening on \(http://[^ ]*\) (API key \(.*\))$|\1|p' "$work/site.out")
  [ -n "$url" ]
}
wait_for site_started || fail "the airline site did not start: $(cat "$work/site.out")"
key=$(sed -n 's|^Airline site listening on .* (API key \(.*\))$|\1|p' "$work/site.out")

# A key without the "dpapi:" prefix is read as the plain key.
mkdir -p "$work/config/Pelmora"
settings="$work/config/Pelmora/settings.json"
printf '{\n  "SiteUrl": "%s",\n  "ApiKey": "%s",\n  "Theme": "%s"\n}' "$url" "$key" "$theme" >"$settings"

started=$(now_ms)
# No session bus: the key's protection fails at once instead of waiting for a keyring.
env -u APPDATA XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" HOME="$work" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$pelmora" >"$work/pelmora.out" 2>&1 &
pelmora_pid=$!
pids+=("$pelmora_pid")

# As fast as screenshots go, as it is a figure too.
drawn() { shot "$work/first.png" && ! blank "$work/first.png"; }
until drawn; do
  ((SECONDS < test_deadline)) || fail "the window stayed blank"
  kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora ended: $(cat "$work/pelmora.out")"
done
first_frame=$(($(now_ms) - started))

# A successful sign-in saves the settings with "From" set to the pilot's airport.
wait_for grep -q '"Departure": "EGLL"' "$settings" || fail "pelmora did not sign in: $(cat "$settings")"

# Then today's flights and the fleet arrive (the site has answered for both), and
# the window has drawn them once the picture stops changing.
answered() {
  python3 - "${url}admin/requests" <<'PY'
import json, sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=5) as answer:
    done = {r["target"].split("?")[0] for r in json.load(answer) if r["status"] == 200}
sys.exit(0 if {"/api/v1/assignments", "/api/v1/fleet"} <= done else 1)
PY
}
wait_for answered || fail "the window never asked for today's flights and the fleet"
settled || fail "the window never stopped drawing"
cp "$work/settle.png" "$work/now.png"

mkdir -p "$shots"
signed_in_shot="$shots/pelmora-signed-in$suffix.png"
cp "$work/first.png" "$shots/pelmora-first-frame$suffix.png"
cp "$work/now.png" "$signed_in_shot"
blank "$signed_in_shot" && fail "the signed-in screenshot is blank"
colours=$(convert "$signed_in_shot" -format '%k' info:)
[ "$colours" -gt 16 ] || fail "the signed-in screenshot has only $colours colours"
# The window fills the screen's top left; its mean brightness tells the theme.
brightness=$(convert "$signed_in_shot" -crop 760x600+0+0 -colorspace Gray -format '%[fx:mean]' info:)
if [ "$theme" = dark ]; then
  awk -v b="$brightness" 'BEGIN { exit !(b < 0.35) }' || fail "the dark window is bright (mean $brightness)"
else
  awk -v b="$brightness" 'BEGIN { exit !(b > 0.65) }' || fail "the light window is dark (mean $brightness)"
fi

# Idle: nothing moves, so the process should use no CPU at all.
ticks() { awk '{ print $14 + $15 }' "/proc/$pelmora_pid/stat"; }
hz=$(getconf CLK_TCK)
idle_seconds=5
before=$(ticks)
sleep "$idle_seconds"
after=$(ticks)
idle_cpu=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pelmora_pid/status")

{
  echo "start to first frame: ${first_frame} ms"
  echo "idle CPU over ${idle_seconds} s: ${idle_cpu} % of one core"
  echo "resident memory: $((rss_kb / 1024)) MB"
} | tee "$shots/figures$suffix.txt"
echo "screenshots in $shots"
echo "PASS"
