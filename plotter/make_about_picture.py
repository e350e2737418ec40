#!/usr/bin/env python3
"""Draws the About picture of curvidex-2006 into icons/curvidex.png: a
32 x 32 powder pattern (two peaks over a flat background) on white, with
its axes; written by hand as a PNG (zlib and a CRC per chunk)."""
import math
import struct
import zlib

W = H = 32
pixels = [[(255, 255, 255)] * W for _ in range(H)]
for y in range(2, 30):
    pixels[y][3] = (0, 0, 0)
for x in range(3, 30):
    pixels[29][x] = (0, 0, 0)
prev = None
for x in range(4, 30):
    t = (x - 4) / 25.0
    v = 0.08 + 0.85 * math.exp(-((t - 0.3) / 0.05) ** 2) + 0.45 * math.exp(-((t - 0.72) / 0.04) ** 2)
    y = int(round(28 - 25 * v))
    lo, hi = (y, y) if prev is None else (min(y, prev), max(y, prev))
    for yy in range(lo, hi + 1):
        pixels[yy][x] = (200, 30, 30)
    prev = y


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
with open("icons/curvidex.png", "wb") as f:
    f.write(png)
