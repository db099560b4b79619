#!/bin/sh
# Builds the fuzz targets with clang and runs each for SECONDS (default 60),
# keeping its corpus under build-fuzz/corpus/NAME.
set -e
SECONDS_EACH=${1:-60}
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKESTRION_FUZZ=ON -DKESTRION_SDL=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
export LSAN_OPTIONS="suppressions=$(pwd)/fuzz/lsan.supp"
status=0
for f in build-fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    mkdir -p "build-fuzz/corpus/$name"
    echo "== $name"
    "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -artifact_prefix="build-fuzz/$name-" \
        "build-fuzz/corpus/$name" 2>&1 | grep -E "^Done|ERROR|SUMMARY" || status=1
done
exit $status
