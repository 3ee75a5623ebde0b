#!/usr/bin/env bash
# The Windows installer under Wine, as a pilot (or a script) uses it silently:
#   1. setup.exe /S installs into %LOCALAPPDATA%\Programs\Pelmora with a Start-menu
#      shortcut and an Apps & features entry, without asking for administrator rights;
#   2. the installed pelmora-cli.exe runs;
#   3. the uninstaller (/S) removes the programs, the shortcut and the entry, and
#      leaves the pilot's settings and flights where they are.
#
#   windows_installer.sh WINE_RUNNER SETUP_EXE VERSION     (in PELMORA_WINEPREFIX)
set -uo pipefail
runner=$1
setup=$2
version=$3
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora'

fail() { echo "FAIL: $*"; exit 1; }
[ -f "$setup" ] || fail "no installer at $setup"
wine_run() { bash "$runner" "$@" </dev/null; }
windows_folder() { wine_run cmd /c echo "%$1%" | tr -d '\r'; }
unix_path() { WINEPREFIX=$PELMORA_WINEPREFIX winepath -u "$1" 2>/dev/null; }

local_win=$(windows_folder LOCALAPPDATA)
appdata=$(unix_path "$(windows_folder APPDATA)")
local_unix=$(unix_path "$local_win")
[ -d "$appdata" ] && [ -d "$local_unix" ] || fail "no %APPDATA% or %LOCALAPPDATA% in the prefix"
install_win="$local_win\\Programs\\Pelmora"
install_dir=$local_unix/Programs/Pelmora
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Pelmora.lnk"

# What an earlier run left would hide an install that did nothing.
rm -rf "$install_dir" "$shortcut"
wine_run reg delete "$key" /f >/dev/null 2>&1

wine_run "$setup" /S || fail "the installer exited with $?"
for file in pelmora.exe pelmora-cli.exe pelmora-msfs-bridge.exe Uninstall.exe README.txt LICENSE.txt licenses/glfw.txt; do
  [ -f "$install_dir/$file" ] || fail "$file was not installed into $install_dir"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"

entry=$(wine_run reg query "$key" | tr -d '\r') || fail "no Apps & features entry"
echo "$entry"
value() { awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' <<<"$entry"; }
[ "$(value DisplayName)" = Pelmora ] || fail "DisplayName is '$(value DisplayName)'"
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(value DisplayVersion)'"
[ "$(value UninstallString)" = "\"$install_win\\Uninstall.exe\"" ] || fail "UninstallString is '$(value UninstallString)'"
[ "$(value QuietUninstallString)" = "\"$install_win\\Uninstall.exe\" /S" ] ||
  fail "QuietUninstallString is '$(value QuietUninstallString)'"
[ "$(value DisplayIcon)" = "$install_win\\pelmora.exe" ] || fail "DisplayIcon is '$(value DisplayIcon)'"
[ -n "$(value Publisher)" ] || fail "no Publisher"
[ "$(value NoModify)" = 0x1 ] && [ "$(value NoRepair)" = 0x1 ] || fail "NoModify/NoRepair are not 1"
size_kb=$(($(value EstimatedSize)))
[ "$size_kb" -gt 1000 ] || fail "EstimatedSize is $size_kb KB"

out=$(wine_run "$install_dir/pelmora-cli.exe" --version | tr -d '\r') || fail "the installed pelmora-cli.exe failed"
[ "$out" = "pelmora-cli $version" ] || fail "pelmora-cli.exe --version printed '$out'"

# The pilot's own files, where the programs keep them.
mkdir -p "$appdata/Pelmora" "$local_unix/Pelmora"
printf '{\n  "SiteUrl": "https://va.example"\n}' >"$appdata/Pelmora/settings.json"
printf 'a journal' >"$local_unix/Pelmora/flights.db"

# An NSIS uninstaller copies itself away and returns at once unless _?= names the
# folder; then it runs in place and leaves only itself behind.
wine_run "$install_dir/Uninstall.exe" /S "_?=$install_win" || fail "the uninstaller exited with $?"
for file in pelmora.exe pelmora-cli.exe pelmora-msfs-bridge.exe README.txt LICENSE.txt licenses; do
  [ ! -e "$install_dir/$file" ] || fail "$file is still installed"
done
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
if wine_run reg query "$key" >/dev/null 2>&1; then fail "the Apps & features entry is still there"; fi
[ "$(cat "$appdata/Pelmora/settings.json" 2>/dev/null)" = "$(printf '{\n  "SiteUrl": "https://va.example"\n}')" ] ||
  fail "the settings went with the programs"
[ "$(cat "$local_unix/Pelmora/flights.db" 2>/dev/null)" = "a journal" ] || fail "the flights went with the programs"
rm -rf "$install_dir"
echo "PASS"
