#!/bin/bash
# Headless play with the audio captured: the ship fires three shots and
# thrusts once.  The WAV must hold silence (80h) before play and between
# the sounds; each shot (found by matching the shot effect's own samples)
# must start within one frame plus the mixing latency of the key press that
# fired it; the engine noise must be there while the ship thrusts.  With
# --no-sound the whole capture is silence.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"

{
    echo "wait 6500ms"
    echo "key enter"
    echo "wait 1ticks"
    echo "key k"  # the device question: keyboard
    echo "wait 445ms"
    for i in 1 2 3; do
        echo "key ctrl"
        echo "wait 1500ms"
    done
    echo "down up"
    echo "wait 400ms"
    echo "up up"
    echo "wait 2s"
    echo "key esc"
    echo "wait 2s"
} > "$WORK/script.txt"

cd "$WORK/game"
for mode in sound nosound; do
    flags=""
    [ $mode = nosound ] && flags="--no-sound"
    rm -f kestrion.cfg
    timeout 120 "$KESTRION" --headless $flags --script "$WORK/script.txt" --out "$WORK/out-$mode" \
        --audio "$WORK/$mode.wav" > "$WORK/stdout-$mode" 2>&1 || true
    if [ ! -s "$WORK/$mode.wav" ]; then
        echo "no audio written ($mode)"; cat "$WORK/stdout-$mode"; exit 1
    fi
done

python3 "$E2E_DIR/sound_play.py" "$WORK/sound.wav" "$WORK/nosound.wav" "$WORK/game"
