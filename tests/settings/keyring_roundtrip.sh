#!/usr/bin/env bash
# Runs settings_keyring_tests against a real Secret Service keyring
# (gnome-keyring in a private D-Bus session), against no keyring at all, or against
# a bus that never answers, always with a temporary HOME so the user's own keyring
# and settings are never touched.
#   keyring_roundtrip.sh <settings_keyring_tests> with-keyring|without-keyring|mute-bus
set -euo pipefail

tests=$1
mode=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"

export HOME=$tmp/home
export XDG_RUNTIME_DIR=$tmp/run
unset APPDATA XDG_CONFIG_HOME XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

case $mode in
  with-keyring)
    # The unlock password must not be empty, or the keyring asks through a prompt window.
    dbus-run-session -- sh -c '
      echo -n pelmora-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
      PELMORA_KEYRING_TEST=with-keyring "$1" --gtest_filter="RealKeyring.*" &&
      PELMORA_KEYRING_TEST=reload "$1" --gtest_filter="RealKeyringLater.*"
    ' sh "$tests"
    ;;
  without-keyring)
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/no-bus" PELMORA_KEYRING_TEST=without-keyring \
      "$tests" --gtest_filter="NoKeyring.*"
    ;;
  mute-bus)
    # Accepts connections and never says a word.
    exec 3< <(python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
print("ready", flush=True)
held = []
while True:
    held.append(s.accept()[0])
' "$tmp/run/mute-bus")
    listener=$!
    trap 'kill $listener 2>/dev/null; rm -rf "$tmp"' EXIT
    read -r _ <&3
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/mute-bus" PELMORA_KEYRING_TEST=mute-bus \
      "$tests" --gtest_filter="MuteBus.*"
    ;;
  *)
    echo "usage: $0 <settings_keyring_tests> with-keyring|without-keyring|mute-bus" >&2
    exit 2
    ;;
esac
