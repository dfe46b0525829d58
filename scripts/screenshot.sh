#!/bin/sh
# Starts the window on a virtual display in a scratch directory and saves a
# picture of the screen. Usage: scripts/screenshot.sh [build-dir] [output.png]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build-win}" && pwd)
out=${2:-/tmp/tarvic-shot.png}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
work=$(mktemp -d)
cd "$work"
xvfb-run -a -s "-screen 0 1280x800x24" sh -c "
  \"$build/bin/tarvic\" & app=\$!
  sleep 3
  import -window root \"$out\"
  kill \$app
"
rm -rf "$work"
echo "$out"
