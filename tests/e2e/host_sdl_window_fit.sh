#!/bin/bash
# Fit scaling (--scaling fit) in a wide and a tall window, on a virtual X
# server without a window manager and with openbox: the picture as large
# as fits at 4:3, centred, black round it; SIGTERM ending like a closed
# window.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
. "$E2E_DIR/window_session.bash"
window_sessions fit
