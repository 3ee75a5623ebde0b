#!/usr/bin/env bash
# The demo flight: the local airline site and the X-Plane stand-in on this machine,
# and pelmora-cli tracking a short hop from Heathrow to Northolt until the report is filed.
set -euo pipefail
source "$(dirname "$0")/standins.sh"
build=${1:-build}
bin="$build/bin"
use_work_folder

start_standin site "$bin/pelmora-airline-site" --port 0
start_standin xplane "$bin/pelmora-xplane-standin" --port 0 --profile "${PELMORA_DEMO_PROFILE:-demo}"
site_url=$(site_url_of site)
xplane_port=$(standin_port_of xplane)

# The key in a file of the pilot's alone, as a pilot should keep it: --key would show
# it in the list of running programs.
key_file="$work/api-key.txt"
(umask 077 && echo demo-key >"$key_file")

echo "Local airline site at $site_url, X-Plane stand-in on UDP port $xplane_port."
echo "pelmora-cli --site $site_url --key-file $key_file --dep EGLL --arr EGWU --aircraft \"Airbus A320\" --pax 90 --xplane-host 127.0.0.1 --xplane-port $xplane_port"
echo
"$bin/pelmora-cli" --site "$site_url" --key-file "$key_file" --dep EGLL --arr EGWU --aircraft "Airbus A320" \
  --pax 90 --flight NWV109 --xplane-host 127.0.0.1 --xplane-port "$xplane_port"
