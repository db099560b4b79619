#!/bin/bash
# The Windows build's window under wine, on a virtual X server of its own:
# the window called Kestrion opens and shows the title picture, and closed
# (Alt+F4) the game saves its settings and ends with status 0.  The title's
# colours are those of the Linux build's headless screenshot of the title
# (its most common colours, each on a share of the window's picture like
# the share it has on the screenshot).  The window's picture is kept as a
# PNG file for a person to look at.
#   window_title.sh LINUX_GAME_DIR WINDOWS_GAME_DIR KEEP.png WINE_PREFIX
# The window runs in a wine prefix of its own (WINE_PREFIX, made on first
# use): the headless tests' wine, started without a display, cannot show
# windows, and its server with its desktop is shared by all its programs.
set -euo pipefail
LINUX_GAME=$(realpath "$1")
WINDOWS_GAME=$(realpath "$2")
KEEP=$3
export KESTRION_WINEPREFIX=$4
HERE=$(cd "$(dirname "$0")" && pwd)
WINE="$HERE/../../scripts/windows-wine.sh"
E2E_DIR="$HERE/../e2e"
for tool in Xvfb xdotool xwd; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh test)"; exit 1; }
done
WORK=$(mktemp -d)
xvfb_pid="" game_pid=""
cleanup() {
    if [ -n "$game_pid" ]; then kill "$game_pid" 2> /dev/null; wait "$game_pid" 2> /dev/null || true; fi
    # This prefix's wine server (and the desktop it keeps on this test's X
    # server) ends with the test.
    WINEPREFIX="$KESTRION_WINEPREFIX" wineserver -k 2> /dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null; wait "$xvfb_pid" 2> /dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
export PULSE_SERVER="unix:$WORK/no-sound-server"

# The title as the Linux build shows it, headless.
mkdir -p "$WORK/linux" "$WORK/out"
find "$LINUX_GAME" -maxdepth 1 -type f ! -name 'kestrion*' ! -name ksnloops ! -name '*.cfg' ! -name '*.dat' \
    -exec cp {} "$WORK/linux/" \;
cp "$LINUX_GAME/kestrion" "$LINUX_GAME/kestrion.png" "$WORK/linux/" 2> /dev/null || cp "$LINUX_GAME/kestrion" "$WORK/linux/"
printf 'wait 7000ms\nshot title.png\n' > "$WORK/title.txt"
(cd "$WORK/linux" && ./kestrion --headless --script "$WORK/title.txt" --seconds 8 --out "$WORK/out" > /dev/null 2>&1) || true
[ -f "$WORK/out/title.png" ] || { echo "FAIL: the Linux build took no screenshot of the title"; exit 1; }

# A virtual X server at a display number it picks and says.
exec 8> "$WORK/display"
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 8>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { echo "FAIL: the virtual X server did not start"; cat "$WORK/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$WORK/display")"

mkdir -p "$WORK/windows"
cp "$WINDOWS_GAME"/* "$WORK/windows/"
rm -f "$WORK/windows/kestrion.cfg" "$WORK/windows/kestrion.dat"
(cd "$WORK/windows" && exec "$WINE" ./kestrion.exe --dir "$WORK/windows" > "$WORK/game.log" 2>&1) &
game_pid=$!

# Waits (up to a minute) for the window, then (up to another) for a picture
# of it with the title's colours.
win=""
for _ in $(seq 600); do
    win=$(xdotool search --name '^Kestrion$' 2> /dev/null | head -n 1) && [ -n "$win" ] && break
    kill -0 "$game_pid" 2> /dev/null || break
    sleep 0.1
done
if [ -z "$win" ]; then
    echo "FAIL: no window called Kestrion under wine; the game said:"
    cat "$WORK/game.log"
    exit 1
fi
echo "the window: $(xdotool getwindowgeometry "$win" | tr '\n' ' ')"
for attempt in $(seq 60); do
    xwd -id "$win" -silent > "$WORK/window.xwd" 2> /dev/null || true
    if python3 - "$WORK/out/title.png" "$WORK/window.xwd" "$KEEP" "$E2E_DIR" > "$WORK/check.txt" <<'PY'; then
import collections, os, struct, sys, zlib
sys.path.insert(0, sys.argv[4])
from screenshot import read_rgb
from xdisplay import read_xwd

shot, dump, keep = sys.argv[1:4]
w, h, rows = read_rgb(shot)
title = collections.Counter(tuple(r[3 * x:3 * x + 3]) for r in rows for x in range(w))
try:
    ww, wh, pixel = read_xwd(dump)
except Exception as e:
    sys.exit(1)
seen = collections.Counter(pixel(x, y) for y in range(0, wh, 2) for x in range(0, ww, 2))
total_title, total_seen = w * h, sum(seen.values())
missing = []
for colour, n in title.most_common(6):
    share = n / total_title
    if share < 0.01:
        break
    got = seen.get(colour, 0) / total_seen
    if got < share * 0.5:
        missing.append("%s: %.1f%% of the title, %.1f%% of the window" % (colour, 100 * share, 100 * got))
# The window's picture as a PNG, for a person to look at.
raw = b"".join(b"\0" + bytes(c for x in range(ww) for c in pixel(x, y)) for y in range(wh))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
with open(keep, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", ww, wh, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
if missing:
    print("not yet the title: " + "; ".join(missing))
    sys.exit(1)
print("the window shows the title's colours (%d x %d); its picture: %s" % (ww, wh, keep))
PY
        cat "$WORK/check.txt"
        # Alt+F4 closes the window the Windows way (a close message): the
        # game saves its settings and ends with status 0.
        xdotool key --window "$win" alt+F4 2> /dev/null
        for _ in $(seq 300); do kill -0 "$game_pid" 2> /dev/null || break; sleep 0.1; done
        status=0
        if kill -0 "$game_pid" 2> /dev/null; then
            echo "FAIL: the game did not end within 30 seconds of Alt+F4"
            exit 1
        fi
        wait "$game_pid" || status=$?
        game_pid=""
        [ "$status" = 0 ] || { echo "FAIL: closed with Alt+F4, the game ended with status $status"; cat "$WORK/game.log"; exit 1; }
        [ -f "$WORK/windows/kestrion.cfg" ] || { echo "FAIL: closed with Alt+F4, the game saved no kestrion.cfg"; exit 1; }
        echo "closed with Alt+F4: status 0, the settings saved"
        exit 0
    fi
    kill -0 "$game_pid" 2> /dev/null || { echo "FAIL: the game ended:"; cat "$WORK/game.log"; exit 1; }
    sleep 1
done
echo "FAIL: the window did not show the title within a minute (its last picture: $KEEP)"
cat "$WORK/check.txt"
exit 1
