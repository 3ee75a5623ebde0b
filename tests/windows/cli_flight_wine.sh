#!/usr/bin/env bash
# Whole flights of the Windows pelmora-cli.exe under Wine. The local airline site
# and the X-Plane stand-in run natively on 127.0.0.1, flying the stand-in's quick
# profile (a circuit that lands back on Heathrow's runway):
#   1. left alone, the console program files an approved report and exits with 0;
#   2. Ctrl+C (SIGINT to the Wine process, which Windows programs see as
#      CTRL_C_EVENT) while taxiing files early: not approved, still exit 0.
# Usage: cli_flight_wine.sh NATIVE_BIN WINE_RUNNER PELMORA_CLI_EXE
set -euo pipefail
native_bin=$1
runner=$2
cli=$3

source "$(dirname "$0")/flight_test_support.sh"
need_native_programs "$native_bin" pelmora-airline-site pelmora-xplane-standin

start_standin site "$native_bin/pelmora-airline-site" --port 0 || fail "the airline site did not start"
site_url=$(site_url_of site)

# One flight: the stand-in flies once per run, so each flight gets its own.
fly() {
  local name=$1
  start_standin "xplane-$name" "$native_bin/pelmora-xplane-standin" --port 0 --profile quick ||
    fail "the X-Plane stand-in did not start"
  local port
  port=$(standin_port_of "xplane-$name")
  "$runner" "$cli" --site "$site_url" --key demo-key --dep egll --arr egll --aircraft C172 --pax 1 \
    --flight NWV109 --xplane-host 127.0.0.1 --xplane-port "$port" >"$work/$name.out" 2>"$work/$name.err" &
  cli_pid=$!
}

fly whole
status=0
wait "$cli_pid" || status=$?
[ "$status" -eq 0 ] || fail "pelmora-cli.exe exited with $status after the whole flight"
has_line "$work/whole.out" '^Signed in as Demo Pilot (Northwind Virtual)\.$' || fail "no sign-in line"
has_line "$work/whole.out" '^\[sim\] Connected to X-Plane\.$' || fail "the X-Plane link never connected"
has_line "$work/whole.out" '^\[[0-9:]*\] Phase: arrived$' || fail "the flight never arrived"
has_line "$work/whole.out" '^Approved: score [0-9]*, earned [0-9,]* Cr, [0-9,.]* nm\.$' || fail "no approved report"
has_line "$work/whole.out" "^Report: ${site_url}flights/[0-9]*/report$" || fail "no report address on the site"
echo "whole flight: pelmora-cli.exe filed an approved report under Wine"
tr -d '\r' <"$work/whole.out" | tail -2

fly early
wait_for "$work/early.out" "Phase: taxi" || fail "the early flight never started taxiing"
kill -INT "$cli_pid"
status=0
wait "$cli_pid" || status=$?
[ "$status" -eq 0 ] || fail "pelmora-cli.exe exited with $status after Ctrl+C"
has_line "$work/early.out" '^Ctrl+C: filing the report now…$' || fail "Ctrl+C was not seen"
has_line "$work/early.out" '^Not approved: score 0, earned 0 Cr, ' || fail "no early report"
echo "Ctrl+C: pelmora-cli.exe filed early under Wine"
