#!/usr/bin/env bash
# pelmora-msfs-bridge.exe under Wine, as inside the simulator's Proton prefix: it
# loads the stand-in SimConnect.dll and the native pelmora-cli --sim msfs-bridge
# hears it on 127.0.0.1; when the bridge ends, the console program says it lost it.
# Usage: bridge_wine.sh NATIVE_BIN WINE_RUNNER BRIDGE_EXE FAKE_SIMCONNECT_DLL
set -euo pipefail
source "$(dirname "$0")/../../scripts/standins.sh"
native_bin=$1
runner=$2
bridge=$3
fake_dll=$4

for program in pelmora-airline-site pelmora-cli; do
  if [ ! -x "$native_bin/$program" ]; then
    echo "$native_bin/$program is missing: build the Linux tree first (make build)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $1" >&2
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
  done
  exit 1
}

# Waits up to $2 tenths of a second for a line matching $3 in file $1 (CR LF too).
wait_for() {
  local file=$1 tenths=$2 pattern=$3
  for _ in $(seq "$tenths"); do
    tr -d '\r' <"$file" 2>/dev/null | grep -q "$pattern" && return 0
    sleep 0.1
  done
  return 1
}

start_standin site "$native_bin/pelmora-airline-site" --port 0 || fail "the airline site did not start"
site_url=$(site_url_of site)
# a port of its own per run, so parallel runs don't hear each other's bridge
port=$((40000 + $$ % 20000))

XDG_STATE_HOME="$work/state" "$native_bin/pelmora-cli" --site "$site_url" --key demo-key --dep egll --arr egll \
  --aircraft C172 --pax 1 --sim msfs-bridge --bridge-port "$port" >"$work/cli.out" 2>"$work/cli.err" &
pids+=($!)
wait_for "$work/cli.out" 300 "Waiting for the MSFS bridge on port $port" || fail "pelmora-cli never listened"

# The SDK folder of the stand-in, as a Windows path through Wine's Z: drive.
sdk=$(cd "$(dirname "$fake_dll")/../.." && pwd)
MSFS_SDK="Z:${sdk//\//\\}" "$runner" "$bridge" --port "$port" --keep-stdin >"$work/bridge.out" 2>"$work/bridge.err" &
bridge_pid=$!
pids+=("$bridge_pid")
wait_for "$work/bridge.out" 600 "^Waiting for MSFS…$" || fail "the bridge never loaded SimConnect.dll"
wait_for "$work/bridge.out" 10 "^Sending to 127.0.0.1:$port\.$" || fail "the bridge did not say where it sends"
wait_for "$work/cli.out" 100 '^\[sim\] Connected to the MSFS bridge\.$' || fail "pelmora-cli never heard the bridge"
wait_for "$work/cli.out" 100 '^\[sim\] Looking for MSFS…$' || fail "the bridge's status did not come through"
echo "pelmora-msfs-bridge.exe under Wine is heard by the native pelmora-cli"

kill -INT "$bridge_pid"
wait_for "$work/cli.out" 100 '^\[sim\] Lost the MSFS bridge, waiting…$' || fail "the lost bridge was not noticed"
echo "the bridge ended: pelmora-cli says it lost it"
