#!/usr/bin/env python3
"""Draws Recipscope's tool-bar icons (24 x 24) and the About picture into
icons/: a coloured square with a short label, and a reciprocal net."""
from PIL import Image, ImageDraw, ImageFont

ICONS = {
    "open": ("Op", (40, 110, 200)), "close": ("Cl", (150, 60, 60)), "edit": ("Ed", (90, 90, 90)),
    "print": ("Pr", (90, 90, 90)), "plane": ("2D", (30, 140, 80)), "space": ("3D", (30, 140, 80)),
    "help": ("?", (200, 150, 30)), "exit": ("X", (170, 30, 30)), "astar": ("a*", (40, 40, 160)),
    "bstar": ("b*", (160, 40, 40)), "cstar": ("c*", (40, 140, 40)), "zone": ("uvw", (100, 60, 140)),
    "up": ("+1", (60, 60, 60)), "down": ("-1", (60, 60, 60)), "circles": ("O", (0, 100, 200)),
    "observed": ("I", (0, 150, 120)), "absences": ("o", (170, 0, 170)), "net": ("#", (200, 0, 0)),
    "rotxy": ("xy", (70, 70, 130)), "rotz": ("z", (70, 70, 130)), "move": ("<>", (70, 110, 70)),
    "centre": ("+", (70, 110, 70)), "zoom": ("Zm", (110, 70, 70)),
}

font = ImageFont.load_default()
for name, (label, colour) in ICONS.items():
    im = Image.new("RGB", (24, 24), colour)
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, 23, 23], outline=(255, 255, 255))
    w = d.textlength(label, font=font)
    d.text(((24 - w) / 2, 6), label, fill=(255, 255, 255), font=font)
    im.save(f"icons/{name}.png")

im = Image.new("RGB", (64, 64), (0, 0, 0))
d = ImageDraw.Draw(im)
for i in range(-3, 4):
    for j in range(-3, 4):
        x, y = 32 + 9 * i + 4 * j, 32 + 8 * j
        if 2 < x < 62 and 2 < y < 62:
            r = 3 if (i + j) % 2 == 0 else 1
            d.ellipse([x - r, y - r, x + r, y + r], fill=(255, 255, 0) if r == 3 else (255, 255, 255))
d.line([32, 32, 50, 32], fill=(0, 0, 255), width=2)
d.line([32, 32, 40, 48], fill=(0, 0, 255), width=2)
im.save("icons/about.png")
