#!/usr/bin/env python3
"""Writes angles.ang: bisecting settings (omega, chi, phi) of the reflections
of a cubic crystal, a = 5 angstrom, d >= 1.2, seen with lambda = 0.7 at an
arbitrary orientation U.  In the phi-axis frame z = U B h; the setting puts
z on -x after Rz(phi) and Ry(chi), and sin(omega) = lambda |z| / 2."""
import math

import numpy as np


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


lam, a = 0.7, 5.0
U = rz(23.0) @ ry(41.0) @ rz(-67.0)
lines = []
for h in range(-4, 5):
    for k in range(-4, 5):
        for l in range(-4, 5):
            if (h, k, l) == (0, 0, 0):
                continue
            z = U @ (np.array([h, k, l]) / a)
            n = np.linalg.norm(z)
            if 1.0 / n < 1.2:
                continue
            phi = math.degrees(math.atan2(z[1], z[0]))
            phi = (180.0 - phi + 180.0) % 360.0 - 180.0  # Rz(phi) z at azimuth 180
            w = rz(phi) @ z
            chi = math.degrees(math.atan2(-w[2], -w[0]))  # Ry(chi) w on -x
            omega = math.degrees(math.asin(lam * n / 2))
            # Check: z = R^T (Rz(2 omega) e - e) / lambda, R = Rz(omega) Ry(chi) Rz(phi).
            e = np.array([0.0, 1.0, 0.0])
            R = rz(omega) @ ry(chi) @ rz(phi)
            assert np.allclose(R.T @ ((rz(2 * omega) @ e - e) / lam), z, atol=1e-9)
            lines.append(f"{omega:10.4f}{chi:10.4f}{phi:10.4f}")
with open("angles.ang", "w") as f:
    f.write("\n".join(lines) + "\n")
print(len(lines))
