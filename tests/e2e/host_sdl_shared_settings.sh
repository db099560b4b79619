#!/bin/bash
# The window host under SDL's dummy drivers runs while a headless copy of the
# game in the same folder changes the sound setting with F5 and exits: the
# window's exit keeps that setting.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
copy_game "$GAME_DIR" "$WORK/game"
unset _DEBUG
python3 "$E2E_DIR/shared_folder.py" "$KESTRION" "$WORK/game" "$WORK" window
