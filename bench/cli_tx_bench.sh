#!/bin/bash
# Speed of the sends from the PC through the whole program: tarvic-cli against
# tarvic-sim --pace, which reads the PC's bytes no faster than the line
# carries them (115,200 baud on hardware type 1, 10 bits a byte).
#
#  - "tx" of 48 KB and "upload-rom64" of 64 KB, each beside a "tx" of one
#    byte that costs the same start-up, log-in, log-out and shut-down: the
#    difference is the transfer. Targets: within 1.03 x the line time of the
#    extra bytes, tarvic-cli's CPU time (user + sys) over that difference
#    under 5 % of one core.
#
# "bit-program" against its line and flash times is in cli_firmware_bench.sh.
#
#   bench/cli_tx_bench.sh [BUILD_DIR] [RUNS]   (default: build, 3)
set -euo pipefail

RUNS=${2:-3}
BAUD=115200
. "$(dirname "$0")/common.sh"
bench_setup "${1:-build}" tx
head -c 49152 /dev/urandom > "$DIR/block.bin"
head -c 65536 /dev/urandom > "$DIR/rom64.rom"

# One run of tarvic-cli against a fresh paced board; prints "wall user sys".
timed() {
    start_sim --hardware 1 --pace
    (cd "$DIR" && /usr/bin/time -f "%e %U %S" -o "$DIR/time.out" \
        "$CLI" --hardware 1 --yes "$@" > "$DIR/cli.out" 2>&1) ||
        { echo "tarvic-cli $* failed:" >&2; cat "$DIR/cli.out" >&2; exit 1; }
    stop_sim
    cat "$DIR/time.out"
}

# name, extra line bytes over the one-byte send, command...
compare() {
    local name=$1 bytes=$2
    shift 2
    local line
    line=$(awk -v n="$bytes" -v b=$BAUD 'BEGIN { printf "%.3f", n * 10 / b }')
    echo "$name: ${line} s of line time over the one-byte send"
    printf "%-4s %10s %10s %9s %9s %8s\n" run "1 byte s" "this s" "xfer s" "vs line" "cpu/xfer"
    for run in $(seq 1 "$RUNS"); do
        read -r W0 _ _ < <(timed load-block block.bin 0 + tx 16384 1 0)
        read -r W1 U1 S1 < <(timed "$@")
        awk -v r="$run" -v a="$W0" -v b="$W1" -v l="$line" -v u="$U1" -v s="$S1" \
            'BEGIN { x = b - a; printf "%-4s %10.2f %10.2f %9.2f %8.3fx %7.2f%%\n", r, a, b, x, x / l, (u + s) / x * 100 }'
    done
    echo
}

# 48K: the block and its sum, one byte of which the one-byte send has too.
compare "tx 48 KB" $((49152 - 1)) load-block block.bin 0 + tx 16384 49152 0
compare "upload-rom64 64 KB" $((65536 - 1)) upload-rom64 rom64.rom
cat <<'NOTE'
1 byte s: a whole run that sends one byte (start-up, log-in, log-out, the 1 s
pause of the shut-down); this s: the run with the transfer; xfer s: the
difference; vs line: xfer s over the line time; cpu/xfer: tarvic-cli's CPU time (user + sys) of the run over xfer s.
NOTE
