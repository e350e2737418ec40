#!/usr/bin/env python3
"""Writes the icons of the windowed programs that have no picture of their
own: a 48x48 PNG each, a coloured square with the program's initials.
Argument: the output folder (default: icons/ beside this script)."""
import os
import struct
import sys
import zlib

# 5x7 letters, one string per row, '#' set.
GLYPHS = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
}

# Icon file, initials, background colour.
ICONS = [
    ("supercell.png", "SC", (40, 110, 170)),
    ("helixgrp.png", "HG", (130, 60, 150)),
    ("tracegen.png", "TG", (30, 130, 90)),
    ("groupcalc.png", "GC", (170, 90, 30)),
]

SIZE = 48
SCALE = 3


def pixels(initials, colour):
    rows = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for y in range(2, SIZE - 2):
        for x in range(2, SIZE - 2):
            corner = min(x - 2, SIZE - 3 - x) + min(y - 2, SIZE - 3 - y) < 3
            if not corner:
                rows[y][x] = colour + (255,)
    width = len(initials) * 5 * SCALE + (len(initials) - 1) * SCALE
    x0 = (SIZE - width) // 2
    y0 = (SIZE - 7 * SCALE) // 2
    for i, letter in enumerate(initials):
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, c in enumerate(line):
                if c != "#":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        rows[y0 + gy * SCALE + dy][x0 + i * 6 * SCALE + gx * SCALE + dx] = (255, 255, 255, 255)
    return rows


def png(rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(out, exist_ok=True)
    for name, initials, colour in ICONS:
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(pixels(initials, colour)))


if __name__ == "__main__":
    main()
