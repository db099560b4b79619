"""Reading the game's score file "kestrion.dat" in the end-to-end checks:
its scrambled records, best first."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from score_table import unscramble  # noqa: E402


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
