"""Reading the game's score file "kestrion.dat" in the end-to-end checks:
its scrambled records, best first."""
import struct

STEPS = (0x3B1D, 0x0C65, 0x1F93, 0x2761, 0x0E4F, 0x3397, 0x15A9)


def unscramble(rec):
    out, key = bytearray(rec), 0xA7
    for i in range(len(out)):
        out[i] ^= key
        key = (key + STEPS[i % 7]) & 0xFF
    return bytes(out)


def read_scores(path):
    """(records, games) of the file: each record (score, time, wave, name),
    games the pair of counters at the end; None when the file is not one."""
    data = open(path, "rb").read()
    if len(data) != 20016 or data[:8] != b"ENCHISC\x1a":
        return None
    records = []
    for i in range(100):
        r = unscramble(data[8 + 200 * i:8 + 200 * (i + 1)])
        score, t, wave = struct.unpack("<IIH", r[:10])
        name = r[10:41].split(b"\0")[0].decode("latin-1")
        records.append((score, t, wave, name))
    return records, struct.unpack("<II", data[-8:])
