#!/usr/bin/env bash
# Sets everything up, starts the simulated board on COM1 in ./demo and opens
# the Tarvic window connected to it. Closing the window stops the board.
# Builds only the programs it runs; scripts/test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tarvic tarvic-sim tarvic-cli
root=$(pwd)
mkdir -p demo
cd demo

# A real Spectrum screen (from tests/data) in the board's screen memory,
# so that "RX block" shows a picture at once.
screen=()
[ -f "$root/tests/data/misifu-intro.scr" ] && screen=(--load "$root/tests/data/misifu-intro.scr@4000")
"$root/build/bin/tarvic-sim" --dir . --port 1 --hardware 1 --fill-pattern "${screen[@]}" > sim.log 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^ready' sim.log && break; sleep 0.1; done
cat sim.log
# Port 1 and the board type of the simulator, unless this demo already has a configuration.
[ -f Tarvic.cfg ] || printf '\001\000\000\000\001' > Tarvic.cfg

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here: showing the simulated board's registers with tarvic-cli instead."
    "$root/build/bin/tarvic-cli" registers
    exit 0
fi
"$root/build/bin/tarvic"
