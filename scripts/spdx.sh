#!/usr/bin/env bash
# Puts the license line "// SPDX-License-Identifier: GPL-3.0-or-later" at the
# top of every C++ source and header of the program, its tests, benchmarks
# and fuzz targets (tests/data excluded), where it is not yet: it becomes the
# first line of the file's first comment. Run again after adding files.
set -euo pipefail
cd "$(dirname "$0")/.."
line='// SPDX-License-Identifier: GPL-3.0-or-later'
find app link screen snapshot card firmware cli sim window tests bench fuzz \
     -path tests/data -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print |
while IFS= read -r file; do
    grep -q 'SPDX-License-Identifier:' "$file" && continue
    { printf '%s\n' "$line"; cat "$file"; } > "$file.spdx" && mv "$file.spdx" "$file"
done
