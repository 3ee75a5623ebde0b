#!/usr/bin/env bash
# The Windows zip unpacks into one folder holding the two programs, the MSFS
# bridge, the pilots' README and the licence texts, and nothing of the tests.
#
#   windows_zip.sh ZIP VERSION
set -uo pipefail
zip=$1
version=$2
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$zip" ] || fail "no zip at $zip"
listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip") ||
  fail "$zip is not a zip"
top=Pelmora-$version-win64
for file in pelmora.exe pelmora-cli.exe pelmora-msfs-bridge.exe README.txt LICENSE.txt licenses/dear-imgui.txt licenses/glfw.txt \
  licenses/stb.txt licenses/sqlite.txt licenses/nlohmann-json.txt licenses/dejavu-fonts.txt \
  licenses/mingw-w64-runtime.txt licenses/gcc-runtime.txt; do
  grep -qx "$top/$file" <<<"$listing" || fail "$top/$file is not in the zip"
done
others=$(grep -v "^$top/" <<<"$listing")
[ -z "$others" ] || fail "outside $top/: $others"
exes=$(grep -c '\.exe$' <<<"$listing")
[ "$exes" -eq 3 ] || fail "$exes programs in the zip: $(grep '\.exe$' <<<"$listing")"
python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$zip" ||
  fail "a file in the zip is damaged"
echo "PASS"
