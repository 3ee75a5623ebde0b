#!/usr/bin/env bash
# A whole flight of the Windows pelmora-cli.exe under Wine: the local airline site
# and the X-Plane stand-in run natively on 127.0.0.1, the console program tracks a
# short hop from Heathrow to Northolt and must file an approved report (exit 0).
# Usage: cli_flight_wine.sh NATIVE_BIN WINE_RUNNER PELMORA_CLI_EXE
set -euo pipefail
native_bin=$1
runner=$2
cli=$3

if [ ! -x "$native_bin/pelmora-airline-site" ]; then
  echo "$native_bin/pelmora-airline-site is missing: build the Linux tree first (make build)" >&2
  exit 1
fi
# Until the Linux tree has the X-Plane stand-in the flight cannot be flown: skipped (77).
if [ ! -x "$native_bin/pelmora-xplane-standin" ]; then
  echo "SKIPPED: $native_bin/pelmora-xplane-standin is not built (no X-Plane stand-in in this tree)" >&2
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a native stand-in and waits for the line that names its port.
start() {
  local name=$1
  shift
  "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q "listening on" "$work/$name.out"; then return 0; fi
    sleep 0.1
  done
  echo "$name did not start:" >&2
  cat "$work/$name.out" >&2
  return 1
}

start site "$native_bin/pelmora-airline-site" --port 0
start xplane "$native_bin/pelmora-xplane-standin" --port 0 --profile quick
site_url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/site.out")
xplane_port=$(grep -o '127.0.0.1:[0-9]*' "$work/xplane.out" | cut -d: -f2)

status=0
"$runner" "$cli" --site "$site_url" --key demo-key --dep egll --arr EGWU --aircraft "Airbus A320" \
  --pax 90 --flight NWV109 --xplane-port "$xplane_port" >"$work/cli.out" 2>"$work/cli.err" || status=$?
cat "$work/cli.out"
cat "$work/cli.err" >&2

fail() {
  echo "FAILED: $1" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "pelmora-cli.exe exited with $status"
grep -q "^Signed in as Demo Pilot (Northwind Virtual)\.\r\?$" "$work/cli.out" || fail "no sign-in line"
grep -q "^\[sim\] Connected to X-Plane\.\r\?$" "$work/cli.out" || fail "the X-Plane link never connected"
grep -q "^Approved: score [0-9]*, earned [0-9,]* Cr, [0-9,]* nm\.\r\?$" "$work/cli.out" || fail "no approved report"
grep -q "^Report: ${site_url}" "$work/cli.out" || fail "no report address on the site"
echo "pelmora-cli.exe filed an approved report under Wine"
