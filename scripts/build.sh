#!/bin/sh
# Sets up a Debian 12 machine (packages, once), then configures and builds into ./build
# (or the folder given as $1, with any further arguments passed to CMake).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
dir="${1:-build}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir"
