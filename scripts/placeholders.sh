#!/bin/bash
# Lists the placeholders that a binary still links: the weak definitions of
# src/stubs that no real definition has replaced.  A placeholder whose real
# definition has landed no longer shows (and its stub is then dead code, to
# be removed).
# Usage: scripts/placeholders.sh [BUILD_DIR [BINARY]]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-build}
BINARY=${2:-$BUILD/game/kestrion}
OBJECTS=$BUILD/CMakeFiles/kprogram.dir/src/stubs
[ -f "$BINARY" ] || { echo "no binary $BINARY" >&2; exit 1; }
# Weak symbols the binary defines (W: code, V: data).
weak=$(nm --defined-only "$BINARY" | awk '$2 ~ /^[WV]$/ {print $3}' | sort -u)
count=0
lines=""
shopt -s nullglob
for source in "$ROOT"/src/stubs/*.cpp; do
    name=$(basename "$source")
    object=$OBJECTS/$name.o
    [ -f "$object" ] || { echo "no object for src/stubs/$name under $OBJECTS" >&2; exit 1; }
    for symbol in $(nm --defined-only "$object" | awk '$2 ~ /^[WV]$/ {print $3}' | sort -u); do
        if grep -qxF -- "$symbol" <<< "$weak"; then
            lines+="  $(c++filt <<< "$symbol")  ($name)"$'\n'
            count=$((count + 1))
        fi
    done
done
echo "placeholders still linked into $(basename "$BINARY"): $count"
printf "%s" "$lines" | sort
