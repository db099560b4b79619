"""Checks a drum-loop song captured by ksnloops against the sum of its thumps.

Usage: sound_loops.py GAME_DIR LISTING WAV [--repeat SECONDS] [--database NAME]

LISTING is what `ksnloops --list` printed for the same song: the compiled
loops in the order they were queued.  The song is laid out as the sequencer
does it (loops end to end; with --repeat the first is the loop-back entry and
no entry ever leaves), every hit adds its thump's samples from its step on
(1211 samples a step): normal, double, half, or resampled by the pitch table
at half level.  That sum must stay within the card's range (the demo kit
never clips), and the capture, from its first sound on, minus it must be
silence, and so must everything before it.  A
repeated song is compared up to the end of its run, SECONDS of machine time,
less the card's last buffer.
"""
import sys
import wave

STEP = 1211
PITCH = [128, 136, 144, 152, 161, 171, 181, 192, 203, 215, 228, 242,
         256, 271, 287, 304, 323, 342, 362, 384, 406, 431, 456, 483]

game, listing, wav = sys.argv[1:4]
repeat = float(sys.argv[sys.argv.index("--repeat") + 1]) if "--repeat" in sys.argv else None
database = sys.argv[sys.argv.index("--database") + 1] if "--database" in sys.argv else None


def effects(stem):
    """Entries of an effect database by @-number, as signed samples."""
    index = open(stem + ".dbk", "rb").read()
    index = index[index.index(b"\x1a") + 1:].decode()
    data = open(stem + ".dbo", "rb").read()
    out = {}
    for line in index.splitlines():
        f = line.split(",")
        if len(f) >= 7 and f[1].startswith("@"):
            off, n, coding = int(f[2]), int(f[3]), int(f[4])
            b = bytearray(data[off:off + n])
            if coding == 1:
                for k in range(1, n):
                    b[k] = (b[k] + b[k - 1]) & 255
            out[int(f[1][1:])] = [v - 128 for v in b]
    return out


def thump_file(name, count):
    for path in (game + "/" + name, game + "/" + name + ".22k"):
        try:
            return [v - 128 for v in open(path, "rb").read()[:count]]
        except OSError:
            pass
    raise SystemExit("thump file %s not found" % name)


db = effects(game + "/" + database) if database else None
loops = []
for line in open(listing):
    w = line.split()
    if w[0] == "rloop":
        loops.append({"name": w[1], "length": int(w[3]), "reloop": int(w[9]), "thumps": [], "tracks": []})
    elif w[0] == "thump":
        name, atnum, count = w[2], int(w[4]), int(w[6])
        if db is not None:
            samples = db.get(atnum, [])[:6144]
        else:
            samples = thump_file(name, count) if count else []
        loops[-1]["thumps"].append(samples)
    elif w[0] == "track":
        loops[-1]["tracks"].append(w[2])
assert loops, "nothing listed"

# The song step by step: which loop step each entry plays.
entries = []
start = 0
for lp in loops:
    entries.append({"loop": lp, "start": start, "active": False, "index": 0, "before": False, "in_use": True})
    start += lp["length"]
song = start
rate_w = wave.open(wav, "rb")
assert rate_w.getsampwidth() == 1 and rate_w.getnchannels() == 1
out = rate_w.readframes(rate_w.getnframes())
steps = len(out) // STEP + 1
plays = []  # (song step number rendered, loop, loop step)
now = 0
for rendered in range(steps):
    waiting = sounding = in_use = 0
    for e in entries:
        if e["in_use"] and not e["active"] and e["start"] + e["loop"]["length"] > now:
            if now >= e["start"]:
                e["active"] = True
                e["index"] = e["loop"]["reloop"] if e["before"] else 0
            else:
                waiting += 1
    for e in entries:
        if not e["in_use"]:
            continue
        in_use += 1
        if not e["active"]:
            continue
        sounding += 1
        plays.append((rendered, e["loop"], e["index"]))
        e["index"] += 1
        if e["index"] == e["loop"]["length"]:
            e["index"], e["active"], e["before"] = 0, False, True
            sounding -= 1
            if not repeat:
                e["in_use"] = False
    now += 1
    if sounding == 0 and waiting == 0 and in_use > 0 and repeat:
        now = entries[0]["start"]

total = [0] * (steps * STEP + 6144)
hits = 0
for rendered, lp, t in plays:
    at = rendered * STEP
    for samples, track in zip(lp["thumps"], lp["tracks"]):
        c = track[t]
        if c == "." or not samples:
            continue
        hits += 1
        if c in "*<>":
            for i, s in enumerate(samples):
                total[at + i] += s if c == "*" else 2 * s if c == "<" else s >> 1
        else:
            r, f, j, o = PITCH[ord(c) - ord("a")], 0, 0, 0
            while j < len(samples):
                nxt = samples[j + 1] if j + 1 < len(samples) else 0
                total[at + o] += ((128 - f) * samples[j] + f * nxt) >> 8
                o += 1
                f += r
                while f >= 128 and j < len(samples):
                    f -= 128
                    j += 1
assert hits > 0, "no hit in the song"
# The demo kit is made to be played at every level without clipping: the
# thumps of a song never add up beyond what the card can put out.
over = [i for i, v in enumerate(total) if not -128 <= v <= 127]
assert not over, "the thumps add up beyond the card's range in %d samples, the first at step %d" % (
    len(over), over[0] // STEP)
expected = [max(-128, min(127, v)) for v in total]

first_out = next((i for i, v in enumerate(out) if v != 0x80), None)
first_exp = next((i for i, v in enumerate(expected) if v != 0), None)
assert first_out is not None, "the capture is silence"
offset = first_out - first_exp
assert 0 <= offset < 22050, "the song starts %d samples into the capture" % offset
span = min(len(out) - offset, len(expected))
if repeat:
    span = min(span, int(repeat * 22050) - 1024 - offset)
else:
    assert span >= song * STEP, "the capture ends before the song (%d of %d samples)" % (span, song * STEP)
loud = 0
for i in range(span):
    rest = out[offset + i] - 128 - expected[i]
    if rest != 0:
        step = i // STEP
        raise SystemExit("not silence after the thumps are taken away: sample %d (step %d, %d into it) is %d off"
                         % (i, step, i - step * STEP, rest))
    loud += expected[i] != 0
if not repeat:
    assert set(out[offset + span:]) <= {0x80}, "sound after the song"
print("ok: %d hits over %d steps, %d loud samples, the song from sample %d of the capture"
      % (hits, len({p[0] for p in plays}), loud, offset))
