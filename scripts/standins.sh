# Starting the local stand-ins (the airline site, the X-Plane stand-in) and reading
# where they listen; sourced by the demo and by the tests that fly against them.
# Uses the caller's `work` folder and `pids` array, which use_work_folder makes.

# use_work_folder: a fresh `work` folder and an empty `pids` array; on exit the
# processes in `pids` are ended and the folder removed.
use_work_folder() {
  work=$(mktemp -d)
  pids=()
  trap end_work EXIT
}
end_work() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# start_standin NAME COMMAND...: runs COMMAND with its output in $work/NAME.out and
# waits for the line that names its port (a minute at most, which only a stand-in
# that can't start reaches). Fails, printing the output, when it does not come.
start_standin() {
  local name=$1
  shift
  "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    grep -q "listening on" "$work/$name.out" 2>/dev/null && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name did not start:" >&2
  cat "$work/$name.out" >&2
  return 1
}

# The address of the site started as NAME, and the UDP port of the X-Plane stand-in.
site_url_of() { grep -o 'http://127.0.0.1:[0-9]*/' "$work/$1.out" | head -n1; }
# (the X-Plane stand-in also names the port its replies leave from)
standin_port_of() { grep -o 'listening on 127.0.0.1:[0-9]*' "$work/$1.out" | head -n1 | cut -d: -f2; }
