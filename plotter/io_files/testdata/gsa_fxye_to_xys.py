#!/usr/bin/env python3
"""Writes the FXYE bank of a GSAS raw file (time of flight, x y sigma per
line) as an XYDATA file of the suite: its six header lines, then x y sigma.

    gsa_fxye_to_xys.py PG3_22048.gsa NAC_tof.xys
"""
import sys


def main(src, dst):
    with open(src) as f:
        lines = f.read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("BANK"))
    title = lines[0].strip()
    with open(dst, "w") as out:
        out.write("XYDATA\n")
        out.write("TITLE " + title + "\n")
        out.write("! Scattering variable: TOF\n")
        out.write("! " + lines[start].strip() + "\n")
        out.write("! From " + src.split("/")[-1] + "\n")
        out.write("! TOF(microseconds)  Intensity  Sigma\n")
        for l in lines[start + 1:]:
            w = l.split()
            if len(w) < 3:
                continue
            out.write("%s %s %s\n" % (w[0], w[1], w[2]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
