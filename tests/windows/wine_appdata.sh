#!/usr/bin/env bash
# Prints the Linux path of %APPDATA% in the Wine prefix PELMORA_WINEPREFIX (made
# on first use).
#
#   wine_appdata.sh WINE_RUNNER
set -uo pipefail
runner=$1
appdata=$(PELMORA_WINE_DISPLAY= bash "$runner" cmd /c echo %APPDATA% | tr -d '\r')
appdata=$(WINEPREFIX=$PELMORA_WINEPREFIX winepath -u "$appdata" 2>/dev/null)
[ -d "$appdata" ] || { echo "no %APPDATA% folder in the Wine prefix ($appdata)" >&2; exit 1; }
echo "$appdata"
