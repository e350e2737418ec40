#!/usr/bin/env python3
"""Cuts the x y sigma triples of one time-of-flight window out of the NAC
pattern PG3_22048.gsa (GSAS raw, SLOG bins in the FXYE layout) into
nac_400.xye: one triple a line, the window 56000-60500 microseconds."""
import sys

source = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/data/real/nac_tof/PG3_22048.gsa"
with open(source) as f, open("nac_400.xye", "w") as out:
    data = False
    for line in f:
        if line.startswith("BANK"):
            data = True
            continue
        if not data:
            continue
        x, y, s = (float(v) for v in line.split()[:3])
        if 56000.0 <= x <= 60500.0:
            out.write(f"{x:.6f} {y:.6f} {s:.6f}\n")
