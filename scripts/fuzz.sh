#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for
# SECONDS (default 60), one after the other on one core. A finding stops the
# run: the input that shows it is left in build-fuzz/findings/<target>/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

source scripts/packages.sh
install_missing clang libclang-rt-14-dev

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIC_FUZZ=ON \
    -DTARVIC_WINDOW=OFF -DTARVIC_TESTS=OFF -DTARVIC_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(snap_file_fuzz board_settings_fuzz config_file_fuzz bit_file_fuzz
                                     monitor_replies_fuzz picture_import_fuzz cli_args_fuzz
                                     fat_entry_fuzz mmc_file_fuzz card_compare_fuzz card_replies_fuzz
                                     item_screen_fuzz)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The targets write files (and the program syncs them): a scratch directory
# in memory keeps the runs from waiting on the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
status=0
for target in "${targets[@]}"; do
    # The seeds stay as they are in the repository; what the fuzzer adds goes
    # to build-fuzz/corpus/<target>/, kept between runs.
    work=build-fuzz/corpus/$target
    findings=build-fuzz/findings/$target
    mkdir -p "$work" "$findings"
    # Room for a whole block in the board's replies and in a picture.
    case $target in
        monitor_replies_fuzz|card_replies_fuzz) limit=(-max_len=8192 -len_control=0) ;;
        picture_import_fuzz) limit=(-max_len=8192) ;;
        # Files shorter than, as long as and longer than the largest range (8 KB).
        card_compare_fuzz) limit=(-max_len=9000 -len_control=0) ;;
        # A whole 16K item (64 + 32 sectors) and some.
        mmc_file_fuzz) limit=(-max_len=17000) ;;
        # A picture's 85 sectors after its entry; longer files are stretched by the input.
        item_screen_fuzz) limit=(-max_len=44000) ;;
        *) limit=() ;;
    esac
    echo "== $target: $seconds s"
    if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" "${limit[@]}" \
            -print_final_stats=1 -artifact_prefix="$(pwd)/$findings/" \
            "$(pwd)/$work" "$(pwd)/fuzz/corpus/$target" > "build-fuzz/$target.log" 2>&1; then
        echo "   FINDING: see build-fuzz/$target.log and $findings/"
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+[[:space:]]+DONE' "build-fuzz/$target.log" | tail -2 | sed 's/^/   /'
done
exit $status
