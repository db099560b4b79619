#!/bin/bash
# The window's master volume scales what it plays on the sound device and
# nothing else: under SDL's dummy display and its disk sound driver (the
# device's output written to a file), the title's sounds come out at a
# fifth of their level with --volume 20, as at full level with 100, next to
# the --audio capture of each run; and the capture made at volume 20 is the
# one that the run's journal, replayed headless, makes bit for bit.
# Arguments: path-to-kestrion game-dir
set -uo pipefail
. "$(dirname "$0")/prologue.bash"
if SDL_VIDEODRIVER=dummy "$KESTRION" --seconds 1 2>&1 | grep -q "built without a window"; then
    echo "skipped: built without the window"; exit 0
fi
fail=0
# The two runs side by side.
for v in 100 20; do
    copy_game "$GAME_DIR" "$WORK/game$v"
    (cd "$WORK/game$v" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/device$v.raw" \
        exec timeout 60 "$KESTRION" --seconds 9 --volume $v --audio "$WORK/capture$v.wav" \
        --record "$WORK/run$v.journal" > "$WORK/run$v.log" 2>&1) &
    eval "pid$v=$!"
done
for v in 100 20; do
    eval "wait \$pid$v" || { echo "FAIL: volume $v: status $?"; cat "$WORK/run$v.log"; fail=1; }
done
copy_game "$GAME_DIR" "$WORK/replay"
(cd "$WORK/replay" && timeout 60 "$KESTRION" --headless --replay "$WORK/run20.journal" --audio "$WORK/replay20.wav" \
    > "$WORK/replay.log" 2>&1) || { echo "FAIL: replay: status $?"; cat "$WORK/replay.log"; fail=1; }
cmp -s "$WORK/capture20.wav" "$WORK/replay20.wav" \
    || { echo "FAIL: the capture at volume 20 is not the sound the PC made (its replay's)"; fail=1; }
[ $fail = 0 ] || exit 1
python3 - "$WORK" <<'PY'
import math, struct, sys, wave
work = sys.argv[1]

def capture_level(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 1, "the capture is 8-bit"
        data = w.readframes(w.getnframes())
    return math.sqrt(sum((b - 128) ** 2 for b in data) / max(1, len(data))) * 256

def device_level(path):
    # The device was opened as signed 16-bit mono.
    data = open(path, "rb").read()
    n = len(data) // 2
    samples = struct.unpack("<%dh" % n, data[:2 * n])
    return math.sqrt(sum(s * s for s in samples) / max(1, n))

ratio = {}
for v in (100, 20):
    cap, dev = capture_level("%s/capture%d.wav" % (work, v)), device_level("%s/device%d.raw" % (work, v))
    if cap < 50:
        sys.exit("FAIL: volume %d: the capture is silent (level %.1f)" % (v, cap))
    ratio[v] = dev / cap
share = ratio[20] / ratio[100]
if not 0.14 <= share <= 0.26:
    sys.exit("FAIL: at volume 20 the device played %.2f of the level at 100, not a fifth" % share)
print("ok: volume 20 played %.2f of the level, the capture untouched" % share)
PY
