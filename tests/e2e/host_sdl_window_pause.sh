#!/bin/bash
# --pause-inactive, on a virtual X server without a window manager and with
# openbox: while another window has the focus the machine's clock stands
# still; without the option it goes on.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
. "$E2E_DIR/window_session.bash"
window_sessions pause
