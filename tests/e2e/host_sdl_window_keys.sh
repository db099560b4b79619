#!/bin/bash
# The window's keys as players expect them, on a virtual X server without a
# window manager and with openbox: the title and 128 x 128 icon, F12's
# screenshot and its line on standard error, F11 and Alt+Enter to
# fullscreen and back with the picture whole, integer scaling at larger
# window sizes (the X screen compared with the PC's screen scaled), SIGINT
# ending like a closed window, and the journal recorded in the window
# replaying headless to the same screenshots and settings.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
. "$E2E_DIR/window_session.bash"
window_sessions keys
