#!/bin/sh
# Sets up a Debian 12 machine (packages, once), then configures and builds into ./build
# (or the folder given as $1, with any further arguments passed to CMake). It prints one
# progress line; the full log goes to <folder>/build.log, which is named when the build fails.
set -eu
cd "$(dirname "$0")/.."
dir="${1:-build}"
[ $# -gt 0 ] && shift
mkdir -p "$dir"
log="$dir/build.log"
: >"$log"
step() {
    if [ -t 1 ]; then printf '\r\033[K%s' "$1"; fi
}
fail() {
    [ -t 1 ] && printf '\n'
    echo "build failed while $1; the full log is $log" >&2
    tail -n 20 "$log" >&2
    exit 1
}
step "chase: setting up packages..."
./scripts/setup.sh >>"$log" 2>&1 || fail "setting up packages"
step "chase: configuring $dir..."
cmake -S . -B "$dir" -G Ninja "$@" >>"$log" 2>&1 || fail "configuring"
step "chase: building $dir..."
cmake --build "$dir" >>"$log" 2>&1 || fail "building"
if [ -t 1 ]; then printf '\r\033[Kchase: built in %s (log: %s)\n' "$dir" "$log"; else echo "chase: built in $dir (log: $log)"; fi
