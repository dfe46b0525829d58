#!/bin/bash
# Memory of the commands whose input can be any size: the largest resident set
# of tarvic-cli (Maximum resident set size of /usr/bin/time -v) for each, with
# no board (the card commands on an image, --card-image). Target: 32 MB for
# every row, whatever the length of the range or the file.
#
#   bench/file_memory_bench.sh [BUILD_DIR] [GB]     (default: build, 1)
#
# GB sets the size of the big rows: the raw read's range and the tails of the
# BMP and the .snap (holes, so the disk holds little of them; the raw read's
# output file does take GB of disk for a moment).
set -euo pipefail

GB=${2:-1}
LIMIT_KB=$((32 * 1024))
. "$(dirname "$0")/common.sh"
bench_setup "${1:-build}" memory

cd "$DIR"
truncate -s $(((GB + 1) * 1024))M card.img
head -c $((4 << 20)) /dev/zero | tr '\0' '\377' > ones.bin

# A 320 x 256 picture with the 124-byte header that image tools write today,
# and a gigabyte (or GB of them) after its pixels.
python3 - <<'EOF'
import struct
w, h = 320, 256
pixels = bytes((x * 7 + y) & 255 for y in range(h) for x in range(w * 3))
info = struct.pack('<IiiHHIIiiII', 124, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + bytes(124 - 40)
at = 14 + 124
open('tail.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', at + len(pixels), 0, 0, at) + info + pixels)
open('tail.snap', 'wb').write(bytes([18]) + bytes(49152) + bytes(18))
EOF
truncate -s +${GB}G tail.bmp
truncate -s +${GB}G tail.snap

printf "%-44s %12s %8s %s\n" command "max RSS KB" target outcome
measure() {
    local name=$1
    shift
    local status=0
    /usr/bin/time -v -o time.out "$CLI" "$@" > cli.out 2>&1 || status=$?
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.out)
    printf "%-44s %12d %8s %s\n" "$name" "$kb" "$([ "$kb" -le $LIMIT_KB ] && echo ok || echo OVER)" \
        "$(tail -n 1 cli.out | cut -c1-60) (exit $status)"
}

measure "raw-read ${GB} GB of an image" --card-image card.img raw-read out.bin 0 $((GB * 1024))M
rm -f out.bin
measure "raw-compare 4 MB, every byte differs" --card-image card.img raw-compare ones.bin 0 4M
rm -f CardCompare.txt
measure "raw-write 4 MB to an image" --card-image card.img raw-write ones.bin 0 4M
measure "load-image V5 BMP with a ${GB} GB tail" load-image tail.bmp
measure "edit-snap --7ffd 1, 48K with a ${GB} GB tail" edit-snap tail.snap --7ffd 1
cat <<'NOTE'
A refused edit-snap (exit 1) is the expected answer: no snapshot is that long.
raw-compare exits 1 for the differences it found; its report is some 320 MB.
NOTE
