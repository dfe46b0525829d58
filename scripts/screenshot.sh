#!/bin/sh
# Pictures of the window on a virtual display, against the simulated board:
# at rest, during a 128K snapshot with its progress and Cancel, after a
# reconnect, and the snapshot browser. Usage: scripts/screenshot.sh [build-dir] [output-dir]
# (defaults: build, docs). Needs xvfb (scripts/setup.sh installs it).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$here/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target tarvic-screenshots tarvic-sim >/dev/null
# A real Spectrum screen in the board's memory when the shared test files are at hand.
# Those screens also make the store the snapshot browser is shown over.
screen=$here/../shared/testdata/misifu-intro.scr
set --
[ -f "$screen" ] && set -- --screens "$(dirname "$screen")" --load "$(cd "$(dirname "$screen")" && pwd)/misifu-intro.scr@4000"
xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/bin/tarvic-screenshots" "$build/bin/tarvic-sim" "$out" "$@"
