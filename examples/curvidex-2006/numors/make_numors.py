#!/usr/bin/env python3
"""Writes the synthetic single-crystal numors of this folder (SC layout).

Each run is an omega scan of nine frames from -1 to +1 degree by 0.25 on the
32 x 32 SC detector (2 mm pixels at 488 mm, the arm at gamma = 20 degrees),
wavelength 1 A, UB of a cubic crystal of a = 5 A with U the identity
(diag(0.2, 0.2, 0.2) 1/A).  Every pixel counts 2; one spot, a Gaussian of
sigma 1 pixel across the detector and 1 frame along the scan, peaks at its
pixel (ix, iz, counted from 0) in the middle frame (omega = 0).
"""
import math

RUNS = [  # numor, spot ix, spot iz, peak counts
    (4801, 10, 20, 2000),
    (4802, 16, 16, 1200),
    (4803, 22, 8, 3000),
]
NX = NZ = 32
FRAMES = 9


def block(mark, values, reals):
    out = [mark, "%8d       0" % len(values)]
    per = 5 if reals else 10
    for i in range(0, len(values), per):
        chunk = values[i:i + per]
        out.append("".join(("%16.8E" % v) if reals else ("%8d" % v) for v in chunk))
    return out


def numor(run, ix, iz, peak):
    lines = ["RRRRRRRRRR", "%8d       0       0" % run, "AAAAAAAAAA", "      32       0",
             "SC  synthetic cubic a = 5 A".ljust(32), "AAAAAAAAAA", "      77       0",
             ("Synthetic omega scan, spot at pixel %d %d" % (ix, iz)).ljust(72) + "omega   "]
    i1 = [0] * 31
    i1[3], i1[4], i1[6], i1[23] = 1, 1, FRAMES, NX * NZ
    lines += block("IIIIIIIIII", i1, False)
    f1 = [0.0] * 50
    f1[6] = 20.0           # gamma
    f1[8] = f1[12] = f1[16] = 0.2   # UB by rows
    f1[17] = 1.0           # wavelength
    lines += block("FFFFFFFFFF", f1, True)
    for f in range(FRAMES):
        df = f - FRAMES // 2
        counts = []
        for z in range(NZ):
            for x in range(NX):
                g = math.exp(-0.5 * ((x - ix) ** 2 + (z - iz) ** 2 + df ** 2))
                counts.append(2 + int(round(peak * g)))
        omega_mdeg = 1000.0 * (-1.0 + 0.25 * f)
        lines += block("FFFFFFFFFF", [1000.0, 5000.0, float(sum(counts)), omega_mdeg], True)
        lines += block("IIIIIIIIII", counts, False)
    return "\n".join(lines) + "\n"


for run, ix, iz, peak in RUNS:
    with open("%06d" % run, "w") as out:
        out.write(numor(run, ix, iz, peak))
