#!/usr/bin/env python3
"""Writes curvidex_icon.png: the program's 32 x 32 window icon, a powder
pattern of three peaks above the marks of their positions, on a rounded
card.  Plain Python (zlib for the PNG stream).  usage: make_curvidex_icon.py [OUT]"""
import math
import struct
import sys
import zlib

SIZE = 32
CARD, EDGE = (252, 252, 244, 255), (24, 44, 110, 255)
AXIS, CURVE, MARK = (70, 70, 70, 255), (28, 84, 210, 255), (0, 140, 60, 255)
PEAKS = [(10.0, 17.0, 1.4), (17.0, 8.0, 1.7), (23.0, 12.0, 1.4)]  # position, height, half width (pixels)
BASE = 25.5  # the curve's background level (pixel row)


def card_pixel(x, y):
    # Inside a square of corner radius 4 between pixels 1 and 30.
    cx = min(max(x, 5), 26)
    cy = min(max(y, 5), 26)
    d = math.hypot(x - cx, y - cy)
    if d > 4.0:
        return (0, 0, 0, 0)
    return EDGE if d > 3.0 or x in (1, 30) or y in (1, 30) else CARD


def curve(x):
    return BASE - sum(h / (1.0 + ((x - p) / w) ** 2) for p, h, w in PEAKS)


def picture():
    img = [[card_pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    for y in range(4, 28):
        img[y][4] = AXIS
    for x in range(4, 28):
        img[27][x] = AXIS
    # The curve: each column lit from the highest to the lowest row the
    # curve takes over that column (a line without gaps).
    for x in range(5, 28):
        ys = [curve(x - 0.5 + k / 8.0) for k in range(9)]
        for y in range(int(round(min(ys))), int(round(max(ys))) + 1):
            img[y][x] = CURVE
    for p, _, _ in PEAKS:
        for y in (28, 29):
            img[y][int(p)] = MARK
    return img


def png(img):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in img)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "curvidex_icon.png"
    with open(out, "wb") as f:
        f.write(png(picture()))
