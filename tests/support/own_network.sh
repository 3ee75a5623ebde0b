#!/usr/bin/env bash
# Runs a command in a network namespace of its own: loopback only, with the
# multicast range routed to it, so a test can send X-Plane's beacon to its real
# group and bind X-Plane's real ports without reaching any real network or
# meeting another checkout's tests. Exits 77 (skipped) where the system gives no
# namespace to an unprivileged user.
set -euo pipefail
if ! command -v ip >/dev/null; then
  echo "skipped: ip (iproute2) is not installed"
  exit 77
fi
if ! unshare -rn true 2>/dev/null; then
  echo "skipped: this system gives no network namespace of its own (unshare -rn failed)"
  exit 77
fi
exec unshare -rn bash -c '
  set -e
  ip link set lo up
  ip link set lo multicast on
  ip route add 224.0.0.0/4 dev lo
  exec "$@"' own_network "$@"
