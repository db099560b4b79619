#!/bin/bash
# The drum-loop player in the window host under SDL's dummy drivers: it plays
# a loop of the demo library through the sound device until the song is
# over and ends by itself with status 0; its capture, named relative to
# where the player started (not to the library's folder, which becomes the
# machine's drive), holds the loop's thumps at their steps (sound_loops.py).
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
KSNLOOPS="$GAME_DIR/ksnloops"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK"
mkdir captures

"$KSNLOOPS" --headless --list game/demo.drl fill > fill.list
status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$KSNLOOPS" --audio captures/fill.wav game/demo.drl fill \
    > fill.out 2>&1 || status=$?
[ $status -eq 0 ] || { echo "FAIL: the window player ended with $status"; cat fill.out; exit 1; }
[ -s captures/fill.wav ] || { echo "FAIL: no capture where it was named"; ls -R; cat fill.out; exit 1; }
[ ! -e game/captures ] || { echo "FAIL: the capture went into the library's folder"; exit 1; }
python3 "$E2E_DIR/sound_loops.py" "$WORK/game" fill.list captures/fill.wav
echo "ok"
