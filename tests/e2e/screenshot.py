"""Reading the game's PNG screenshots in the end-to-end scripts.

The Python checks beside the scripts import it from their own folder; a short
check inside a script (`python3 - ARGS <<'PY'`) finds it through the E2E_DIR
environment variable that the scripts' prologue sets.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(path):
    """Yields (type, body) of each chunk, checking the signature and CRCs."""
    data = open(path, "rb").read()
    assert data[:8] == SIGNATURE, path + ": not a PNG"
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        ctype = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(ctype + body) == crc, "%s: bad CRC in %r" % (path, ctype)
        yield ctype, body
        pos += 12 + length


def read_rgb(path):
    """(width, height, rows) of an 8-bit RGB picture; each row is 3 x width
    bytes with its PNG filter undone."""
    ihdr, idat = None, b""
    for ctype, body in chunks(path):
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
    w, h, depth, colour = ihdr[:4]
    assert (depth, colour) == (8, 2), path + ": not an 8-bit RGB picture"
    raw = zlib.decompress(idat)
    stride = 1 + 3 * w
    assert len(raw) == h * stride, path + ": pixel data has the wrong size"
    rows, prev = [], bytearray(3 * w)
    for y in range(h):
        f = raw[y * stride]
        row = bytearray(raw[y * stride + 1:(y + 1) * stride])
        if f:
            for i in range(3 * w):
                a = row[i - 3] if i >= 3 else 0
                b = prev[i]
                c = prev[i - 3] if i >= 3 else 0
                if f == 1:
                    row[i] = (row[i] + a) & 255
                elif f == 2:
                    row[i] = (row[i] + b) & 255
                elif f == 3:
                    row[i] = (row[i] + ((a + b) >> 1)) & 255
                elif f == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        prev = row
    return w, h, rows
