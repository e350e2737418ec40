#!/usr/bin/python3
"""Writes peak_reference.txt: a periodic grid of Gaussian blobs and its local
maxima found by scipy.ndimage.maximum_filter (mode 'wrap') over the 18 face
and edge neighbours, on the grid scaled to integers -1000..1000 (values of
at least 1).  Layout: "grid nx ny nz", the nx*ny*nz values (first index
fastest, 8 a line), "maxima n", then n lines "i j k" (1-based).  Run from
this folder:  /usr/bin/python3 make_peak_reference.py
"""
import numpy as np
from scipy import ndimage

nx, ny, nz = 20, 16, 12
rng = np.random.default_rng(40)
x = np.arange(nx) / nx
y = np.arange(ny) / ny
z = np.arange(nz) / nz
X, Y, Z = np.meshgrid(x, y, z, indexing="ij")
rho = np.zeros((nx, ny, nz))
for _ in range(9):
    c = rng.random(3)
    h = rng.uniform(1.0, 10.0)
    d2 = 0.0
    for a, g in zip(c, (X, Y, Z)):
        d = g - a
        d -= np.round(d)
        d2 = d2 + (d * 10.0) ** 2  # cell of 10 x 10 x 10
    rho += h * np.exp(-d2 / (2 * 0.6**2))
rho = rho.astype(np.float32)
s = np.float32(1000.0) / np.float32(np.abs(rho).max())
w = np.sign(rho) * np.floor(np.abs(s * rho) + 0.5)
foot = np.ones((3, 3, 3), bool)
for a in (0, 2):
    for b in (0, 2):
        for c in (0, 2):
            foot[a, b, c] = False
mx = ndimage.maximum_filter(w, footprint=foot, mode="wrap")
peaks = np.argwhere((w == mx) & (w >= 1))
with open("peak_reference.txt", "w") as out:
    out.write(f"grid {nx} {ny} {nz}\n")
    flat = rho.flatten(order="F")
    for p in range(0, flat.size, 8):
        out.write(" ".join(f"{v:.9g}" for v in flat[p:p + 8]) + "\n")
    out.write(f"maxima {len(peaks)}\n")
    for i, j, k in peaks:
        out.write(f"{i + 1} {j + 1} {k + 1}\n")
