# Sourced by the real-window tests: starts a private Xvfb and exports DISPLAY.
#
#   start_xvfb WORK_FOLDER [WIDTHxHEIGHT]   (appends the server's pid to the caller's `pids`)
#
# The display is named here, at random among 100-999, rather than left to Xvfb's
# -displayfd: that way Xvfb takes the display's lock file (/tmp/.X<n>-lock), which
# -displayfd skips, and two servers starting at once could otherwise both bind the
# same display and one lose its socket. The server is ours when the lock names it
# and the display answers.
#
# -noreset: by default the server resets when its last client leaves, and a client
# that connects during that reset is dropped before its setup is answered, so
# XOpenDisplay fails ("Failed to open display"). The readiness check's own xdpyinfo
# is such a last client, and the program under test connects right after it
# (https://gitlab.freedesktop.org/xorg/xserver/-/issues/1102).
start_xvfb() {
  local work=$1 size=${2:-1024x800} try pid n
  for try in $(seq 10); do
    n=$((100 + RANDOM % 900))
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset 2>"$work/xvfb.log" &
    pid=$!
    pids+=("$pid")
    export DISPLAY=":$n"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      if [ "$({ tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$pid" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
      fi
      sleep 0.1
    done
    echo "Xvfb try $try on :$n gave no display: $(cat "$work/xvfb.log")" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  return 1
}

# Whether the image is blank: the standard deviation of its grey levels is near 0.
spread() { convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:; }
blank() { awk -v s="$(spread "$1")" 'BEGIN { exit !(s < 0.02) }'; }
