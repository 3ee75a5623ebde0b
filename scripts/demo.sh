#!/usr/bin/env bash
# The demo flight: runs the flight session on a sample flight made by the project.
set -euo pipefail
build=${1:-build}
exec "$build/bin/pelmora-sample-flight"
