# Sourced first by every end-to-end script.  ctest runs each script as
#   bash SCRIPT path-to-kestrion game-dir
# and this prologue gives it KESTRION and GAME_DIR (those two, absolute),
# WORK (a scratch folder removed when the script ends) and E2E_DIR (this
# folder, where the Python checks beside the scripts find screenshot.py).
# copy_game SRC DEST puts a fresh copy of the game directory's data files into
# DEST (created), without the program and without the files a run writes, so
# that every run starts clean.
# run_game ARGS... runs the game headless with ARGS (within 60 s), its output
# in $WORK/stdout.txt, and ends the script when its status is not 0.
KESTRION=$(realpath "$1")
GAME_DIR=$(realpath "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export E2E_DIR
# The per-user folders (the game's files, the window's settings) are the
# scratch folder's, never the home of whoever runs the tests.
export XDG_DATA_HOME="$WORK/xdg-data" XDG_CONFIG_HOME="$WORK/xdg-config"
# No sound server but one in the scratch folder, which is never there: a
# window's sound device is never the desktop's, and no sound server is
# started for the run (that would leave its folder in /tmp behind).
export PULSE_SERVER="unix:$WORK/no-sound-server"
copy_game() {
    mkdir -p "$2"
    find "$1" -maxdepth 1 -type f ! -name kestrion ! -name ksnloops ! -name kestrion.cfg ! -name kestrion.dat \
        ! -name debug.out ! -name kestrion.prn ! -name '.*' -exec cp {} "$2/" \;
}
run_game() {
    local status=0
    timeout 60 "$KESTRION" --headless "$@" > "$WORK/stdout.txt" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        echo "exit status $status, expected 0"
        cat "$WORK/stdout.txt"
        exit 1
    fi
}
