#!/bin/bash
# Speed of the firmware commands through the whole program, tarvic-cli against
# tarvic-sim --pace (hardware type 1: 115,200 baud, 10 bits a byte):
#
#  1. "dump-ram-chip": 32 banks of 16,384 bytes, each answered with '*', the
#     bank and its sum (16,387 bytes). Targets: within 3 % of the line time of
#     the replies, tarvic-cli's CPU time under 5 % of one core.
#  2. "bit-program" of the largest .bit file of the test data: the time against
#     the line time of both directions plus the simulated flash times (0.6 s a
#     sector erase, 64 x 0.8 ms a 16 KB program).
#
#   bench/cli_firmware_bench.sh [BUILD_DIR] [RUNS] [TESTDATA]   (default: build, 1, ../shared/testdata)
set -euo pipefail

RUNS=${2:-1}
TESTDATA=${3:-../shared/testdata}
BAUD=115200
BIT=$TESTDATA/xc3s250e_godil.bit
[ -r "$BIT" ] || { echo "no $BIT" >&2; exit 2; }
BIT=$(realpath "$BIT")
. "$(dirname "$0")/common.sh"
bench_setup "${1:-build}" fw

# On tarvic-cli's clock (its --trace): from the first burst sent that starts
# with byte $1 to the last burst received.
span() {
    awk -v first="$1" '$2 == ">" && $3 == first && start == "" { start = $1 }
                       $2 == "<" && start != "" { last = $1 }
                       END { printf "%.3f", last - start }' "$DIR/cli.trace"
}
run_cli() {
    (cd "$DIR" && /usr/bin/time -f "%e %U %S" -o "$DIR/time.out" \
        "$CLI" --hardware 1 --yes --trace cli.trace "$@" > "$DIR/cli.out" 2>&1) ||
        { echo "tarvic-cli failed:" >&2; cat "$DIR/cli.out" >&2; exit 1; }
}

DUMP_LINE=$(awk -v b=$BAUD 'BEGIN { printf "%.3f", 32 * 16387 * 10 / b }')
echo "dump-ram-chip at $BAUD baud: line time of the replies ${DUMP_LINE} s"
printf "%-4s %9s %9s %10s %8s %8s %9s\n" run "cli s" "vs line" "process s" "user s" "sys s" "cpu/xfer"
for run in $(seq 1 "$RUNS"); do
    rm -f "$DIR/cli.trace"
    start_sim --hardware 1 --pace
    run_cli dump-ram-chip
    stop_sim
    T=$(span 49)                             # from the first 'I'
    read -r ELAPSED USER SYS < "$DIR/time.out"
    awk -v r="$run" -v t="$T" -v l="$DUMP_LINE" -v e="$ELAPSED" -v u="$USER" -v s="$SYS" \
        'BEGIN { printf "%-4s %9.3f %+8.2f%% %10.2f %8.2f %8.2f %8.2f%%\n", r, t, (t / l - 1) * 100, e, u, s, (u + s) / t * 100 }'
done

# 169,216 bitstream bytes: 11 pieces, 3 sectors. The board sends one byte for
# each 'U', 'g', 'e' and 'p' and reads the PC's blocks at line speed too.
PIECES=11
SECTORS=3
PROGRAM_LINE=$(awk -v p=$PIECES -v s=$SECTORS -v b=$BAUD 'BEGIN { printf "%.3f", (p * 5 + s * 2) * 10 / b }')
FLASH=$(awk -v p=$PIECES -v s=$SECTORS 'BEGIN { printf "%.3f", s * 0.6 + p * 64 * 0.0008 }')
PC_LINE=$(awk -v p=$PIECES -v s=$SECTORS -v b=$BAUD 'BEGIN { printf "%.3f", (p * (3 + 16386 + 5) + s * 4) * 10 / b }')
echo
echo "bit-program $(basename "$BIT"): line time ${PROGRAM_LINE} s (board) + ${PC_LINE} s (PC) + flash ${FLASH} s"
printf "%-4s %9s %14s %10s %8s %8s\n" run "cli s" "vs line+flash" "process s" "user s" "sys s"
for run in $(seq 1 "$RUNS"); do
    rm -f "$DIR/cli.trace"
    start_sim --hardware 1 --pace
    run_cli bit-program "$BIT"
    stop_sim
    T=$(span 55)                             # from the first 'U'
    read -r ELAPSED USER SYS < "$DIR/time.out"
    awk -v r="$run" -v t="$T" -v l="$(awk -v a="$PROGRAM_LINE" -v b="$PC_LINE" 'BEGIN { print a + b }')" -v f="$FLASH" -v e="$ELAPSED" -v u="$USER" -v s="$SYS" \
        'BEGIN { printf "%-4s %9.3f %+13.2f%% %10.2f %8.2f %8.2f\n", r, t, (t / (l + f) - 1) * 100, e, u, s }'
done
