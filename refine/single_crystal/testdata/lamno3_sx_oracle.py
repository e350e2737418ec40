#!/usr/bin/python3
"""Neutron |F|^2 of LaMnO3 (Pnma, the published structure of LaMnO3.cif) by
cctbx (Debian python3-cctbx) direct summation, written as an integrated-
intensity file for the single-crystal tests.

    /usr/bin/python3 lamno3_sx_oracle.py OUTPUT

Unique reflections with d >= 1.2 A, systematic absences removed; sigma(F^2)
= 0.02 F^2 + 0.5; scale code 1.  Scattering lengths: cctbx's Neutron News
(1992) table.
"""
import math
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex


def main(dst):
    cs = crystal.symmetry(unit_cell=(5.7327, 7.67381, 5.53544, 90, 90, 90), space_group_symbol="P n m a")
    sites = [("La1", "La", (0.04820, 0.25, -0.00784), 0.00216),
             ("Mn2", "Mn", (0.0, 0.0, 0.5), 0.0023),
             ("O3", "O", (0.48775, 0.25, 0.07436), 0.00334),
             ("O4", "O", (0.30530, 0.03865, 0.72484), 0.00376)]
    scs = flex.xray_scatterer()
    for label, typ, xyz, u in sites:
        scs.append(xray.scatterer(label=label, site=xyz, u=u, scattering_type=typ))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scs)
    xs.scattering_type_registry(table="neutron")
    mset = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.2).remove_systematic_absences()
    mset = mset.sort(by_value="resolution")
    f = mset.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    with open(dst, "w") as out:
        out.write("LaMnO3 Pnma, neutron F^2 by cctbx (published structure)\n")
        out.write("(3i4,2f12.4,i4,3f8.4)\n")
        out.write("  1.0000  0  0\n")
        for (h, k, l), F in zip(f.indices(), f.data()):
            f2 = abs(F) ** 2
            if f2 < 1.0e-3:
                continue
            out.write("%4d%4d%4d%12.4f%12.4f%4d\n" % (h, k, l, f2, 0.02 * f2 + 0.5, 1))


if __name__ == "__main__":
    main(sys.argv[1])
