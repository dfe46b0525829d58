#!/usr/bin/env bash
# Sets everything up, builds, and runs every test (the window's without a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2 --timeout 300
