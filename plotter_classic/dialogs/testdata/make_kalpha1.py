#!/usr/bin/python3
# Writes kalpha1.txt: the K-alpha1 wavelengths (Angstrom) of Cu, Mo and Fe
# as cctbx.eltbx.wavelengths tabulates them (Debian's python3-cctbx).
import os
import cctbx.eltbx.wavelengths as w

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "kalpha1.txt"), "w") as out:
    for x in w.characteristic_iterator():
        if x.label() in ("CuA1", "MoA1", "FeA1"):
            out.write("%s %.6f\n" % (x.label()[:2], x.as_angstrom()))
