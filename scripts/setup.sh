#!/usr/bin/env bash
# Installs what Tarvic needs from Debian 12 and builds it into build/.
# Usage: scripts/setup.sh [TARGET...]   (no target: everything, the tests
# and benchmarks included; scripts/demo.sh names only the programs it runs)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ccache qt6-base-dev libfreeimage-dev libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev
          clang libclang-rt-14-dev desktop-file-utils appstream xvfb imagemagick)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
    cmake --build build -j"$(nproc)" --target "$@"
else
    cmake --build build -j"$(nproc)"
fi
