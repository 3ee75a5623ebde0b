#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, with no display and no
# debug chatter. The prefix is made once, on first use; parallel first uses wait
# for each other.
set -euo pipefail

prefix=${PELMORA_WINEPREFIX:-${TMPDIR:-/tmp}/pelmora-wine-$(id -u)}
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
{
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
} 9>"$prefix.lock"

exec wine "$@"
