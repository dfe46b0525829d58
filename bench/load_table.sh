#!/bin/bash
# The PC-to-board commands through the whole program, tarvic-cli against
# tarvic-sim --pace, at both line speeds and under three loads: quiet, four
# busy loops, and stress-ng --cpu 2 --io 1 where it is installed. Each cell
# gives the failures of RUNS runs and the worst lateness: how far the slowest
# run went past the fastest run of the same command and speed when quiet.
# Goal: no failure in any cell at normal priority.
#
#   bench/load_table.sh [BUILD_DIR] [RUNS] [TESTDATA] [HOLD_MS]
#       default: build 10 ../shared/testdata 0
#   HOLD_MS: tarvic-sim --hold-short-replies, a USB adapter's latency timer
#   (16 for an FTDI adapter's default) for a row of its own.
#   LOADS="quiet busy4 stress" in the environment: the loads to run.
set -euo pipefail

RUNS=${2:-10}
TESTDATA=${3:-../shared/testdata}
HOLD=${4:-0}
BIT=$TESTDATA/xc3s50an.bit
[ -r "$BIT" ] || { echo "no $BIT" >&2; exit 2; }
BIT=$(realpath "$BIT")
. "$(dirname "$0")/common.sh"
bench_setup "${1:-build}" load

# The files the commands send: a 48K block, a 48K snapshot, a 64K ROM, a
# 16K ROM, a 16K boot block, and a card with one 128K item and its backup.
head -c 49152 /dev/urandom > "$DIR/block.bin"
{ head -c 27 /dev/zero; head -c 49152 /dev/urandom; } > "$DIR/game.snap"
head -c 65536 /dev/urandom > "$DIR/rom64.rom"
head -c 16384 /dev/urandom > "$DIR/rom16.rom"
head -c 16384 /dev/urandom > "$DIR/boot.bin"

declare -A ARGS=(
    [tx48]="load-block block.bin 0 49152 + tx 16384 49152"
    [upload-snap]="upload-snap game.snap"
    [upload-rom64]="upload-rom64 rom64.rom"
    [flash-rom]="flash-rom rom16.rom 4"
    [fpga-bootload]="fpga-bootload boot.bin"
    [bit-program]="bit-program $BIT"
    [spi-bootrom]="spi-bootrom rom16.rom"
    [restore128]="restore 1 1"
)
COMMANDS="tx48 upload-snap upload-rom64 flash-rom fpga-bootload bit-program spi-bootrom restore128"

LOAD_PIDS=()
start_load() {
    case $1 in
    quiet) ;;
    busy4) for _ in 1 2 3 4; do sh -c 'while :; do :; done' & LOAD_PIDS+=($!); done ;;
    stress) stress-ng --cpu 2 --io 1 --quiet & LOAD_PIDS+=($!) ;;
    esac
}
stop_load() {
    for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait "${LOAD_PIDS[@]}" 2>/dev/null || true
    LOAD_PIDS=()
}
trap 'stop_load; bench_cleanup' EXIT

# The backup the restore sends: one 128K item for slot 1 of a store the
# simulator lays out at 0 on each start.
prepare_card() {
    rm -rf "$DIR/card.img" "$DIR/mmc-backup"
    mkdir -p "$DIR/mmc-backup"
    { printf '\0\0\x08Load'; head -c 57 /dev/zero; head -c 131072 /dev/urandom; } > "$DIR/mmc-backup/[0001] Load (128K).mmc"
}

run_once() {                                 # hardware, command; prints "ok SECONDS" or "fail SECONDS"
    local extra=()
    [ "$2" = restore128 ] && { prepare_card; extra=(--card "$DIR/card.img" --card-mb 300 --format-card 0); }
    [ "$HOLD" -gt 0 ] && extra+=(--hold-short-replies "$HOLD")
    start_sim --hardware "$1" --pace "${extra[@]}"
    local start end status=ok
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    (cd "$DIR" && "$CLI" --hardware "$1" --yes ${ARGS[$2]} > "$DIR/cli.out" 2>&1) || status=fail
    end=$(date +%s.%N)
    stop_sim
    echo "$status $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')"
}

# LOADS in the environment picks some of them (the adapter row needs only "quiet").
if [ -z "${LOADS:-}" ]; then
    LOADS="quiet busy4"
    command -v stress-ng > /dev/null && LOADS="$LOADS stress"
fi
printf "%-14s %-7s %-7s %8s %10s %10s\n" command baud load failed "best s" "worst late"
declare -A BEST
for hardware in 1 0; do
    baud=$([ $hardware = 1 ] && echo 115200 || echo 19200)
    for load in $LOADS; do
        start_load "$load"
        for command in $COMMANDS; do
            failed=0; worst=0
            for _ in $(seq 1 "$RUNS"); do
                read -r status seconds < <(run_once "$hardware" "$command")
                [ "$status" = ok ] || failed=$((failed + 1))
                key="$command/$hardware"
                if [ "$load" = quiet ]; then
                    BEST[$key]=$(awk -v a="${BEST[$key]:-1e9}" -v b="$seconds" 'BEGIN { print (b < a ? b : a) }')
                fi
                worst=$(awk -v w="$worst" -v s="$seconds" -v b="${BEST[$key]:-$seconds}" \
                    'BEGIN { l = s - b; print (l > w ? l : w) }')
            done
            printf "%-14s %-7s %-7s %5d/%-2d %10.2f %+10.2f\n" "$command" "$baud" "$load" "$failed" "$RUNS" \
                "${BEST[$command/$hardware]:-0}" "$worst"
        done
        stop_load
    done
done
