#!/usr/bin/env bash
# pelmora.exe on a 150 % monitor (144 dpi) under Wine on Xvfb: the window opens at
# one and a half times its size, with its text drawn at that size rather than
# stretched. The screenshot is kept as SCREENSHOT_FOLDER/pelmora-150-percent.png.
#
#   desktop_dpi_wine.sh WINE_RUNNER PELMORA_EXE SCREENSHOT_FOLDER WINE_PREFIX
set -uo pipefail
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/window_driving.sh"
runner=$1
exe=$2
shots=$3
prefix=$4
skip=77

for tool in Xvfb xdpyinfo xwd convert xdotool tesseract; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done

work=$(mktemp -d)
export PELMORA_WINEPREFIX=$prefix PELMORA_WINE_DISPLAY=1
in_prefix() { PELMORA_WINE_DISPLAY= bash "$runner" "$@" >/dev/null 2>&1; }
stop_wine() { WINEPREFIX=$prefix wineserver -k 2>/dev/null; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  stop_wine
  in_prefix reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

stop_wine
appdata=$(bash "$(dirname "$0")/wine_appdata.sh" "$runner") || fail "no %APPDATA%"
rm -rf "$appdata/Pelmora"  # as on a new machine
in_prefix reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f ||
  fail "could not set 144 dpi in the Wine prefix"
stop_wine

start_xvfb "$work" 1600x1300 || fail "Xvfb did not start"
bash "$runner" "$exe" >"$work/pelmora.out" 2>&1 &
pelmora_pid=$!
pids+=("$pelmora_pid")
window=
window_found() {
  window=$(xdotool search --name '^Pelmora$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for window_found || fail "no window named Pelmora"
# The window has drawn its first frames once they stop changing.
wait_for shows "Start tracking" || fail "the window never showed its form"
settled || fail "the window never stopped drawing"

width=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { split($2, g, "x"); print g[1] }')
[ "$width" -ge 1400 ] || fail "the window is $width pixels wide at 150 %, wanted 1410"

mkdir -p "$shots"
xwd -root -silent | convert xwd:- "png:$shots/pelmora-150-percent.png"
# Text at 1.5 times its size reads at the screen's own size; stretched or tiny
# text would not.
convert "$shots/pelmora-150-percent.png" -colorspace Gray "$work/ocr.png"
tesseract "$work/ocr.png" - --psm 11 tsv 2>/dev/null >"$work/ocr.tsv"
awk -F'\t' '$1 == 5 && $12 != "" { printf "%s ", $12 }' "$work/ocr.tsv" >"$work/text"
for words in "Airline website" "Today's flights" "Start tracking"; do
  grep -q "$words" "$work/text" || fail "\"$words\" is not readable at 150 %: $(cat "$work/text")"
done
# "Airline" (bold, 15 points) reads 10 pixels tall at 100 %, 15 at 150 %.
height=$(awk -F'\t' '$1 == 5 && $12 == "Airline" { print $10; exit }' "$work/ocr.tsv")
[ "${height:-0}" -ge 14 ] || fail "\"Airline\" is ${height:-no} pixels tall at 150 %, wanted about 15"
echo "window width at 150 %: $width pixels; \"Airline\" $height pixels tall"
echo "PASS"
