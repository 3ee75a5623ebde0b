#!/usr/bin/env python3
"""Keys for the real-window tests, sent to the X display through XTEST.

    xkeys.py type TEXT        types TEXT (ASCII), with Shift where the keymap needs it
    xkeys.py press CHORD...   presses each chord in turn: "Tab", "ctrl+Return", "alt+F4"

The X server stamps each key event with its own clock, in milliseconds, and GLFW's
X11 back end drops a key press stamped no later than the press before it (its guard
against the doubled presses of some input methods). Keys sent as fast as possible,
or queued up while a busy server was not reading, share a stamp, and the second is
lost: the Return of Ctrl+Return, the ":" typed with Shift. Here every event asks
the server itself to hold it a few milliseconds after the one before (XTEST's
delay, which keeps this client waiting meanwhile), so each has a stamp of its own
however busy the machine is; the script returns once the server has taken them all.
"""
import ctypes
import sys

SPACING_MS = 15  # as a hand types, and what the tests typed with before

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

NAMES = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L"}

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")


def keycode_of(name):
    keysym = x11.XStringToKeysym(NAMES.get(name, name).encode())
    keycode = x11.XKeysymToKeycode(display, keysym) if keysym else 0
    if not keycode:
        sys.exit(f"no key for {name!r}")
    return keycode


def send(keycode, down):
    xtst.XTestFakeKeyEvent(display, keycode, 1 if down else 0, SPACING_MS)


def press_chord(keys):
    codes = [keycode_of(k) for k in keys]
    for code in codes:
        send(code, True)
    for code in reversed(codes):
        send(code, False)


def type_character(c):
    # Printable ASCII has the character's code as its keysym.
    keysym = ord(c)
    keycode = x11.XKeysymToKeycode(display, keysym)
    if not keycode or not 0x20 <= keysym < 0x7F:
        sys.exit(f"no key types {c!r}")
    if x11.XkbKeycodeToKeysym(display, keycode, 0, 0) == keysym:
        press_chord_codes = [keycode]
    elif x11.XkbKeycodeToKeysym(display, keycode, 0, 1) == keysym:
        press_chord_codes = [keycode_of("shift"), keycode]
    else:
        sys.exit(f"no key types {c!r}")
    for code in press_chord_codes:
        send(code, True)
    for code in reversed(press_chord_codes):
        send(code, False)


if len(sys.argv) < 3 or sys.argv[1] not in ("type", "press"):
    sys.exit(__doc__)
if sys.argv[1] == "type":
    for character in sys.argv[2]:
        type_character(character)
else:
    for chord in sys.argv[2:]:
        press_chord(chord.split("+"))
x11.XSync(display, 0)
x11.XCloseDisplay(display)
