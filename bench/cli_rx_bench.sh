#!/bin/bash
# Speed of a 48K "RX block" through the whole program: tarvic-cli against
# tarvic-sim --pace, which sends at the real line speed (115,200 baud on
# hardware type 1, 10 bits a byte). Targets: the transfer within 3 % of the
# line time, and tarvic-cli's CPU time (user + sys) under 5 % of one core.
#
#   bench/cli_rx_bench.sh [BUILD_DIR] [RUNS]     (default: build, 3 runs)
set -euo pipefail

RUNS=${2:-3}
ADDRESS=16384
LENGTH=49152
BAUD=115200
. "$(dirname "$0")/common.sh"
bench_setup "${1:-build}" rx

# The reply is one lead byte, the data, two sum bytes and one trail byte.
LINE_TIME=$(awk -v n=$((LENGTH + 4)) -v b=$BAUD 'BEGIN { printf "%.3f", n * 10 / b }')
echo "rx $ADDRESS $LENGTH at $BAUD baud: line time of the reply ${LINE_TIME} s"
printf "%-4s %10s %9s %10s %9s %10s %8s %8s %9s\n" \
    run "board s" "vs line" "cli s" "vs line" "process s" "user s" "sys s" "cpu/xfer"

for run in $(seq 1 "$RUNS"); do
    rm -f "$DIR/sim.trace" "$DIR/cli.trace"
    start_sim --hardware 1 --pace --trace "$DIR/sim.trace"

    (cd "$DIR" && /usr/bin/time -f "%e %U %S" -o "$DIR/time.out" \
        "$CLI" --hardware 1 --trace cli.trace rx $ADDRESS $LENGTH > "$DIR/cli.out" 2>&1) ||
        { echo "tarvic-cli failed:" >&2; cat "$DIR/cli.out" >&2; exit 1; }

    stop_sim

    # On the board's clock: from the block header it received (the first burst
    # after its 'p' prompt) to the last burst of the reply it sent.
    BOARD=$(awk '$2 == "rx" && prompted && start == "" { start = $1 }
                 $2 == "tx" && $3 == "70" { prompted = 1 }
                 $2 == "tx" && start != "" && !done { last = $1 }
                 $2 == "rx" && start != "" && $1 > start { done = 1 }
                 END { printf "%.3f", last - start }' "$DIR/sim.trace")
    # On tarvic-cli's clock: from sending the header to the last byte of the reply.
    CLI_TIME=$(awk '$2 == "<" && $3 == "70" { prompted = 1; next }
                    $2 == ">" && prompted && start == "" { start = $1; next }
                    $2 == "<" && start != "" && !done { last = $1 }
                    $2 == ">" && start != "" { done = 1 }
                    END { printf "%.3f", last - start }' "$DIR/cli.trace")
    read -r WALL USER SYS < "$DIR/time.out"
    awk -v run="$run" -v b="$BOARD" -v c="$CLI_TIME" -v line="$LINE_TIME" -v w="$WALL" \
        -v u="$USER" -v s="$SYS" \
        'BEGIN { printf "%-4s %10.3f %+8.1f%% %10.3f %+8.1f%% %10.2f %8.2f %8.2f %8.1f%%\n",
                 run, b, (b / line - 1) * 100, c, (c / line - 1) * 100, w, u, s, (u + s) / c * 100 }'
done
cat <<'NOTE'
board s: how long the simulated board took to send the reply (its own pacing);
cli s: header sent to last byte received, as tarvic-cli saw it; the difference is
what tarvic-cli adds. process s: the whole run, with start-up, log-in, register
request, log-out and the 1 s pause of the shut-down. cpu/xfer: all of
tarvic-cli's CPU time (user + sys, trace writing included) over cli s.
NOTE
