#!/bin/sh
# Builds the fuzz targets of fuzz/ with clang's libFuzzer and runs every one:
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 60)
#   scripts/fuzz.sh --runs N    each target for N inputs (what CI runs)
# Only the fuzz targets are built in the fuzz tree (build-fuzz/): everything
# there is compiled for the fuzzer, and only the targets link its runtime.
# A target's corpus is kept under build-fuzz/corpus/NAME, its output in
# build-fuzz/NAME.log and an input that fails it as build-fuzz/NAME-crash-...
# The status is non-zero when a target is missing or fails.
set -e
if [ "${1:-}" = "--runs" ]; then
    limit="-runs=${2:?--runs needs a number}"
else
    limit="-max_total_time=${1:-60}"
fi
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKESTRION_FUZZ=ON -DKESTRION_SDL=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets
export LSAN_OPTIONS="suppressions=$(pwd)/fuzz/lsan.supp"
# Absolute paths: the targets work in a private folder of their own.
out=$(pwd)/build-fuzz
status=0
# Every target starts from valid inputs of its format as well (fuzz/seeds.py,
# partly from the data files of a built game).
rm -rf "$out/seeds"
if ! python3 fuzz/seeds.py "$out/seeds" "${KESTRION_GAME_DIR:-build/game}"; then
    echo "== seeds: some targets lack valid inputs (build the game first: make build)"
    status=1
fi
for src in fuzz/*.cpp; do
    name=fuzz_$(basename "$src" .cpp)
    f=build-fuzz/$name
    if [ ! -x "$f" ]; then
        echo "== $name: not built"
        status=1
        continue
    fi
    mkdir -p "$out/corpus/$name"
    echo "== $name"
    if "$f" "$limit" -rss_limit_mb=2048 -artifact_prefix="$out/$name-" \
        "$out/corpus/$name" "$out/seeds/$name" > "$out/$name.log" 2>&1; then
        grep -E "^Done" "$out/$name.log" || true
    else
        echo "$name FAILED:"
        grep -E -A30 "ERROR|SUMMARY|deadly signal" "$out/$name.log" | head -60 || tail -20 "$out/$name.log"
        status=1
    fi
done
exit $status
