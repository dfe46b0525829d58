#!/usr/bin/env bash
# Installs what Tarvic needs from Debian 12 and builds it into build/.
# Usage: scripts/setup.sh [TARGET...]   (no target: everything, the tests
# and benchmarks included; scripts/demo.sh names only the programs it runs)
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing build-essential cmake ccache qt6-base-dev libfreeimage-dev libgtest-dev libgmock-dev libbenchmark-dev \
                nlohmann-json3-dev \
                clang libclang-rt-14-dev desktop-file-utils appstream xvfb imagemagick

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
    cmake --build build -j"$(nproc)" --target "$@"
else
    cmake --build build -j"$(nproc)"
fi
