#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and the
# checked standard library into build-asan/ and runs the whole suite there.
# The tarvic-cli and tarvic-sim processes the tests start are the sanitized
# builds too; every report of any process goes to build-asan/sanitizer/, and
# one report there fails the run even when the test around it passed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null

# clang (installed by setup.sh): its sanitizers share one runtime, so
# undefined behaviour is reported to the same log files as memory errors
# (GCC's prints it on stderr only).
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVIC_SANITIZE=ON -DTARVIC_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"

reports=$(pwd)/build-asan/sanitizer
rm -rf "$reports"
mkdir -p "$reports"
# A report ends the process with status 86, which no command of ours uses, so
# a test that expects a failure cannot take a report for it.
common="halt_on_error=1:exitcode=86:log_path=$reports/report:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="$common"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
status=0
# As in scripts/test.sh, most tests wait rather than compute; the sanitized
# programs compute more, so fewer at a time.
ctest --test-dir build-asan --output-on-failure -j"$(( $(nproc) * 4 ))" --timeout 600 || status=1
if compgen -G "$reports/report*" >/dev/null; then
    echo "Sanitizer reports:"
    for report in "$reports"/report*; do
        echo "--- $report"
        cat "$report"
    done
    status=1
fi
exit $status
