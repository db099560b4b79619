# Sourced by the download tests:
#   bash tests/package/NAME_test.sh [VERSION [GAME_DIR]]
# VERSION names the artifacts in the downloads folder ($KESTRION_DIST, else
# dist/ of the source tree; default: scripts/dist-version.sh), GAME_DIR is a
# build's game folder whose title screen the unpacked game must show too.
# A test whose artifact or tools are missing is skipped (status 77, which
# ctest counts as skipped) with a line that says why, unless
# KESTRION_PACKAGE_REQUIRED=1 (`make test-package`) makes that a failure.
# Gives ROOT, VERSION, DIST, GAME_DIR, WORK (removed at the end), bad and
# play_title.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
VERSION=${1:-$(sh "$ROOT/scripts/dist-version.sh")}
GAME_DIR=${2:+$(realpath "$2")}
DIST=${KESTRION_DIST:-$ROOT/dist}
skip() {
    if [ "${KESTRION_PACKAGE_REQUIRED:-0}" = 1 ]; then
        echo "FAIL: $*"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The per-user folders are the scratch folder's, and no sound server is
# reached.
export XDG_DATA_HOME="$WORK/xdg-data" XDG_CONFIG_HOME="$WORK/xdg-config"
export PULSE_SERVER="unix:$WORK/no-sound-server"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# play_title NAME PROGRAM: the game, started in an empty folder of its own,
# plays past the logo to the title screen headless; the status is 0, the
# data were found, the folder holds only the screenshot, and the title
# screen is the build's (when GAME_DIR names one).
printf 'wait 4s\nkey space\nwait 2s\nshot title.png\n' > "$WORK/title.txt"
play_title() {
    local name=$1 program=$2 status=0
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && timeout 60 "$program" --headless --script "$WORK/title.txt" --out shots \
        > "$WORK/$name.out" 2>&1) || status=$?
    [ "$status" = 0 ] || { bad "$name: status $status"; cat "$WORK/$name.out"; return; }
    grep -q "Unable to access file" "$WORK/$name.out" && bad "$name: the game did not find its data"
    [ -s "$WORK/$name/shots/title.png" ] || bad "$name: no title screen"
    [ "$(ls -A "$WORK/$name")" = shots ] || bad "$name: the game wrote into the folder it started in: $(ls -A "$WORK/$name")"
    if [ -n "$GAME_DIR" ]; then
        if [ ! -f "$WORK/reference/shots/title.png" ]; then
            mkdir -p "$WORK/reference"
            (cd "$WORK/reference" && XDG_DATA_HOME="$WORK/xdg-reference" timeout 60 "$GAME_DIR/kestrion" --headless \
                --script "$WORK/title.txt" --out shots > /dev/null 2>&1)
        fi
        cmp -s "$WORK/reference/shots/title.png" "$WORK/$name/shots/title.png" \
            || bad "$name: the title screen differs from the build's"
    fi
}

# play_loops NAME PROGRAM: the drum-loop player in an empty folder plays the
# library that comes with the game into a capture.
play_loops() {
    local name=$1 program=$2 status=0
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && timeout 60 "$program" --headless --seconds 2 --audio demo.wav demo.drl \
        > "$WORK/$name.out" 2>&1) || status=$?
    [ "$status" = 0 ] || { bad "$name: status $status"; cat "$WORK/$name.out"; return; }
    [ "$(stat -c %s "$WORK/$name/demo.wav" 2> /dev/null || echo 0)" -gt 44 ] || bad "$name: no sound captured"
}
