#!/usr/bin/env python3
"""Draws the symbols beside the wavelength fields of the profile data
dialog: lambda 1, lambda 2 and the intensity ratio I2/I1, with the pixel font
of the resolution pictures (../resolution_pictures/make_pictures.py).

    python3 make_pictures.py       # writes lambda_1.png, lambda_2.png, ratio.png here
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "resolution_pictures"))
import make_pictures as font  # noqa: E402

# "k" stands for lambda.
font.GLYPHS.update({
    "k": ["##...", "..#..", "..#..", ".#.#.", ".#.#.", "#...#", "#...#"],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
})

SYMBOLS = {"lambda_1": "k_1", "lambda_2": "k_2", "ratio": "I_2/I_1"}


def main():
    wide = max(font.width_of(t) for t in SYMBOLS.values()) + 2 * font.MARGIN
    high = font.LINE + 2 * font.MARGIN
    for name, text in SYMBOLS.items():
        font.png(os.path.join(HERE, name + ".png"), font.draw([text], (wide, high)))


if __name__ == "__main__":
    main()
