#!/usr/bin/env bash
# Fetches and unpacks a Debian bookworm source package with a private apt
# configuration: its own deb-src list, lists and cache under CACHE, on the mirror
# the system's apt sources already name. The system's apt configuration is never
# touched. A package already unpacked is not fetched again.
#
#   fetch-debian-source.sh PACKAGE CACHE      prints the unpacked source folder
set -euo pipefail

package=$1
cache=$(realpath -m "$2")
unpacked="$cache/src/$package"

if [ -f "$unpacked/.unpacked" ]; then
  echo "$unpacked"
  exit 0
fi

# The mirror of the system's bookworm entries, in either format of the sources files.
mirror() {
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  local f
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources)
        awk '/^URIs:/ {uri=$2} /^Suites:/ && / bookworm( |$)/ && uri != "" {print uri; exit}
             /^$/ {uri=""}' "$f"
        ;;
      *)
        awk '$1 == "deb" && $0 ~ / bookworm / {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' "$f"
        ;;
    esac
  done | head -n1
}

uri=$(mirror)
uri=${uri:-http://deb.debian.org/debian}
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$cache/download"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $uri bookworm main" >"$apt_dir/sources.list"

apt_options=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
  -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)
{
  # Another build fetching the same package waits for this one.
  flock 9
  if [ ! -f "$unpacked/.unpacked" ]; then
    apt-get "${apt_options[@]}" -qq update >&2
    (cd "$cache/download" && apt-get "${apt_options[@]}" -qq source --download-only "$package" >&2)
    dsc=$(ls -t "$cache/download/${package}_"*.dsc | head -n1)
    rm -rf "$unpacked" "$unpacked.tmp"
    mkdir -p "$cache/src"
    dpkg-source --no-check --no-copy -x "$dsc" "$unpacked.tmp" >&2
    mv "$unpacked.tmp" "$unpacked"
    touch "$unpacked/.unpacked"
  fi
} 9>"$cache/$package.lock"
echo "$unpacked"
