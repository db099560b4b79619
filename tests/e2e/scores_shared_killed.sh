#!/bin/bash
# A copy of the game is killed (SIGKILL) inside its save of the score table,
# while it holds the lock: the next copy's save succeeds at once and takes
# away the temporary file left behind.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
unset _DEBUG
python3 "$E2E_DIR/shared_folder.py" "$KESTRION" "$WORK/game" "$WORK" killed
