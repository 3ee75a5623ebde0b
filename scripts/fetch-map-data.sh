#!/usr/bin/env bash
# Fetches the map's source data from the npm registry this machine's npm client is
# configured for into CACHE, checks the tarball against the integrity pinned in
# tools/map_data/world-atlas.pin and unpacks it. A tarball that doesn't match is
# deleted and never unpacked. Data already unpacked and checked is not fetched again.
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

# npm's own answer; without npm, the registry its configuration files name, in the
# order npm reads them.
registry() {
  if command -v npm >/dev/null; then
    npm config get registry
    return
  fi
  if [ -n "${npm_config_registry:-${NPM_CONFIG_REGISTRY:-}}" ]; then
    echo "${npm_config_registry:-$NPM_CONFIG_REGISTRY}"
    return
  fi
  local f
  for f in "${NPM_CONFIG_USERCONFIG:-$HOME/.npmrc}" "${NPM_CONFIG_GLOBALCONFIG:-/etc/npmrc}" /usr/local/etc/npmrc; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*registry[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*/\1/p' "$f" | head -n1
  done | head -n1
}

mkdir -p "$cache"
tarball="$cache/$name-$version.tgz"
{
  # Another build fetching the same data waits for this one.
  flock 9
  if [ ! -f "$unpacked/.checked" ] || [ "$(cat "$unpacked/.checked")" != "$integrity" ]; then
    base=$(registry || true)
    if [ -z "$base" ] || [ "$base" = undefined ]; then
      echo "fetch-map-data: no npm registry configured on this machine: install npm" \
        "(scripts/install-deps.sh does) or name one in ~/.npmrc (registry=…)" >&2
      exit 1
    fi
    url="${base%/}/$name/-/$name-$version.tgz"
    curl --fail --silent --show-error --proto =http,https --location --retry 3 -o "$tarball.part" "$url" >&2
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
