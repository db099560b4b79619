#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target: a few valid inputs of each
file or text format, so that the fuzzer starts from inputs that reach past
each reader's first checks.

    fuzz/seeds.py OUT [GAME_DIR]

writes OUT/fuzz_NAME/ for every fuzz/NAME.cpp.  The seeds are made here (the
repository keeps no binary file); the data files that the build makes
(pictures, fonts, the colour map, the sound database, the help text, the
drum library) are taken from GAME_DIR when it is given (build/game), and the
data sources from data/.  The status is 1 when a target gets fewer than
three seeds.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = sys.argv[1]
GAME = sys.argv[2] if len(sys.argv) > 2 and os.path.isdir(sys.argv[2]) else None

seeds = {}


def add(target, name, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    seeds.setdefault(target, []).append((name, data))


def game_file(name):
    if not GAME:
        return None
    path = os.path.join(GAME, name)
    return open(path, "rb").read() if os.path.isfile(path) else None


def source(*parts):
    path = os.path.join(ROOT, "data", *parts)
    return open(path, "rb").read() if os.path.isfile(path) else None


# --- the settings file: the 698-byte record of tagged blocks ---------------
def settings(audio=1, key1=(0x4B, 0x4D, 0x48, 0x50, 0x38, 0x1D), key2=(0,) * 6, flags=None, dirs=b""):
    def block(tag, body):
        return tag + struct.pack("<H", 6 + len(body)) + body
    flags = list(flags or [0] * 64)
    if flags == [0] * 64:
        flags[60] = 1
    body = (block(b"VDEO", bytes(6)) + block(b"SOUN", struct.pack("<H", audio) + bytes(8)) +
            block(b"KEY1", struct.pack("<6H", *key1)) + block(b"KEY2", struct.pack("<6H", *key2)) +
            block(b"MOUS", bytes(16)) + block(b"DIRS", dirs.ljust(400, b"\0")) +
            block(b"FLAG", struct.pack("<64H", *flags)) + block(b"JOYS", bytes(60)))
    record = b"KCFG" + struct.pack("<H", 6 + len(body)) + body
    assert len(record) == 698
    return record


add("settings", "defaults", settings())
add("settings", "music-off-and-keys", settings(audio=3, key1=(0x1E, 0x20, 0x11, 0x1F, 0x38, 0x1D),
                                               key2=(0x4B, 0x4D, 0x48, 0x50, 0x36, 0x2A)))
add("settings", "speaker-and-folders", settings(audio=5, dirs=b"C:\\KESTRION\0C:\\TEMP",
                                                flags=[i * 3 % 7 for i in range(64)]))
add("settings", "short", settings()[:40])


# --- the score file ---------------------------------------------------------
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from score_table import scramble  # noqa: E402


def score_record(score, name, user=b"player", wave=3, when=946728000, full=True):
    r = struct.pack("<IIH", score, when, wave) + name.ljust(31, b"\0")[:31] + bytes(51)
    if full:
        r += user.ljust(31, b"\0")[:31] + bytes(77)
    return r


def score_file(games, rows, plain=False):
    sig = b"ZAMHISC\x1a" if plain else b"ENCHISC\x1a"
    body = b"".join(r if plain else scramble(r) for r in rows)
    return sig + body + struct.pack("<II", games, games)


add("score_file", "defaults", score_file(0, [score_record(max(5000 - 1000 * i, 500), b"") for i in range(100)]))
add("score_file", "named", score_file(44, [score_record(99000 - 777 * i, b"player %d" % i, b"user%d" % (i % 5),
                                                        wave=1 + i % 30, when=946728000 + 86400 * i)
                                           for i in range(100)]))
add("score_file", "older-plain", score_file(39, [score_record(100 * (100 - i), b"old %d" % i, full=False)
                                                 for i in range(100)], plain=True))
add("score_file", "older-unsorted-short", b"ZAMHISC\x1a" + b"".join(
    score_record(s, b"n%d" % s, full=False) for s in (30, 900, 10, 555)))


# --- the joystick's settings file -------------------------------------------
def joystick(c, j, port, l, t, r, b, x, y, zx, zy):
    return ("; joystick calib data\n\nC%u\nJ%u ; on/off\nP%04XH ; portno\nL%u\nT%u\nR%u\nB%u\nX%u\nY%u\nZ%u,%u\n"
            % (c, j, port, l, t, r, b, x, y, zx, zy))


add("joystick_file", "calibrated", joystick(1, 1, 0x201, 20, 25, 600, 620, 580, 595, 310, 322))
add("joystick_file", "off", joystick(0, 0, 0x201, 0, 0, 0, 0, 0, 0, 0, 0))
add("joystick_file", "no-centre", "C1\nJ1\nP0200H\nL50\nR600\nT60\nB700\nX80\nY90\n")


# --- the screen save's temporary file: x, y, w, h, the DAC, the pixels -------
def screen_save(x, y, w, h, seed):
    dac = bytes((i * seed) % 64 for i in range(768))
    return struct.pack("<4H", x, y, w, h) + dac + bytes((i * seed + 7) & 0xFF for i in range(w * h))


add("screen_save_file", "whole-screen", screen_save(0, 0, 320, 200, 3))
add("screen_save_file", "corner", screen_save(300, 180, 20, 20, 5))
add("screen_save_file", "middle", screen_save(100, 50, 64, 32, 11))


# --- LZSS streams (the first byte is the output's size / 64) ----------------
def lzss_literals(text):
    out = bytearray()
    for i in range(0, len(text), 8):
        chunk = text[i:i + 8]
        out.append((1 << len(chunk)) - 1)
        out += chunk
    return bytes(out)


add("lzss", "literals", b"\x04" + lzss_literals(b"Kestrion, a stream of literals only."))
# Five literals, then a copy of them (ring position 4078, length 5), then
# one from the blanks the ring starts with.
add("lzss", "copies", b"\x04" + bytes([0b00011111]) + b"abcde" + bytes([0xEE, 0xF2, 0x00, 0x0F]))
add("lzss", "output-too-small", b"\x01" + lzss_literals(b"x" * 100))


# --- the colour map: 480 rows of 80 bytes -----------------------------------
add("colour_map", "stripes", bytes((i // 80) % 16 for i in range(38400)))
add("colour_map", "zero", bytes(38400))
add("colour_map", "short", bytes(range(256)) * 20)
if game_file("ksncolor.xxx"):
    add("colour_map", "shipped", game_file("ksncolor.xxx"))


# --- shape archives ---------------------------------------------------------
def shape(w, h, seed):
    return struct.pack("<HH", w, h) + bytes((i * seed) % 16 for i in range(w * h))


def gso_at(places, size):
    data = bytearray(size)
    for at, s in places:
        data[at:at + len(s)] = s
    return bytes(data)


# The index of fuzz/shape_data.cpp puts shapes at 2, 10, 40 and 300.
add("shape_data", "four-shapes", gso_at([(2, shape(1, 1, 3)), (10, shape(4, 4, 5)), (40, shape(16, 10, 7)),
                                         (300, shape(8, 8, 9))], 400))
add("shape_data", "glyphs", gso_at([(2, shape(1, 1, 15)), (10, shape(2, 3, 1)), (40, shape(8, 10, 15)),
                                    (300, shape(7, 10, 15))], 400))
add("shape_data", "header-and-shapes", b"\x08\x00KSHP\x01\x00\x00\x00" + shape(10, 20, 3) + bytes(400))
# The data file of fuzz/shape_index.cpp: a header block, a shape at 10 and one at 20.
add("shape_index", "two-shapes", "shape index\r\na @0 _65 : 10\r\nb @1 _66 : 20\r\n")
add("shape_index", "one-shape", "shape index\nlow @7 _0 : 20\n")
add("shape_index", "names-and-codes", "shape index\r\nA @0 _65 : 10\r\nB @1 _66 : 20\r\nC @2 _67 : 10\r\n")
if game_file("ksnbold.gsk"):
    add("shape_index", "shipped", game_file("ksnbold.gsk"))
add("shape_font_description", "bold", "# cell width, cell height, first character, glyphs.\nW8\nH10\nF32\nN95\n")
add("shape_font_description", "few", "W6\nH9\nF65\nN2\n")
add("shape_font_description", "proportional", "W8\nH10\nF0\nN256\nP1\n")


# --- fonts --------------------------------------------------------------------
ktf = game_file("ksnthin.ktf")
if ktf:
    add("ktf_font", "shipped", ktf)
    # The same font with only its first characters.
    blocks = ktf.split(b"\nC")
    add("ktf_font", "first-ten", b"\nC".join(blocks[:11]) + b"\n")
    add("ktf_font", "first-one", b"\nC".join(blocks[:2]) + b"\n")

stroke = game_file("ksnf4.f")
if stroke:
    add("stroke_font", "shipped", stroke)
    records, pos = [], 0
    while pos + 1 < len(stroke):
        n = stroke[pos + 1] if stroke[pos + 1] < 128 else 0
        records.append(stroke[pos:pos + 2 + 4 * n])
        pos += 2 + 4 * n
    add("stroke_font", "every-other", b"".join(records[::2]))
    add("stroke_font", "digits", b"".join(r for r in records if 48 <= r[0] <= 57))


# --- pictures: the two forms ---------------------------------------------------
# The plain form: a header (tag, width and height at 4 and 6), the palette
# at 10, the pixels at 778, line by line.
add("picture", "plain-small", b"PIC " + struct.pack("<HHH", 32, 20, 0) + bytes(i % 64 for i in range(768)) +
    bytes((x ^ y) & 0xFF for y in range(20) for x in range(32)))
for name in ("ksnttl.lcr", "lumo.lcr"):
    if game_file(name):
        add("picture", name, game_file(name))


# --- the sound database: a byte of flags, the index, NUL, the items ---------
dbk = ("Sound effects for the fuzzer.\r\n\x1a\r\n"
       "beep,@40,0,64,1,22050,i6\r\nclick,@50,64,16,0,11025,i8\r\nlong,@55,80,200,1,22050,i7\r\n")
items = bytes((i * 37) & 0xFF for i in range(280))
for how in (0, 3, 12):
    add("sound_database", "small-%d" % how, bytes([how]) + dbk.encode() + b"\0" + items)
if game_file("ksnsfx.dbk") and game_file("ksnsfx.dbo"):
    add("sound_database", "shipped", b"\x08" + game_file("ksnsfx.dbk") + b"\0" + game_file("ksnsfx.dbo"))


# --- drum loops ------------------------------------------------------------------
LOOP = ("!beginrl B\n=K=kick\n=S=snare\n=H=hat\n__1.......2.......\n|*H...H...H...H...\n"
        "|K.......K.......\n|....S.......S...\n!endrl\n")
add("rloop_text", "one-bar", LOOP)
add("rloop_text", "repeats", LOOP.replace("!endrl", "!loop 2\n!endrl"))
for kit in ("kick.txt", "snare.txt", "hat.txt"):
    if source("drums", "kit", kit):
        add("rloop_text", "kit-" + kit, source("drums", "kit", kit))
add("drum_library", "one-loop", "A library.\n" + LOOP)
add("drum_library", "two-loops", LOOP + LOOP.replace("!beginrl B", "!beginrl A"))
if source("drums", "demo.txt"):
    add("drum_library", "demo", source("drums", "demo.txt"))
elif game_file("demo.drl"):
    add("drum_library", "demo", game_file("demo.drl"))


# --- texts ---------------------------------------------------------------------
add("text_viewer", "short", "Kestrion\r\n\r\nA few lines of help.\r\n\tWith a tab.\r\n")
add("text_viewer", "long-lines", ("x" * 200 + "\n") * 40)
if source("readme", "readme.txt"):
    add("text_viewer", "readme", source("readme", "readme.txt"))
elif game_file("readme.ksn"):
    add("text_viewer", "readme", game_file("readme.ksn"))

add("input_script", "menu", "wait 7s\nkey esc\nwait 500ms\nkey y\nwait 2s\n")
add("input_script", "play", "wait 7000ms\nkey enter\ndown k\nkey space\nwait 70ms\nup k\ntype abc\n"
    "shot s.png\nmouse 10 -5\nclick left\njoy 100 0\njoybutton 1 down\n")
add("input_script", "comments", "# a comment\n\nwait 1s\nkey f5\nwait 500ms\nkey 2\n")

JOURNAL = ("kestrion journal 1\ncalendar 2000-01-01T12:00:00\nems-kb 4096\nheap-kb 500\n"
           "sound-card A220 I5 D1 T4\nmouse yes\nrun\n")
add("journal", "keys", JOURNAL + "596603 key 01\n632420 key 81\n954562 key 15\n990377 key 95\n990377 close\n")
add("journal", "empty-run", JOURNAL + "1000 close\n")
add("journal", "no-card", JOURNAL.replace("sound-card A220 I5 D1 T4", "sound-card none").replace(
    "mouse yes", "mouse no") + "# a comment\n20000 key 1c\n30000 key 9c\n")

add("window_settings", "defaults", "# The window's settings.\nscaling = fit\nfullscreen = no\n"
    "pause-inactive = yes\njoy-deadzone = 20\naudio-device = \n")
add("window_settings", "scaled", "scaling = 3\nfullscreen = yes\npause-inactive = no\njoy-deadzone = 0\n")
add("window_settings", "device", "audio-device = Built-in Audio\njoy-deadzone = 90\n")

add("command_line", "headless", "--headless\0--script\0play.txt\0--out\0shots\0--seconds\0005")
add("command_line", "sound", "--no-sound\0--seconds\0003")
add("command_line", "replay", "--replay\0journal.txt\0--headless\0--audio\0out.wav")

add("environment", "card-and-log", "A220 I7 D1 T4\0005,fz.log\0001")
add("environment", "card-only", "A220 I5 D1 H5 P330 T6")
add("environment", "no-card", "\0006\0000")

targets = sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".cpp"))
status = 0
for target in targets:
    folder = os.path.join(OUT, "fuzz_" + target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.get(target, []):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    if len(seeds.get(target, [])) < 3:
        print("%s: %d seeds, fewer than three" % (target, len(seeds.get(target, []))))
        status = 1
unknown = sorted(set(seeds) - set(targets))
if unknown:
    print("seeds for no target: %s" % unknown)
    status = 1
sys.exit(status)
