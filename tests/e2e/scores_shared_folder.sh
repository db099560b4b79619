#!/bin/bash
# Three headless copies of the game on one folder end a game at once with a
# score that enters the Hall Of Fame, 20 times over: every entry is kept and
# the games counter is exact.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
unset _DEBUG
python3 "$E2E_DIR/shared_folder.py" "$KESTRION" "$WORK/game" "$WORK" race
