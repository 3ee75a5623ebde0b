#!/usr/bin/env bash
# pelmora.exe under Wine on Xvfb, through the same journey as the Linux window
# test (tests/desktop/xvfb_flight.sh): sign-in and start by keyboard alone, today's
# flights, the travel question, the stand-in's quick flight to the automatic filing, the report opened
# through the shell (Wine hands it to xdg-open), the key under DPAPI, and closing
# with Alt+F4.
#
#   desktop_flight_wine.sh NATIVE_BIN WINE_RUNNER PELMORA_EXE SCREENSHOT_FOLDER WINE_PREFIX
#
# The test has a Wine prefix of its own: the first window program of a prefix's
# Wine server settles which display the prefix draws on, and the other Windows
# tests run without one.
set -uo pipefail
native_bin=$1
runner=$2
exe=$3
shots=$4
prefix=$5
here=$(dirname "$0")

export PELMORA_WINEPREFIX=$prefix
export PELMORA_WINE_DISPLAY=1
export PELMORA_LAUNCHER=$runner
export PELMORA_XPLANE_PORT=49000

stop_wine() { WINEPREFIX=$prefix wineserver -k 2>/dev/null; }
trap stop_wine EXIT
stop_wine

appdata=$(bash "$here/wine_appdata.sh" "$runner") || { echo "FAIL: no %APPDATA%"; exit 1; }
stop_wine
export PELMORA_SETTINGS="$appdata/Pelmora/settings.json"
# %USERPROFILE%, two folders above %APPDATA% (…\AppData\Roaming).
PELMORA_HOME=$(dirname "$(dirname "$appdata")")
export PELMORA_HOME

# That port is the machine's, not the checkout's: a run of this test in another
# checkout takes its turn instead of finding it taken. The lock is this shell's
# alone (the flight's programs don't inherit it), so it ends with the test.
exec 9>"${TMPDIR:-/tmp}/pelmora-xplane-port-49000.lock"
flock -w 600 9 || { echo "FAIL: another test run held port 49000 for 10 minutes"; exit 1; }
bash "$here/../desktop/xvfb_flight.sh" "$exe" "$native_bin/pelmora-airline-site" \
  "$native_bin/pelmora-xplane-standin" "$shots" 9>&-
