#!/usr/bin/env bash
# Installs everything Pelmora needs to build, test and run its demo on Debian 12,
# and to cross-build the Windows programs and run their tests under Wine.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format git
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates
  libicu-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libsecret-1-dev gnome-keyring dbus dbus-x11
  libimgui-dev libglfw3-dev libstb-dev libgl-dev fonts-dejavu-core
  xvfb x11-apps x11-utils imagemagick xdotool tesseract-ocr
  python3 procps time iproute2
  gpsbabel libxml2-utils
  libglu1-mesa-dev
  clang-16 libclang-rt-16-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest wine wine64
  tcl
  lintian desktop-file-utils appstream nsis libxml2-utils
)

# The map's data come from the registry npm is configured for: Debian's npm unless
# the machine has an npm of its own (Node.js from elsewhere brings one).
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
