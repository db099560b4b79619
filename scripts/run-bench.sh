#!/bin/sh
# Runs every benchmark of the build tree given as the first argument.
# The sound through the window host's real path runs for
# KESTRION_BENCH_MINUTES minutes (default 10) with SDL's dummy driver and,
# when PulseAudio is installed, through a PulseAudio server of its own on a
# null sink, both at once.
set -e
BUILD=${1:-build}
MINUTES=${KESTRION_BENCH_MINUTES:-10}
status=0
for b in "$BUILD"/bench_*; do
    [ -x "$b" ] || continue
    [ "$(basename "$b")" = bench_host_sound ] && continue
    echo "== $(basename "$b")"
    "$b" || status=1
done

if [ -x "$BUILD/bench_host_sound" ]; then
    echo "== bench_host_sound ($MINUTES min of play, SDL's dummy driver and PulseAudio side by side)"
    work=$(mktemp -d)
    "$BUILD/bench_host_sound" "$MINUTES" dummy > "$work/dummy.txt" 2>&1 &
    dummy=$!
    pa=""
    sound=""
    if command -v pulseaudio > /dev/null 2>&1; then
        # A server of our own, reached by its socket only, playing into a null sink.
        # The null sink, while no stream plays, renders 2 s ahead at a time and
        # does not take that back when a stream asks for a low latency (a sound
        # card's sink does), so every new stream would wait up to 2 s before
        # its first frame plays; norewinds=1 keeps its idle blocks at 50 ms.
        HOME=$work XDG_RUNTIME_DIR=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
            -L "module-null-sink norewinds=1" -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" \
            > "$work/pulseaudio.log" 2>&1 &
        pa=$!
        i=0
        while [ ! -S "$work/native" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
        PULSE_SERVER=unix:$work/native "$BUILD/bench_host_sound" "$MINUTES" pulseaudio > "$work/pulse.txt" 2>&1 &
        sound=$!
    fi
    wait "$dummy" || status=1
    cat "$work/dummy.txt"
    if [ -n "$sound" ]; then
        wait "$sound" || status=1
        cat "$work/pulse.txt"
    else
        echo "host sound (pulseaudio): PulseAudio is not installed; left out"
    fi
    [ -n "$pa" ] && kill "$pa" 2> /dev/null && wait "$pa" 2> /dev/null
    rm -rf "$work"
fi

# The browser page in headless chromium beside a bare canvas page (bench/web.js).
echo "== bench/web.js"
if [ ! -f "$BUILD/web/index.html" ]; then
    echo "web: no browser build in $BUILD/web (make web); left out"
elif [ ! -x "${CHROMIUM:-/usr/bin/chromium}" ] || ! command -v node > /dev/null 2>&1 || [ ! -d node_modules/puppeteer-core ]; then
    echo "web: chromium, node or puppeteer-core (node_modules) is missing; left out"
else
    node bench/web.js "$BUILD/web" || status=1
fi
exit $status
