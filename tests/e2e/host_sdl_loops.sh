#!/bin/bash
# The drum-loop player in the window host under SDL's dummy drivers: it plays
# a loop of the demo library through the sound device until the song is
# over and ends by itself with status 0; its capture, named relative to
# where the player started (not to the library's folder, which becomes the
# machine's drive), holds the song.  The window host keeps to the wall clock,
# so a loaded machine may shift a hit by a pump; the sample-exact comparison
# with the sum of the thumps is the headless player's (sound_loops.sh).
# Arguments: path-to-kestrion game-dir
set -euo pipefail
. "$(dirname "$0")/prologue.bash"
KSNLOOPS="$GAME_DIR/ksnloops"
copy_game "$GAME_DIR" "$WORK/game"
cd "$WORK"
mkdir captures

status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$KSNLOOPS" --audio captures/fill.wav game/demo.drl fill \
    > fill.out 2>&1 || status=$?
[ $status -eq 0 ] || { echo "FAIL: the window player ended with $status"; cat fill.out; exit 1; }
[ -s captures/fill.wav ] || { echo "FAIL: no capture where it was named"; ls -R; cat fill.out; exit 1; }
[ ! -e game/captures ] || { echo "FAIL: the capture went into the library's folder"; exit 1; }
python3 - captures/fill.wav <<'PY'
import sys, wave
w = wave.open(sys.argv[1], "rb")
data = w.readframes(w.getnframes())
loud = sum(1 for b in data if abs(b - 128) > 8)
seconds = w.getnframes() / w.getframerate()
if seconds < 1.0 or loud < 1000:
    sys.exit(f"FAIL: the capture holds {seconds:.2f} s with {loud} loud samples")
PY
echo "ok"
