#!/usr/bin/env bash
# Fetches the map's source data from the npm registry into CACHE, checks the
# tarball against the integrity pinned in tools/map_data/world-atlas.pin and
# unpacks it. A tarball that doesn't match is deleted and never unpacked. Data
# already unpacked and checked is not fetched again.
#
#   fetch-map-data.sh CACHE      prints the folder holding the TopoJSON files
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pin="$here/../tools/map_data/world-atlas.pin"
name=$(sed -n 's/^name=//p' "$pin")
version=$(sed -n 's/^version=//p' "$pin")
integrity=$(sed -n 's/^integrity=//p' "$pin")
case "$integrity" in
  sha512-*) expected=${integrity#sha512-} ;;
  *) echo "fetch-map-data: $pin pins no sha512 integrity" >&2; exit 1 ;;
esac

cache=$(realpath -m "$1")
unpacked="$cache/$name-$version"
# The check's result is kept beside the files: a different pin fetches again.
if [ -f "$unpacked/.checked" ] && [ "$(cat "$unpacked/.checked")" = "$integrity" ]; then
  echo "$unpacked/package"
  exit 0
fi

mkdir -p "$cache"
tarball="$cache/$name-$version.tgz"
{
  # Another build fetching the same data waits for this one.
  flock 9
  if [ ! -f "$unpacked/.checked" ] || [ "$(cat "$unpacked/.checked")" != "$integrity" ]; then
    url="https://registry.npmjs.org/$name/-/$name-$version.tgz"
    curl --fail --silent --show-error --location --retry 3 -o "$tarball.part" "$url" >&2
    actual=$(openssl dgst -sha512 -binary "$tarball.part" | base64 -w0)
    if [ "$actual" != "$expected" ]; then
      rm -f "$tarball.part"
      echo "fetch-map-data: $url does not match the pinned integrity; refused" >&2
      exit 1
    fi
    mv "$tarball.part" "$tarball"
    rm -rf "$unpacked" "$unpacked.tmp"
    mkdir -p "$unpacked.tmp"
    tar -xzf "$tarball" -C "$unpacked.tmp"
    echo "$integrity" >"$unpacked.tmp/.checked"
    mv "$unpacked.tmp" "$unpacked"
  fi
} 9>"$cache/.lock"
echo "$unpacked/package"
