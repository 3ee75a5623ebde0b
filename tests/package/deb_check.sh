#!/usr/bin/env bash
# Checks of the built Debian package, one per call, as a user of the package meets it:
#
#   deb_check.sh lintian  DEB            no lintian errors (warnings are printed)
#   deb_check.sh metadata DEB VERSION    the desktop entry and the metainfo validate;
#                                        the newest release is VERSION
#   deb_check.sh programs DEB VERSION    unpacked into a throw-away root: the files are
#                                        where they belong, nothing else is in bin/, and
#                                        pelmora-cli answers --version and --help
#   deb_check.sh desktop  DEB            the desktop entry's Exec line opens a window
#                                        named "Pelmora" under Xvfb
#
# Exits 77 (skipped) when a tool the check needs is missing.
set -uo pipefail
check=$1
deb=$2
version=${3:-}
skip=77
app_id=org.pelmora.Pelmora

fail() { echo "FAIL: $*"; exit 1; }
need() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }; done
}
[ -f "$deb" ] || fail "no package at $deb"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb could not unpack $deb"

check_lintian() {
  need lintian
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
  cat "$work/lintian.txt"
  if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian found errors"; fi
  echo "PASS: no lintian errors, $(grep -c '^W: ' "$work/lintian.txt") warnings"
}

check_metadata() {
  need desktop-file-validate appstreamcli xmllint
  desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
  local newest
  newest=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' \
    "$root/usr/share/metainfo/$app_id.metainfo.xml")
  [ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the program is $version"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  echo "PASS"
}

check_programs() {
  local wanted=(
    usr/bin/pelmora usr/bin/pelmora-cli
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/man/man1/pelmora.1.gz usr/share/man/man1/pelmora-cli.1.gz
    usr/share/doc/pelmora/copyright usr/share/doc/pelmora/changelog.gz
  )
  local size file
  for size in 16 24 32 48 64 128 256; do wanted+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
  for file in "${wanted[@]}"; do [ -f "$root/$file" ] || fail "$file is not in the package"; done
  # The stand-ins, tools and test programs stay out of the package.
  local programs
  programs=$(ls "$root/usr/bin" | tr '\n' ' ')
  [ "$programs" = "pelmora pelmora-cli " ] || fail "usr/bin holds $programs"
  for size in 16 48 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" | grep -q "PNG image data, $size x $size" ||
      fail "the ${size}x${size} icon is not a PNG of that size"
  done
  gzip -t "$root/usr/share/man/man1/pelmora-cli.1.gz" || fail "the manual page is not gzip"
  zcat "$root/usr/share/man/man1/pelmora-cli.1.gz" | grep -q "Pelmora $version" || fail "the manual page lacks the version"
  # Dependencies are worked out from the programs' libraries, so libc6 is among them.
  dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"

  local out
  out=$("$root/usr/bin/pelmora-cli" --version) || fail "pelmora-cli --version exited with $?"
  [ "$out" = "pelmora-cli $version" ] || fail "pelmora-cli --version printed '$out'"
  "$root/usr/bin/pelmora-cli" --help >"$work/help.txt" 2>"$work/help.err" || fail "pelmora-cli --help exited with $?"
  [ ! -s "$work/help.err" ] || fail "pelmora-cli --help wrote to standard error: $(cat "$work/help.err")"
  sed -n 2p "$work/help.txt" | grep -q '^Usage: pelmora-cli ' || fail "no usage after the first line: $(cat "$work/help.txt")"
  echo "PASS"
}

check_desktop() {
  need Xvfb xdpyinfo xdotool
  source "$(dirname "$0")/../support/xvfb.sh"
  local entry=$root/usr/share/applications/$app_id.desktop exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [ -n "$exec_line" ] || fail "no Exec line in the desktop entry"
  # Field codes (%f, %U, …) stand for files handed over by the launcher: none here.
  exec_line=$(sed 's/ *%[a-zA-Z]//g' <<<"$exec_line")
  start_xvfb "$work" || fail "Xvfb did not start"
  mkdir -p "$work/home"
  # The unpacked root stands in for /usr; no session bus, so nothing waits for a keyring.
  (cd "$work/home" && exec env PATH="$root/usr/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_STATE_HOME="$work/home/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    sh -c "exec $exec_line" >"$work/pelmora.out" 2>&1) &
  local pid=$!
  pids+=("$pid")
  local window=
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/pelmora.out")"
    window=$(xdotool search --name '^Pelmora$' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window named Pelmora appeared"
  [ "$(readlink "/proc/$pid/exe")" = "$root/usr/bin/pelmora" ] || fail "the Exec line started $(readlink "/proc/$pid/exe")"
  echo "PASS: window $window"
}

case $check in
  lintian) check_lintian ;;
  metadata) check_metadata ;;
  programs) check_programs ;;
  desktop) check_desktop ;;
  *) fail "unknown check $check" ;;
esac
