#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Run as root on Debian 12 (or with sudo available); safe to run again.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git
libbullet-dev librecast-dev libenet-dev libmsgpack-cxx-dev nlohmann-json3-dev
libcli11-dev libspdlog-dev libfmt-dev googletest libgtest-dev libgmock-dev libbenchmark-dev"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
