#!/usr/bin/env python3
"""Draws the pictures of the instrumental resolution types of the geometry
dialog: each type's formulas of the instrumental widths, written with a
small pixel font of our own (no font of the system is used, so the files do
not depend on the machine that draws them).

    python3 make_pictures.py       # writes res_1.png ... res_m1.png here

Standard library only (the PNG written with zlib); black strokes on a
transparent ground, all pictures of one size, the glyphs 5 x 7 cells drawn
2 x 2 pixels a cell; indices and powers one pixel a cell.
"""
import os
import struct
import zlib

# Glyphs of 5 x 7 cells, "#" inked, two more rows for a descender.  Greek: "q" stands for theta, "h" for
# eta in the formulas below (the Latin q and h are not used).
GLYPHS = {
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "b": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
    "c": [".....", ".....", ".###.", "#....", "#....", "#....", ".###."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "g": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "q": ["..#..", ".#.#.", "#...#", "#####", "#...#", ".#.#.", "..#.."],
    "h": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", "....#", "....#"],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "=": [".....", ".....", "#####", ".....", "#####", ".....", "....."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "(": ["...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."],
    ")": [".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    ",": [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}

# The formulas, one line each.  "_X" writes X as an index, "^X" as a power.
FORMULAS = {
    # Caglioti-type Gaussian width in tan(theta); Lorentzian in tan and 1/cos.
    "res_1": ["H_G^2 = U tan^2q + V tanq + W", "H_L = X tanq + Y/cosq + Z"],
    "res_2": ["H_G^2 = U tan^2q + V tanq + W", "H_L = (X 2q + Y) 2q + Z"],
    "res_3": ["H_G^2 = (U 2q + V) 2q + W", "H_L = (X 2q + Y) 2q + Z"],
    "res_4": ["H_G, H_L tabulated", "against 2q"],
    # Pseudo-Voigt: one width and the mixing eta, linear in 2theta.
    "res_m1": ["H^2 = U tan^2q + V tanq + W", "h = Eta + X 2q"],
}

CELL = 2         # pixels per glyph cell
ADVANCE = 6      # cells from one glyph to the next
LINE = 11 * CELL  # from one line's top to the next
MARGIN = 2


def runs(text):
    """(character, kind) with kind 0 normal, 1 index, 2 power."""
    out, k = [], 0
    while k < len(text):
        if text[k] in "_^" and k + 1 < len(text):
            out.append((text[k + 1], 1 if text[k] == "_" else 2))
            k += 2
        else:
            out.append((text[k], 0))
            k += 1
    return out


def placed(text):
    """(character, kind, x) of a line; a power right after an index stands
    above it."""
    out, x, last = [], MARGIN, None
    for ch, kind in runs(text):
        if kind == 2 and last is not None and last[1] == 1:
            out.append((ch, kind, last[2]))
        else:
            out.append((ch, kind, x))
            x += ADVANCE * CELL if kind == 0 else ADVANCE
        last = out[-1]
    return out, x


def width_of(text):
    return placed(text)[1] - MARGIN


def draw(lines, size):
    wide, high = size
    ink = [[0] * wide for _ in range(high)]
    for n, text in enumerate(lines):
        top = MARGIN + n * LINE + 2
        for ch, kind, x in placed(text)[0]:
            glyph = GLYPHS[ch]
            cell = CELL if kind == 0 else 1
            # An index hangs below the baseline, a power rises above the cap.
            y0 = top if kind == 0 else (top + 7 * CELL - 4 if kind == 1 else top - 2)
            for j, row in enumerate(glyph):
                for i, c in enumerate(row):
                    if c != "#":
                        continue
                    for dy in range(cell):
                        for dx in range(cell):
                            ink[y0 + j * cell + dy][x + i * cell + dx] = 1
    return ink


def png(path, ink):
    high, wide = len(ink), len(ink[0])
    rows = b""
    for row in ink:
        rows += b"\0" + b"".join(bytes((0, 0, 0, 255)) if v else bytes((0, 0, 0, 0)) for v in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", wide, high, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    wide = max(width_of(t) for lines in FORMULAS.values() for t in lines) + 2 * MARGIN
    high = 2 * LINE + 2 * MARGIN
    for name, lines in FORMULAS.items():
        png(os.path.join(here, name + ".png"), draw(lines, (wide, high)))


if __name__ == "__main__":
    main()
