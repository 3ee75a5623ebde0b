# Sourced by the real-window tests: starts a private Xvfb and exports DISPLAY.
#
#   start_xvfb WORK_FOLDER [WIDTHxHEIGHT]   (appends the server's pid to the caller's `pids`)
#
# Xvfb picks a free display itself and writes its number to fd 3. Two servers
# starting at once can still end up with one that never answers, so the display
# must answer xdpyinfo before it is used, and a silent one is replaced.
start_xvfb() {
  local work=$1 size=${2:-1024x800} try pid
  for try in 1 2 3; do
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -n1 "$work/display")"
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    echo "Xvfb try $try gave no display: $(cat "$work/xvfb.log")" >&2
    kill "$pid" 2>/dev/null
    sleep 0.5
  done
  return 1
}

# Whether the image is blank: the standard deviation of its grey levels is near 0.
spread() { convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:; }
blank() { awk -v s="$(spread "$1")" 'BEGIN { exit !(s < 0.02) }'; }
