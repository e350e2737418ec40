#!/usr/bin/env python3
"""Draws the pictures of the instrumental resolution types of the geometry
dialog: for each type its two instrumental widths against 2theta, computed
from the type's formula, the Gaussian width HG in blue and the Lorentzian
width HL (type -1: the mixing eta) in red, each scaled to the picture.
Type 4 is a table of widths: its rows are drawn as dots.

    python3 make_pictures.py       # writes res_1.png ... res_m1.png here

Standard library only (the PNG written with zlib); 16 x 16 RGBA, drawn at
four times the size and averaged down.
"""
import math
import os
import struct
import zlib

SIZE = 16
OVER = 4  # drawn at 64 x 64, then each 4 x 4 block averaged
BLUE = (0, 70, 220)
RED = (210, 20, 20)
GREY = (150, 150, 150)


def tan(t2):
    return math.tan(math.radians(t2 / 2))


def cos(t2):
    return math.cos(math.radians(t2 / 2))


# Widths against s = 2theta (degrees) by the resolution types; the parameter
# values are only to show the shapes.
def caglioti_hg(s, u=0.1, v=-0.12, w=0.05):
    return math.sqrt(max(u * tan(s) ** 2 + v * tan(s) + w, 0.0))


TYPES = {
    # Type 1: HG^2 = U tan^2 + V tan + W, HL = X tan + Y / cos + Z
    "res_1": (caglioti_hg, lambda s: 0.05 * tan(s) + 0.02 / cos(s)),
    # Type 2: HG as type 1, HL = (X s + Y) s + Z
    "res_2": (caglioti_hg, lambda s: (-2e-5 * s + 4e-3) * s + 0.02),
    # Type 3: HG^2 = (U s + V) s + W, HL = (X s + Y) s + Z
    "res_3": (lambda s: math.sqrt(max((1e-5 * s + 0.0) * s + 0.01, 0.0)), lambda s: (-2e-5 * s + 4e-3) * s + 0.02),
    # Type -1: H^2 = U tan^2 + V tan + W, eta = eta0 + X s
    "res_m1": (caglioti_hg, lambda s: 0.3 + 3e-3 * s),
}
TABLE = "res_4"  # type 4: rows of 2theta, HG, HL


class Canvas:
    def __init__(self):
        n = SIZE * OVER
        self.n = n
        self.rgba = [[(0, 0, 0, 0) for _ in range(n)] for _ in range(n)]

    def dot(self, x, y, colour, r):
        for j in range(int(y - r), int(y + r) + 1):
            for i in range(int(x - r), int(x + r) + 1):
                if 0 <= i < self.n and 0 <= j < self.n and (i - x) ** 2 + (j - y) ** 2 <= r * r:
                    self.rgba[j][i] = colour + (255,)

    def line(self, pts, colour, r):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
            for k in range(steps + 1):
                t = k / steps
                self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, colour, r)

    def png(self, path):
        rows = b""
        for y in range(SIZE):
            rows += b"\0"
            for x in range(SIZE):
                acc = [0, 0, 0, 0]
                for j in range(OVER):
                    for i in range(OVER):
                        r, g, b, a = self.rgba[y * OVER + j][x * OVER + i]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                alpha = acc[3] // (OVER * OVER)
                colour = [c // acc[3] if acc[3] else 0 for c in acc[:3]]
                rows += bytes(colour + [alpha])

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                    chunk(b"IEND", b""))


LO, HI = 10.0, 120.0  # the 2theta range drawn
MARGIN = 2 * OVER     # the axes' corner


def placed(values):
    """Points (x, y) of the curve values over LO .. HI, scaled to the box."""
    lo, hi = min(v for _, v in values), max(v for _, v in values)
    span = hi - lo if hi > lo else 1.0
    n = SIZE * OVER
    return [(MARGIN + (s - LO) / (HI - LO) * (n - 1 - MARGIN - 2), n - 1 - MARGIN - 2 - (v - lo) / span * (n - 1 - MARGIN - 6))
            for s, v in values]


def axes(c):
    n = SIZE * OVER
    c.line([(MARGIN - 3, 1), (MARGIN - 3, n - MARGIN + 1), (n - 2, n - MARGIN + 1)], GREY, 0.8)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    grid = [LO + (HI - LO) * k / 40 for k in range(41)]
    for name, (hg, hl) in TYPES.items():
        c = Canvas()
        axes(c)
        c.line(placed([(s, hg(s)) for s in grid]), BLUE, 1.6)
        c.line(placed([(s, hl(s)) for s in grid]), RED, 1.6)
        c.png(os.path.join(here, name + ".png"))
    # The table: seven rows of widths as dots.
    c = Canvas()
    axes(c)
    rows = [LO + (HI - LO) * k / 6 for k in range(7)]
    for colour, f in ((BLUE, caglioti_hg), (RED, TYPES["res_1"][1])):
        for x, y in placed([(s, f(s)) for s in rows]):
            c.dot(x, y, colour, 3.0)
    c.png(os.path.join(here, TABLE + ".png"))


if __name__ == "__main__":
    main()
