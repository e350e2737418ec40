#!/usr/bin/python3
"""Draws the 16 x 16 toolbar pictures of lattiview that are not drawn by
hand: the show and hide buttons (a hide picture is its show picture struck
through in red), the cell colour, the background, new file, save-as and edit, and the
control bar's mouse modes.
Run from viewer/: /usr/bin/python3 make_icons.py (needs python3-pil)."""
from PIL import Image, ImageDraw

def new():
    return Image.new("RGBA", (16, 16), (0, 0, 0, 0))

def struck(im):
    im = im.copy()
    d = ImageDraw.Draw(im)
    d.line([(1, 14), (14, 1)], fill=(210, 20, 20, 255), width=2)
    return im

def axes():
    im = new()
    d = ImageDraw.Draw(im)
    d.line([(3, 12), (14, 12)], fill=(220, 30, 30, 255), width=2)
    d.line([(3, 12), (3, 1)], fill=(30, 160, 30, 255), width=2)
    d.line([(3, 12), (10, 5)], fill=(30, 60, 220, 255), width=2)
    return im

def hydrogen():
    im = new()
    d = ImageDraw.Draw(im)
    d.ellipse([1, 1, 14, 14], fill=(235, 235, 235, 255), outline=(90, 90, 90, 255))
    d.line([(5, 4), (5, 11)], fill=(0, 0, 0, 255), width=2)
    d.line([(10, 4), (10, 11)], fill=(0, 0, 0, 255), width=2)
    d.line([(5, 8), (10, 8)], fill=(0, 0, 0, 255), width=1)
    return im

def moments():
    im = new()
    d = ImageDraw.Draw(im)
    d.ellipse([5, 5, 10, 10], fill=(180, 120, 40, 255))
    d.line([(3, 13), (12, 4)], fill=(200, 30, 30, 255), width=2)
    d.polygon([(14, 2), (9, 4), (12, 7)], fill=(200, 30, 30, 255))
    return im

def cells():
    im = new()
    d = ImageDraw.Draw(im)
    for x0, y0 in ((1, 6), (6, 1), (6, 6), (1, 1)):
        d.rectangle([x0, y0, x0 + 8, y0 + 8], outline=(40, 40, 40, 255))
    return im

def cell_colour(cell):
    im = cell.copy()
    d = ImageDraw.Draw(im)
    d.rectangle([9, 9, 15, 15], fill=(40, 120, 220, 255), outline=(0, 0, 0, 255))
    return im

def background():
    im = new()
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, 15, 15], fill=(230, 230, 230, 255), outline=(60, 60, 60, 255))
    d.rectangle([8, 8, 14, 14], fill=(40, 120, 220, 255))
    return im

def save_as(save):
    im = save.copy()
    d = ImageDraw.Draw(im)
    d.line([(9, 15), (15, 9)], fill=(200, 130, 20, 255), width=3)
    return im

def edit():
    im = new()
    d = ImageDraw.Draw(im)
    d.rectangle([2, 1, 12, 14], fill=(255, 255, 255, 255), outline=(60, 60, 60, 255))
    for y in (4, 7, 10):
        d.line([(4, y), (10, y)], fill=(60, 60, 160, 255))
    d.line([(8, 15), (15, 8)], fill=(200, 130, 20, 255), width=2)
    return im

def new_file():
    im = new()
    d = ImageDraw.Draw(im)
    d.polygon([(2, 1), (10, 1), (13, 4), (13, 14), (2, 14)], fill=(255, 255, 255, 255), outline=(60, 60, 60, 255))
    d.line([(10, 1), (10, 4), (13, 4)], fill=(60, 60, 60, 255))
    return im

def rotate():
    im = new()
    d = ImageDraw.Draw(im)
    d.arc([2, 2, 13, 13], 40, 320, fill=(30, 60, 160, 255), width=2)
    d.polygon([(13, 2), (14, 8), (8, 6)], fill=(30, 60, 160, 255))
    return im

def zoom():
    im = new()
    d = ImageDraw.Draw(im)
    d.ellipse([1, 1, 10, 10], outline=(30, 60, 160, 255), width=2)
    d.line([(9, 9), (14, 14)], fill=(60, 60, 60, 255), width=3)
    return im

def translate():
    im = new()
    d = ImageDraw.Draw(im)
    c = (30, 60, 160, 255)
    d.line([(8, 2), (8, 13)], fill=c, width=2)
    d.line([(2, 8), (13, 8)], fill=c, width=2)
    for tip in ([(8, 0), (5, 4), (11, 4)], [(8, 15), (5, 11), (11, 11)], [(0, 8), (4, 5), (4, 11)], [(15, 8), (11, 5), (11, 11)]):
        d.polygon(tip, fill=c)
    return im

def main():
    atoms = Image.open("icons/atoms.png").convert("RGBA")
    bonds = Image.open("icons/bonds.png").convert("RGBA")
    cell = Image.open("icons/cell.png").convert("RGBA")
    save = Image.open("icons/save.png").convert("RGBA")
    pictures = {
        "atoms_hide": struck(atoms), "bonds_hide": struck(bonds), "cell_hide": struck(cell),
        "cells": cells(), "cell_colour": cell_colour(cell), "background": background(),
        "axes": axes(), "axes_hide": struck(axes()), "hydrogen": hydrogen(), "hydrogen_hide": struck(hydrogen()),
        "moments": moments(), "moments_hide": struck(moments()), "saveas": save_as(save), "edit": edit(),
        "new": new_file(), "rotate": rotate(), "zoom": zoom(), "translate": translate(),
    }
    for name, im in pictures.items():
        im.save("icons/" + name + ".png")

if __name__ == "__main__":
    main()
