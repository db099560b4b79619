#!/bin/bash
# The "Audio Status:" box, opened with F5 on the title screen, headless:
# each choice with the card and without one (--no-sound).  The choice is
# heard (the card's test tone in the sound capture, or the three speaker
# tones of 5000, 2000 and 4000 Hz) and kept in the settings file's audio word
# at the end: 2 stores 3, 0 stores 2, 3 stores 1, and 1 after 3 stores 5.
# Without a card only three lines are offered, and 2 and 3 do nothing.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"

fail=0
run() {  # run NAME "KEYS" [options...]: each key of KEYS opens the box anew unless it is x (stay)
    local name=$1 keys=$2
    shift 2
    copy_game "$GAME_DIR" "$WORK/$name"
    {
        printf 'wait 6500ms\nkey f5\nwait 500ms\nshot box.png\n'
        local first=1 k
        for k in $keys; do
            if [ "$k" = again ]; then printf 'wait 1500ms\nkey f5\nwait 500ms\n'; continue; fi
            printf 'key %s\nwait 300ms\n' "$k"
        done
        printf 'wait 1500ms\n'
    } > "$WORK/$name/script.txt"
    (cd "$WORK/$name" && timeout 60 "$KESTRION" --headless --script script.txt --out out --audio cap.wav "$@" \
        > "$WORK/$name.log" 2>&1) || { echo "FAIL ($name): status $?"; cat "$WORK/$name.log"; fail=1; }
}

run card2 "2"
run card0 "0"
run card3 "3"
run card1 "1"
run card3then1 "3 again 1"
run cardesc "esc"
run none1 "1" --no-sound
run none0 "0" --no-sound
run none23 "2 3 esc" --no-sound
[ $fail = 0 ] || exit 1

python3 - "$WORK" <<'PY'
import os, struct, sys, wave
sys.path.insert(0, os.environ["E2E_DIR"])
from screenshot import read_rgb
work = sys.argv[1]
fail = []
RATE = 1000000 / 45.0
KEY_AT = 7.0  # seconds: the first choice is typed then

def word(name):
    data = open(os.path.join(work, name, "kestrion.cfg"), "rb").read()
    return struct.unpack("<H", data[24:26])[0]

def samples(name):
    w = wave.open(os.path.join(work, name, "out", "cap.wav"))
    return w.readframes(w.getnframes())

def card_tone(d):
    """The test tone: a sawtooth of 64 samples, so each window of it repeats
    itself 64 samples later."""
    start = int(KEY_AT * RATE)
    for s in range(start, len(d) - 700, 200):
        seg = d[s:s + 600]
        if max(seg) - min(seg) < 40:
            continue
        a, b = seg[:-64], seg[64:]
        ma, mb = sum(a) / len(a), sum(b) / len(b)
        num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
        den = (sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b)) ** 0.5
        if den and num / den > 0.8:
            return True
    return False

def speaker_tones(d):
    """The frequencies of the square waves after the key, window by window,
    with the repeats folded: [5000, 2000, 4000] for the confirmation."""
    start = int(KEY_AT * RATE)
    seen = []
    for s in range(start, len(d) - 300, 300):
        seg = d[s:s + 300]
        lo, hi = min(seg), max(seg)
        if hi - lo < 40:
            continue
        mid = hi
        edges = sum(1 for i in range(1, len(seg)) if seg[i - 1] < mid <= seg[i])
        f = edges * RATE / len(seg)
        for want in (5000, 2000, 4000):
            if abs(f - want) < want * 0.12:
                if not seen or seen[-1] != want:
                    seen.append(want)
    return seen

def box_lines(name):
    """Rows of yellow text inside the box (8-pixel rows of the box)."""
    w, h, rows = read_rgb(os.path.join(work, name, "out", "box.png"))
    found = []
    for r in range(8):
        y0 = 68 + 8 * r
        yellow = any(tuple(rows[y][3 * x:3 * x + 3]) == (0xFF, 0xFF, 0x55)
                     for y in range(y0, y0 + 8) for x in range(98, 222))
        if yellow:
            found.append(r)
    green = tuple(rows[100][3 * 100:3 * 100 + 3]) == (0x00, 0xAA, 0x00)
    white = tuple(rows[68][3 * 150:3 * 150 + 3]) == (0xFF, 0xFF, 0xFF)
    return found, green and white

cases = [
    # name, stored word, card tone, speaker tones
    ("card2", 3, True, []),
    ("card0", 2, False, []),
    ("card3", 1, True, []),
    ("card1", 5, False, [5000, 2000, 4000]),
    ("card3then1", 5, True, [5000, 2000, 4000]),
    ("cardesc", 1, True, []),
    ("none1", 5, False, [5000, 2000, 4000]),
    ("none0", 2, False, []),
    ("none23", 1, False, [5000, 2000, 4000]),
]
for name, stored, card, tones in cases:
    if word(name) != stored:
        fail.append("%s: audio word %d, expected %d" % (name, word(name), stored))
    d = samples(name)
    if card_tone(d) != card:
        fail.append("%s: the card's test tone %s" % (name, "missing" if card else "heard"))
    got = speaker_tones(d)
    # A window that straddles two tones may read in between: the three
    # must come in order, and nothing at all when none is due.
    it = iter(got)
    in_order = all(any(g == t for g in it) for t in tones)
    if (not in_order) if tones else got:
        fail.append("%s: speaker tones %s, expected %s" % (name, got, tones))
    lines, drawn = box_lines(name)
    want = [1, 2, 3, 4, 5, 6] if name.startswith("card") else [2, 3, 4, 5]
    if lines != want or not drawn:
        fail.append("%s: box text rows %s (expected %s), box drawn %s" % (name, lines, want, drawn))

if fail:
    print("FAILED:\n  " + "\n  ".join(fail))
    sys.exit(1)
print("ok")
PY
