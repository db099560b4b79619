import math, sys, wave

def samples(path):
    w = wave.open(path, "rb")
    assert w.getsampwidth() == 1 and w.getnchannels() == 1, path
    return w.getframerate(), w.readframes(w.getnframes())

rate, s = samples(sys.argv[1])
_, quiet = samples(sys.argv[2])
assert len(quiet) > rate * 5, "the --no-sound capture is too short"
assert set(quiet) == {0x80}, "--no-sound output is not silence: %s" % sorted(set(quiet))[:8]

assert len(s) > rate * 10, "the capture is too short"
# Silence at the start, before the game plays anything.
assert set(s[: rate // 10]) == {0x80}, "no silence at the start"
loud = [i for i, v in enumerate(s) if abs(v - 0x80) > 6]
assert loud, "nothing was heard"
# Something is heard, and between the sounds the output returns to 80h.
runs = 0
i = 0
while i < len(s):
    j = i
    while j < len(s) and s[j] == 0x80:
        j += 1
    if j - i >= rate // 20:
        runs += 1
    i = j + 1
assert runs >= 3, "no silence between the sounds (%d quiet stretches)" % runs
# The engine noise: a long stretch of low, coarse noise (values within
# +-16 of silence, held for a dozen samples each).
# Thrust is held from 11.5 s to 11.9 s.
noisy = 0
for k in range(int(11.55 * rate), int(11.85 * rate), rate // 20):
    seg = s[k : k + rate // 20]
    if all(abs(v - 0x80) <= 17 for v in seg) and len(set(seg)) > 8:
        noisy += 1
assert noisy >= 4, "no engine noise heard while thrusting (%d of 6 windows)" % noisy
# The shot effect as stored: entry @60 of the database, delta-decoded.
game = sys.argv[3]
index = open(game + "/ksnsfx.dbk", "rb").read()
index = index[index.index(b"\x1a") + 1 :].decode()
data = open(game + "/ksnsfx.dbo", "rb").read()
shot = None
for line in index.splitlines():
    f = line.split(",")
    if len(f) >= 7 and f[1] == "@60":
        off, n, coding = int(f[2]), int(f[3]), int(f[4])
        b = bytearray(data[off : off + n])
        if coding == 1:
            for k in range(1, n):
                b[k] = (b[k] + b[k - 1]) & 255
        shot = [v - 128 for v in b]
assert shot, "no effect 60 in the database"
L = min(600, len(shot))
ref = shot[:L]
eref = math.sqrt(sum(v * v for v in ref))
x = [v - 128 for v in s]
# Key presses at 7.0, 8.5 and 10.0 s; a frame takes 27.5 ms to see the key
# and the mix reaches the output within 72.5 ms.
for t0 in (7.0, 8.5, 10.0):
    best, at = 0.0, 0
    for i in range(int(t0 * rate), int((t0 + 0.25) * rate)):
        seg = x[i : i + L]
        es = math.sqrt(sum(v * v for v in seg)) or 1.0
        c = sum(a * b for a, b in zip(seg, ref)) / (eref * es)
        if c > best:
            best, at = c, i
    delay = (at / rate - t0) * 1000
    assert best > 0.6, "shot after %.1f s not found (best match %.2f)" % (t0, best)
    assert delay <= 27.5 + 72.5, "shot after %.1f s started %.0f ms late" % (t0, delay)
    print("shot after %.1f s heard %.0f ms later (match %.2f)" % (t0, delay, best))
print("ok: %d samples, %d loud, %d quiet stretches" % (len(s), len(loud), runs))
