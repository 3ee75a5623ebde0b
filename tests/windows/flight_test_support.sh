# What the Wine flight tests share, sourced after `set -euo pipefail`: the
# stand-ins and a work folder (scripts/standins.sh), failing with every output
# shown, and reading output lines that may end in CR LF.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/standins.sh"
use_work_folder

fail() {
  echo "FAILED: $1" >&2
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; tr -d '\r' <"$f" >&2; }
  done
  exit 1
}

lines_of() { tr -d '\r' <"$1" 2>/dev/null; }
count_of() { lines_of "$1" | grep -c -- "$2" || true; }
has_line() { lines_of "$1" | grep -q -- "$2"; }

# Waits until file $1 has $3 (default 1) lines matching $2. Every wait shares one
# generous limit, the test's time (PELMORA_TEST_SECONDS, 600 unless set): a wait ends
# as soon as its line is there, so a slow machine only takes longer.
test_deadline=$((SECONDS + ${PELMORA_TEST_SECONDS:-600}))
wait_for() {
  local file=$1 pattern=$2 wanted=${3:-1}
  until [ "$(count_of "$file" "$pattern")" -ge "$wanted" ]; do
    ((SECONDS < test_deadline)) || return 1
    sleep 0.1
  done
}

# Exits unless the Linux build in folder $1 made each program named after it.
need_native_programs() {
  local bin=$1 program
  shift
  for program in "$@"; do
    [ -x "$bin/$program" ] && continue
    echo "$bin/$program is missing: build the Linux tree first (make build)" >&2
    exit 1
  done
}
