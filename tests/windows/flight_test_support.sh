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

# Waits up to $2 tenths of a second until file $1 has $4 (default 1) lines matching $3.
wait_for() {
  local file=$1 tenths=$2 pattern=$3 wanted=${4:-1}
  for _ in $(seq "$tenths"); do
    [ "$(count_of "$file" "$pattern")" -ge "$wanted" ] && return 0
    sleep 0.1
  done
  return 1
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
