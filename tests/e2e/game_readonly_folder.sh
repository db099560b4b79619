#!/bin/bash
# A game folder that the player may not write: the game is played, the name
# typed and the table shown, status 0; the score table and the settings are
# each named once on standard error as not saved, and every file stays as it
# was.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
unset _DEBUG
python3 "$E2E_DIR/shared_folder.py" "$KESTRION" "$WORK/game" "$WORK" readonly
