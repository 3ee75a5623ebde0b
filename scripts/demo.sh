#!/usr/bin/env bash
# The demo flight: the local airline site and the X-Plane stand-in on this machine,
# and pelmora-cli tracking a short hop from Heathrow to Northolt until the report is filed.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
work=$(mktemp -d)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a stand-in and waits for the line that names its port.
start() {
  local name=$1 pattern=$2
  shift 2
  "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q "$pattern" "$work/$name.out"; then return 0; fi
    sleep 0.1
  done
  echo "$name did not start:" >&2
  cat "$work/$name.out" >&2
  return 1
}

start site "listening on" "$bin/pelmora-airline-site" --port 0
start xplane "listening on" "$bin/pelmora-xplane-standin" --port 0 --profile "${PELMORA_DEMO_PROFILE:-demo}"
site_url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/site.out")
xplane_port=$(grep -o '127.0.0.1:[0-9]*' "$work/xplane.out" | cut -d: -f2)

echo "Local airline site at $site_url, X-Plane stand-in on UDP port $xplane_port."
echo "pelmora-cli --site $site_url --key demo-key --dep EGLL --arr EGWU --aircraft \"Airbus A320\" --pax 90 --xplane-port $xplane_port"
echo
"$bin/pelmora-cli" --site "$site_url" --key demo-key --dep EGLL --arr EGWU --aircraft "Airbus A320" \
  --pax 90 --flight NWV109 --xplane-port "$xplane_port"
