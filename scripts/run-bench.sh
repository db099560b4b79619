#!/bin/sh
# Runs every benchmark of the build tree given as the first argument.
set -e
BUILD=${1:-build}
status=0
for b in "$BUILD"/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" || status=1
done
exit $status
