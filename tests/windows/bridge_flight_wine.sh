#!/usr/bin/env bash
# One scripted MSFS flight read two ways at once, against the local airline site:
#   - the Windows pelmora-cli.exe under Wine, through the MSFS link;
#   - the native pelmora-cli --sim msfs-bridge, fed by pelmora-msfs-bridge.exe under
#     Wine, as inside the simulator's Proton prefix.
# Each loads the stand-in SimConnect.dll, which flies the same script from the same
# moment, held at the stand until both programs read it and in the cruise while the
# bridge is stopped and started again (tests/support/holds.sh): the native program
# says it lost it, hears the new run and goes on. Both flights end approved, and
# what they filed is compared: figures, track and landing.
# Usage: bridge_flight_wine.sh NATIVE_BIN WINE_RUNNER BRIDGE_EXE CLI_EXE FAKE_SIMCONNECT_DLL
# An empty WINE_RUNNER runs the given programs natively (the Linux build's).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native_bin=$1
runner=$2
bridge=$3
cli_exe=$4
fake_dll=$5

source "$here/flight_test_support.sh"
source "$here/../support/holds.sh"
need_native_programs "$native_bin" pelmora-airline-site pelmora-cli

# Windows programs run through the runner; "${windows[@]}" PROGRAM keeps $! the program's.
windows=()
[ -z "$runner" ] || windows=("$runner")

start_standin site "$native_bin/pelmora-airline-site" --port 0 || fail "the airline site did not start"
site_url=$(site_url_of site)
# a port of its own per run, so parallel runs don't hear each other's bridge
port=$((40000 + $$ % 20000))

# A first Windows program starts the Wine prefix, which may take a while; the
# flight's clock starts after that.
"${windows[@]}" "$bridge" --help >"$work/warm.out" 2>&1 || fail "the bridge did not start under Wine"

# Folders as Windows sees them (Wine's Z: drive).
windows_path() { if [ -n "$runner" ]; then echo "Z:${1//\//\\}"; else echo "$1"; fi; }
export MSFS_SDK
MSFS_SDK=$(windows_path "$(cd "$(dirname "$fake_dll")/../.." && pwd)")
export PELMORA_FAKE_SIMCONNECT_FLIGHT=quick
export PELMORA_FAKE_SIMCONNECT_START
PELMORA_FAKE_SIMCONNECT_START=$(date +%s)
use_holds "$work/holds"
export PELMORA_FAKE_SIMCONNECT_HOLD_AT=parked,cruise PELMORA_FAKE_SIMCONNECT_HOLDS
PELMORA_FAKE_SIMCONNECT_HOLDS=$(windows_path "$holds")

plan=(--site "$site_url" --key demo-key --dep egll --arr egll --aircraft C172 --pax 1)
XDG_STATE_HOME="$work/state-direct" "${windows[@]}" "$cli_exe" "${plan[@]}" --sim msfs >"$work/direct.out" 2>"$work/direct.err" &
direct_pid=$!
pids+=("$direct_pid")
XDG_STATE_HOME="$work/state" "$native_bin/pelmora-cli" "${plan[@]}" --sim msfs-bridge --bridge-port "$port" \
  >"$work/bridged.out" 2>"$work/bridged.err" &
bridged_pid=$!
pids+=("$bridged_pid")
wait_for "$work/bridged.out" "Waiting for the MSFS bridge on port $port…" || fail "pelmora-cli never listened"

start_bridge() {
  "${windows[@]}" "$bridge" --port "$port" --keep-stdin >"$work/bridge-$1.out" 2>"$work/bridge-$1.err" &
  bridge_pid=$!
  pids+=("$bridge_pid")
}
# Ctrl+C: Wine hands SIGINT to the program as CTRL_C_EVENT. A native program
# started in the background of a script ignores SIGINT, so it is simply ended.
stop_bridge() { if [ -n "$runner" ]; then kill -INT "$bridge_pid"; else kill -TERM "$bridge_pid"; fi; }
start_bridge 1
wait_for "$work/bridge-1.out" "^Sending to 127.0.0.1:$port\.$" || fail "the bridge did not say where it sends"
wait_for "$work/bridged.out" '^\[sim\] Connected to the MSFS bridge\.$' || fail "pelmora-cli never heard the bridge"
wait_for "$work/bridged.out" '^\[sim\] Connected to MSFS\.$' || fail "the bridge never connected to MSFS"
wait_for "$work/direct.out" '^\[sim\] Connected to MSFS\.$' || fail "pelmora-cli.exe never connected to MSFS"
# both see the aircraft parked before it moves, or the flights couldn't be alike
wait_for "$holds/status" "^reached parked$" 2 || fail "the flights never waited at the stand: $(hold_status)"
release parked
echo "both programs read the stand-in's flight: pelmora-cli.exe directly, pelmora-cli through the bridge"

wait_for "$holds/status" "^reached cruise$" 2 || fail "the flights never reached the cruise: $(hold_status)"
wait_for "$work/bridged.out" "Phase: climb" || fail "the flight through the bridge never climbed"
stop_bridge
wait_for "$work/bridged.out" '^\[sim\] Lost the MSFS bridge, waiting…$' || fail "the lost bridge was not noticed"
start_bridge 2
wait_for "$work/bridged.out" '^\[sim\] Connected to the MSFS bridge\.$' 2 || fail "the restarted bridge was not heard"
lines_of "$work/bridged.out" | sed -n '/Lost the MSFS bridge/,$p' | grep -q "Touchdown" &&
  fail "the bridge came back only after the landing"
release cruise
echo "the bridge stopped in the air and started again: lost, then heard again"

# Waits for process $1 (named $2) to end with 0, or fails.
finish() {
  local pid=$1 name=$2
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < test_deadline)); do sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$name did not end after the flight"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$name exited with $status"
}
finish "$direct_pid" "pelmora-cli.exe"
finish "$bridged_pid" "pelmora-cli through the bridge"

approved() { lines_of "$1" | grep '^Approved: score [0-9]*, earned [0-9,]* Cr, [0-9,.]* nm\.$' || true; }
flight_id() { lines_of "$1" | sed -n "s|^Report: ${site_url}flights/\([0-9]*\)/report$|\1|p"; }
[ -n "$(approved "$work/direct.out")" ] || fail "no approved report through the MSFS link"
[ -n "$(approved "$work/bridged.out")" ] || fail "no approved report through the bridge"
[ "$(approved "$work/direct.out")" = "$(approved "$work/bridged.out")" ] ||
  fail "the site scored them apart: $(approved "$work/direct.out") against $(approved "$work/bridged.out")"
echo "both approved: $(approved "$work/bridged.out")"

python3 "$here/compare_filed_flights.py" "$site_url" "$(flight_id "$work/direct.out")" \
  "$(flight_id "$work/bridged.out")" 2>"$work/compare.err" || fail "the two reports differ"
stop_bridge
