# What the whole-program benches share; sourced, after `set -euo pipefail`.
#
#   bench_setup BUILD NAME   checks that BUILD/bin has tarvic-cli and tarvic-sim,
#                            sets CLI and SIM to their full paths and DIR to a
#                            temporary start directory, removed at the end
#   start_sim ARG...         tarvic-sim in DIR with ARG..., once it is ready
#   stop_sim                 stops it

bench_setup() {
    CLI=$1/bin/tarvic-cli
    SIM=$1/bin/tarvic-sim
    for program in "$CLI" "$SIM"; do
        [ -x "$program" ] || { echo "no $program: build tarvic-cli and tarvic-sim first" >&2; exit 2; }
    done
    CLI=$(realpath "$CLI")
    SIM=$(realpath "$SIM")
    DIR=$(mktemp -d "/tmp/tarvic-$2-bench-XXXXXX")
    SIM_PID=
    trap bench_cleanup EXIT
}

bench_cleanup() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    fi
    rm -rf "$DIR"
}

start_sim() {
    rm -f "$DIR/sim.out"
    "$SIM" --dir "$DIR" "$@" > "$DIR/sim.out" 2>&1 &
    SIM_PID=$!
    for _ in $(seq 50); do grep -q '^ready' "$DIR/sim.out" && break; sleep 0.1; done
}

stop_sim() {
    kill "$SIM_PID"; wait "$SIM_PID" 2>/dev/null || true; SIM_PID=
}
