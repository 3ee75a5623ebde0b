#!/usr/bin/env bash
# Starts the native HTTP peer, hands its addresses to a Windows test program run
# under Wine (PELMORA_HTTP_PEER, PELMORA_HTTP_PEER_OTHER, PELMORA_HTTPS_PEER), and
# stops the peer afterwards.
# Usage: with_http_peer.sh PEER_PROGRAM COMMAND...
set -euo pipefail
peer=$1
shift
[ -x "$peer" ] || { echo "the native HTTP peer $peer is missing: build the Linux tree first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'exec 3>&-; kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/input"
"$peer" <"$work/input" >"$work/peer.out" 2>"$work/peer.err" &
peer_pid=$!
exec 3>"$work/input"  # the peer serves while this stays open

# a minute at most, which only a peer that can't start reaches
deadline=$((SECONDS + 60))
until grep -q "listening" "$work/peer.out" 2>/dev/null; do
  kill -0 "$peer_pid" 2>/dev/null && ((SECONDS < deadline)) || { cat "$work/peer.err" >&2; exit 1; }
  sleep 0.1
done
read -r _ _ _ _ first second tls <"$work/peer.out"
export PELMORA_HTTP_PEER=${first%/} PELMORA_HTTP_PEER_OTHER=${second%/} PELMORA_HTTPS_PEER=${tls%/}
"$@"
