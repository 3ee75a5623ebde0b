#!/usr/bin/env bash
# Runs each "NAME=COMMAND" at once, each into a log of its own, then prints each log
# whole in the order given and a line for each with its time and result; fails when
# any of them failed.
#   side_by_side.sh "release=ctest …" "fuzz=bash scripts/fuzz.sh test" …
set -u
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
names=()
for arg in "$@"; do
  name=${arg%%=*}
  command=${arg#*=}
  names+=("$name")
  file=${#names[@]}
  (
    started=$SECONDS
    bash -c "$command" >"$logs/$file.log" 2>&1
    echo "$? $((SECONDS - started))" >"$logs/$file.end"
  ) &
done
wait

failed=0
summary=()
for i in "${!names[@]}"; do
  file=$((i + 1))
  echo "=== ${names[$i]}"
  cat "$logs/$file.log"
  read -r status seconds <"$logs/$file.end"
  if [ "$status" -eq 0 ]; then
    summary+=("${names[$i]}: passed in $seconds s")
  else
    summary+=("${names[$i]}: FAILED (exit $status) after $seconds s")
    failed=1
  fi
done
echo "==="
printf '%s\n' "${summary[@]}"
exit $failed
