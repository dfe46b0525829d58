#!/usr/bin/env bash
# Sets everything up, builds, and runs every test (the window's without a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Most tests wait on a line or a time-out rather than compute: eight at a time
# for each core keeps the processors busy and the whole suite within minutes.
ctest --test-dir build --output-on-failure -j"$(( $(nproc) * 8 ))" --timeout 400
