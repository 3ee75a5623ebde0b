#!/usr/bin/env bash
# Fetches and unpacks a Debian bookworm source package with a private apt
# configuration: its own deb-src list, lists and cache under CACHE, on the mirror
# the system's apt sources already name (and through its proxies, if apt has any).
# The system's apt configuration is never touched. A package already unpacked is
# not fetched again.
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

# The mirror of this machine's bookworm entries, as apt itself reads its sources
# (either format, wherever apt's configuration keeps them; no lists needed).
mirror() {
  local release
  for release in bookworm bookworm-updates; do
    apt-get indextargets --no-release-info --format '$(REPO_URI)' "Release: $release" 'Target-Of: deb'
  done | awk '!/^cdrom:/ && !found {print; found = 1}'
}

uri=$(mirror || true)
if [ -z "$uri" ]; then
  echo "fetch-debian-source: apt's sources on this machine name no bookworm mirror to fetch $package from" >&2
  exit 1
fi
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
