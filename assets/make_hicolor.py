#!/usr/bin/env python3
"""Makes the hicolor theme's icons for the Linux package from the window icon's PNG
byte array (src/main/window_icon_png.inc), one PNG per size the desktops look for.

    make_hicolor.py WINDOW_ICON_PNG_INC OUT_FOLDER ICON_NAME [CONVERT]

writes OUT_FOLDER/<n>x<n>/apps/ICON_NAME.png. CONVERT is ImageMagick's convert."""
import os
import subprocess
import sys

from make_ico import png_bytes

SIZES = (16, 24, 32, 48, 64, 128, 256)


def main():
    inc_path, out_folder, name = sys.argv[1], sys.argv[2], sys.argv[3]
    convert = sys.argv[4] if len(sys.argv) > 4 else "convert"
    png = png_bytes(inc_path)
    if not png.startswith(b"\x89PNG\r\n\x1a\n"):
        sys.exit(f"{inc_path} does not hold a PNG")
    for size in SIZES:
        folder = os.path.join(out_folder, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        # -strip leaves out the time stamps, so the same drawing makes the same files
        subprocess.run([convert, "png:-", "-resize", f"{size}x{size}", "-strip",
                        f"png:{os.path.join(folder, name + '.png')}"], input=png, check=True)


if __name__ == "__main__":
    main()
