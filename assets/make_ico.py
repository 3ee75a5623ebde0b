#!/usr/bin/env python3
"""Makes pelmora.ico for the Windows build from the window icon's PNG byte array
(src/main/window_icon_png.inc), in the sizes Explorer and the task bar ask for.

    make_ico.py WINDOW_ICON_PNG_INC OUT_ICO [CONVERT]

CONVERT is ImageMagick's convert (found on the PATH when not given)."""
import re
import subprocess
import sys

SIZES = "256,64,48,40,32,24,20,16"


def png_bytes(inc_path):
    with open(inc_path) as source:
        text = "\n".join(line for line in source if not line.lstrip().startswith("//"))
    return bytes(int(value, 16) for value in re.findall(r"0x([0-9a-fA-F]{2})", text))


def main():
    inc_path, out_path = sys.argv[1], sys.argv[2]
    convert = sys.argv[3] if len(sys.argv) > 3 else "convert"
    png = png_bytes(inc_path)
    if not png.startswith(b"\x89PNG\r\n\x1a\n"):
        sys.exit(f"{inc_path} does not hold a PNG")
    subprocess.run([convert, "png:-", "-define", f"icon:auto-resize={SIZES}", f"ico:{out_path}"],
                   input=png, check=True)


if __name__ == "__main__":
    main()
