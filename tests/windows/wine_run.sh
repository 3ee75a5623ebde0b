#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, with no display (unless
# PELMORA_WINE_DISPLAY is set: window tests keep theirs) and no debug chatter. The prefix is made once, on first use; parallel first uses wait
# for each other.
set -euo pipefail

prefix=${PELMORA_WINEPREFIX:-${TMPDIR:-/tmp}/pelmora-wine-$(id -u)}
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -n "${PELMORA_WINE_DISPLAY:-}" ] || unset DISPLAY
unset WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
{
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w 9>&-
  fi
} 9>"$prefix.lock"

# The wine server and the system processes it starts for the first program (services,
# devices) live on after that program and keep whatever output it had open, so a
# reader of that output (ctest) would wait for them too. Start them here, with their
# output closed; when they already run this costs one short no-op.
{
  flock 9
  wineserver -p10 </dev/null >/dev/null 2>&1 9>&- || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
} 9>"$prefix.lock"

exec wine "$@"
