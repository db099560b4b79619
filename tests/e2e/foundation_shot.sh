#!/bin/bash
# A script that lets the logo go, waits two seconds in the game and takes a
# shot gives a 640 x 480 PNG of the game screen, and two runs of it give
# identical files.
# Arguments: path-to-kestrion game-dir
set -euo pipefail
KESTRION=$(realpath "$1")
GAME_DIR=$(realpath "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/game_copy.bash"
# The logo stays up for 50 ticks at least; a key after that ends it.
printf 'wait 4s\nkey space\nwait 2s\nshot game.png\n' > "$WORK/script.txt"
for run in 1 2; do
    # Each run plays in a fresh copy of the game's directory, so that the
    # files it writes (settings, scores, log) are its own.
    copy_game "$GAME_DIR" "$WORK/game$run"
    cd "$WORK/game$run"
    timeout 60 "$KESTRION" --headless --script "$WORK/script.txt" --out "$WORK/out$run" > "$WORK/stdout$run" || {
        echo "run $run ended with status $?"; exit 1; }
    test -s "$WORK/out$run/game.png" || { echo "run $run wrote no screenshot"; exit 1; }
done

python3 - "$WORK/out1/game.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, ihdr = 8, b"", None
while pos < len(data):
    (length,) = struct.unpack(">I", data[pos:pos + 4])
    ctype = data[pos + 4:pos + 8]
    body = data[pos + 8:pos + 8 + length]
    (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
    assert zlib.crc32(ctype + body) == crc, "bad CRC in %r" % ctype
    if ctype == b"IHDR":
        ihdr = struct.unpack(">IIBBBBB", body)
    elif ctype == b"IDAT":
        idat += body
    pos += 12 + length
w, h, depth, colour = ihdr[:4]
assert (w, h) == (640, 480), "screenshot is %dx%d, not 640x480" % (w, h)
assert depth == 8 and colour == 2
raw = zlib.decompress(idat)
assert len(raw) == h * (1 + 3 * w), "pixel data has the wrong size"
PY

cmp "$WORK/out1/game.png" "$WORK/out2/game.png" || { echo "two runs gave different screenshots"; exit 1; }
# Everything else the two runs wrote is the same too.
(cd "$WORK/game1" && find . -type f | sort) > "$WORK/files1"
(cd "$WORK/game2" && find . -type f | sort) > "$WORK/files2"
cmp "$WORK/files1" "$WORK/files2" || { echo "two runs wrote different files"; exit 1; }
while read -r f; do
    cmp "$WORK/game1/$f" "$WORK/game2/$f" || { echo "two runs wrote different $f"; exit 1; }
done < "$WORK/files1"
for f in $(cd "$WORK/out1" && ls); do
    cmp "$WORK/out1/$f" "$WORK/out2/$f" || { echo "two runs wrote different $f"; exit 1; }
done
echo "ok"
