#!/bin/bash
# The headless host built for node against the native one: the same script
# in two fresh copies of the game gives the same captures and the same files.
# The sound capture and every file the program writes must be identical byte
# for byte; the screenshots must hold identical pixels, byte for byte (the
# browser toolchain has no deflate library, so its PNGs store the rows
# uncompressed and the files themselves differ in size).
# Arguments: native-kestrion node-kestrion.js game-dir
set -euo pipefail
NATIVE=$(realpath "$1")
NODE_JS=$(realpath "$2")
GAME_DIR=$(realpath "$3")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
E2E_DIR=$(cd "$(dirname "$0")/../e2e" && pwd)
export E2E_DIR

# Logo, title, a game with turning, thrust and fire, the help text, the pause,
# the end of the game and the exit: every screen mode and the sound card.
cat > "$WORK/script.txt" <<'SCRIPT'
wait 2s
shot logo.png
wait 4500ms
shot title.png
key enter
wait 1500ms
shot start.png
down left
wait 700ms
up left
down up
wait 400ms
up up
key space
wait 200ms
key space
wait 300ms
shot play.png
down right
wait 1s
up right
key space
wait 1s
shot play2.png
key f1
wait 500ms
shot help.png
key esc
wait 500ms
key p
wait 300ms
shot pause.png
key f10
wait 2s
shot end.png
key esc
wait 1s
key y
wait 2s
SCRIPT

run() {  # name command...
    local name=$1; shift
    mkdir -p "$WORK/$name/game"
    find "$GAME_DIR" -maxdepth 1 -type f ! -name kestrion ! -name ksnloops ! -name kestrion.cfg ! -name kestrion.dat \
        ! -name joystick.ksn ! -name debug.out ! -name kestrion.prn ! -name '.*' -exec cp {} "$WORK/$name/game/" \;
    (cd "$WORK/$name/game" && timeout 120 "$@" --headless --script "$WORK/script.txt" --seconds 60 \
        --out "$WORK/$name/out" --audio "$WORK/$name/out/sound.wav" > "$WORK/$name/stdout" 2>&1) || {
        echo "$name run ended with status $?"; cat "$WORK/$name/stdout"; exit 1; }
}
run native "$NATIVE"
run node node "$NODE_JS"

cmp "$WORK/native/stdout" "$WORK/node/stdout" || { echo "the two runs printed different text"; exit 1; }
for dir in out game; do
    (cd "$WORK/native/$dir" && find . -type f | sort) > "$WORK/files-native"
    (cd "$WORK/node/$dir" && find . -type f | sort) > "$WORK/files-node"
    cmp "$WORK/files-native" "$WORK/files-node" || {
        echo "the two runs wrote different files in $dir:"; diff "$WORK/files-native" "$WORK/files-node"; exit 1; }
    while read -r f; do
        case "$f" in
        *.png)
            python3 - "$WORK/native/$dir/$f" "$WORK/node/$dir/$f" <<'PY' || { echo "$f: pictures differ"; exit 1; }
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb
a, b = read_rgb(sys.argv[1]), read_rgb(sys.argv[2])
assert a[:2] == b[:2], "sizes %r and %r" % (a[:2], b[:2])
assert b"".join(a[2]) == b"".join(b[2]), "pixels differ"
PY
            ;;
        *) cmp "$WORK/native/$dir/$f" "$WORK/node/$dir/$f" || { echo "$f differs"; exit 1; } ;;
        esac
    done < "$WORK/files-native"
done
n=$(wc -l < "$WORK/files-native")
test -s "$WORK/native/out/sound.wav" && test -s "$WORK/native/out/play.png" || { echo "the run captured nothing"; exit 1; }
echo "ok: node and native agree on $(ls "$WORK/native/out" | wc -l) captures and $n written files"
