# shellcheck shell=bash
# Sourced by the real-window tests: reads the words on the X screen with tesseract
# and clicks them with xdotool, so small layout changes don't break a test, and
# closes a window as its close button would.
#
# The caller sets `work` (a folder for the readings) and defines `fail MESSAGE`.
#
#   shot FILE               the whole screen as a PNG
#   shows TEXT              whether TEXT (a grep pattern) is on the screen now
#   hides TEXT              the opposite
#   shot_shows FILE TEXT    the same for a screenshot taken before
#   screen_text             everything read, for a failure's message
#   click_word WORD [DX]    clicks the first word equal to WORD, DX pixels to its right
#   click_word_like REGEX   clicks the first word matching REGEX
#   topmost_word WORD       "x y" of the topmost word equal to WORD
#   click_at X Y            clicks there
#   type_text TEXT          types TEXT
#   press CHORD…            presses keys in turn: Tab, Return, ctrl+Return, alt+F4
#   ask_to_close WINDOW     sends WINDOW the message of its close button
#   wait_for CMD…           runs CMD until it holds; false once the test's time is
#                           up; fails when pelmora (`pelmora_pid`) has ended
#   wait_for_ending PID     waits for the process to end, false once time is up
#   settled                 waits until two screenshots in a row are the same
#   end_test                ends the programs in `pids` and removes `work`
#   need_tools TOOL… -- PROGRAM…
#                           exits 77 (skipped) unless each tool is installed and
#                           each program is there
#
# Every wait waits for something the test can see, and all of them share one
# generous limit, the test's time (PELMORA_TEST_SECONDS, 600 unless set): a wait
# ends as soon as what it waits for is there, so a slow machine only takes longer,
# and the limit only tells a broken run from a slow one.

pids=()
pelmora_pid=

need_tools() {
  local tool program
  while (($#)) && [ "$1" != -- ]; do
    tool=$1
    shift
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  (($#)) && shift
  for program in "$@"; do
    [ -x "$program" ] || { echo "SKIP: no program at $program"; exit 77; }
  done
}
# tesseract reads with OpenMP threads, whose spinning on a busy machine turned a
# one-second reading into minutes (one took 324 s of wall and 258 s of CPU time
# while other builds ran); one thread reads the screen in about a second anyway.
export OMP_THREAD_LIMIT=1
test_deadline=$((SECONDS + ${PELMORA_TEST_SECONDS:-600}))
end_test() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
wait_for() {
  until "$@"; do
    ((SECONDS < test_deadline)) || return 1
    [ -z "$pelmora_pid" ] || kill -0 "$pelmora_pid" 2>/dev/null || fail "pelmora ended"
    sleep 0.2
  done
}
wait_for_ending() {
  while kill -0 "$1" 2>/dev/null; do
    ((SECONDS < test_deadline)) || return 1
    sleep 0.1
  done
}
# The window has drawn what it had to: nothing changes from one screenshot to the
# next (a frame is drawn only when something changed).
same_twice() {
  shot "$work/settle.png"
  local now
  now=$(md5sum <"$work/settle.png")
  [ "$now" = "${last_settle:-}" ] && return 0
  last_settle=$now
  return 1
}
settled() {
  last_settle=
  wait_for same_twice
}

shot() { xwd -root -silent | convert xwd:- "png:$1"; }

# The screen is read at twice the size, first in black and white, which brings out
# coloured and dimmed text, and when that misses, in grey, which keeps the text of
# highlighted buttons; a third reading at three times the size catches short words
# and digits that the first two cut short.
screen_readings=(bw grey bw3)
screen_scale=2
read_screen_as() {
  screen_scale=2
  case $1 in
    bw) convert "$work/screen.png" -resize 200% -colorspace Gray -normalize -threshold 75% "$work/ocr.png" ;;
    grey) convert "$work/screen.png" -resize 200% -colorspace Gray "$work/ocr.png" ;;
    bw3)
      screen_scale=3
      convert "$work/screen.png" -resize 300% -colorspace Gray -normalize -threshold 75% "$work/ocr.png"
      ;;
  esac
  tesseract "$work/ocr.png" - --psm 11 tsv 2>/dev/null >"$work/ocr.tsv"
}
# The words read, as "x y word" with x and y the centre of the word on the screen.
words_read() {
  awk -F'\t' -v s="$screen_scale" '$1 == 5 && $12 != "" { printf "%d %d %s\n", ($7 + $9 / 2) / s, ($8 + $10 / 2) / s, $12 }' "$work/ocr.tsv"
}
text_read() {
  awk -F'\t' '$1 == 5 && $12 != "" { printf "%s ", $12 } END { printf "\n" }' "$work/ocr.tsv"
}
screen_text() {
  shot "$work/screen.png"
  for reading in "${screen_readings[@]}"; do
    read_screen_as "$reading"
    text_read
  done
}
image_shows() {
  for reading in "${screen_readings[@]}"; do
    read_screen_as "$reading"
    text_read | grep -q -- "$1" && return 0
  done
  return 1
}
shows() {
  shot "$work/screen.png"
  image_shows "$1"
}
hides() { ! shows "$1"; }
shot_shows() {
  cp "$1" "$work/screen.png"
  image_shows "$2"
}
# "x y" of the first word read whose text passes the awk test $1 against $2.
word_where() {
  local at='' reading
  shot "$work/screen.png"
  for reading in "${screen_readings[@]}"; do
    read_screen_as "$reading"
    at=$(words_read | awk -v w="$2" "$1 { print \$1, \$2; exit }")
    [ -n "$at" ] && break
  done
  echo "$at"
}
click_word() {
  local at x y
  at=$(word_where '$3 == w' "$1")
  [ -n "$at" ] || fail "no \"$1\" on the screen"
  read -r x y <<<"$at"
  # A tab takes a press only once it has been hovered in a frame before: the
  # window takes the move to the word in a frame before the click.
  click_at $((x + ${2:-0})) "$y"
}
click_word_like() {
  local at x y
  at=$(word_where '$3 ~ w' "$1")
  [ -n "$at" ] || fail "nothing like \"$1\" on the screen"
  read -r x y <<<"$at"
  click_at "$x" "$y"
}
# "x y" of the topmost word equal to $1, the field next to a label being in the
# same place while the layout stays.
topmost_word() {
  local at='' reading
  shot "$work/screen.png"
  for reading in "${screen_readings[@]}"; do
    read_screen_as "$reading"
    at=$(words_read | awk -v w="$1" '$3 == w { print $2, $1 }' | sort -n | awk 'NR == 1 { print $2, $1 }')
    [ -n "$at" ] && break
  done
  [ -n "$at" ] || fail "no \"$1\" on the screen"
  echo "$at"
}
# The window takes input in order, a frame at a time, the pointer's moves included
# (so a click lands where the pointer was moved before it), and the test waits for
# what the input does, not for a while after it. Keys go through xkeys.py, which
# has the X server stamp each one apart (GLFW drops a key press stamped like the
# one before, as keys sent at once or held up by a busy server are).
click_at() {
  xdotool mousemove "$1" "$2" click 1
}
xkeys=$(dirname "${BASH_SOURCE[0]}")/xkeys.py
type_text() {
  python3 "$xkeys" type "$1"
}
press() {
  python3 "$xkeys" press "$@"
}

# Sends the window the message a window manager sends for its close button (no
# window manager runs under Xvfb).
ask_to_close() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
event = ClientMessage()
event.type = 33  # ClientMessage
event.window = int(sys.argv[1])
event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.format = 32
event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, event.window, 0, 0, ctypes.byref(event)):
    sys.exit("not sent")
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}
