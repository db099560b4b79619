#!/bin/bash
# Lists the placeholders that a binary still links: the weak definitions of
# src/stubs that no real definition has replaced.  A placeholder whose real
# definition has landed no longer shows; one that stays in the list after its
# facility was built shadows nothing and is left over.
# Usage: scripts/placeholders.sh [BUILD_DIR [BINARY]]
set -euo pipefail
BUILD=${1:-build}
BINARY=${2:-$BUILD/game/kestrion}
STUBS=$BUILD/CMakeFiles/kprogram.dir/src/stubs
shopt -s nullglob
objects=("$STUBS"/*.o)
if [ ${#objects[@]} -eq 0 ]; then
    echo "no placeholder objects under $STUBS" >&2
    exit 1
fi
[ -f "$BINARY" ] || { echo "no binary $BINARY" >&2; exit 1; }
# Weak symbols the binary defines (W: code, V: data).
weak=$(nm --defined-only "$BINARY" | awk '$2 ~ /^[WV]$/ {print $3}' | sort -u)
count=0
lines=""
for object in "${objects[@]}"; do
    source=$(basename "$object" .o)
    for symbol in $(nm --defined-only "$object" | awk '$2 ~ /^[WV]$/ {print $3}' | sort -u); do
        if grep -qxF -- "$symbol" <<< "$weak"; then
            lines+="  $(c++filt <<< "$symbol")  ($source)"$'\n'
            count=$((count + 1))
        fi
    done
done
echo "placeholders still linked into $(basename "$BINARY"): $count"
printf "%s" "$lines" | sort
