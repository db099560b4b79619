"""The score file's records, for the checks beside it and the fuzz seeds.

Each 200-byte record is scrambled on its own by a running key; applied
again, the same scrambling restores it."""

STEPS = (0x3B1D, 0x0C65, 0x1F93, 0x2761, 0x0E4F, 0x3397, 0x15A9)


def unscramble(rec):
    out, key = bytearray(rec), 0xA7
    for i in range(len(out)):
        out[i] ^= key
        key = (key + STEPS[i % 7]) & 0xFF
    return bytes(out)


scramble = unscramble
