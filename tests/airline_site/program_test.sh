#!/usr/bin/env bash
# Starts pelmora-airline-site on any port, reads the port from its one line, asks
# for the pilot over plain HTTP, and stops it with SIGTERM.
set -euo pipefail
program=$1
out=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT

"$program" --port 0 --key test-key --pilot-at lfpg >"$out" &
pid=$!
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.1
done
line=$(head -n1 "$out")
[[ $line =~ ^Airline\ site\ listening\ on\ http://127\.0\.0\.1:([0-9]+)/\ \(API\ key\ test-key\)$ ]] ||
  { echo "unexpected first line: $line"; exit 1; }
port=${BASH_REMATCH[1]}

exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: test-key\r\nConnection: close\r\n\r\n' >&3
answer=$(cat <&3)
exec 3<&-
grep -q '"current_icao":"LFPG"' <<<"$answer" || { echo "unexpected answer: $answer"; exit 1; }

kill -TERM "$pid"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "still running after SIGTERM"; exit 1; fi
wait "$pid" || { echo "exit status $?"; exit 1; }

if "$program" --pilot-at NOWHERE >/dev/null 2>&1; then echo "accepted an unknown airport"; exit 1; fi
if "$program" --port 70000 >/dev/null 2>&1; then echo "accepted port 70000"; exit 1; fi
echo "1 passed, 0 failed"
