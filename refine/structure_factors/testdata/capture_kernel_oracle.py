#!/usr/bin/python3
"""Structure factors by cctbx (Debian python3-cctbx) direct summation for the
crystal-kernel test, from the coefficients the test gives.

    /usr/bin/python3 capture_kernel_oracle.py INPUT OUTPUT

INPUT: "group SYMBOL", "cell a b c alpha beta gamma", "atoms N", then N
lines "label x y z w biso b11 b22 b33 b12 b13 b23 fp fpp c a1 b1 a2 b2 a3
b3 a4 b4" (w the occupancy times site multiplicity over the group order,
beta dimensionless), "refls M", then M lines "h k l".
OUTPUT: one line "h k l ReF ImF" per reflection.
"""
import math
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering


def main(src, dst):
    lines = [l.split() for l in open(src) if l.strip()]
    group = " ".join(lines[0][1:])
    cell = tuple(float(v) for v in lines[1][1:7])
    nat = int(lines[2][1])
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scs = flex.xray_scatterer()
    custom = {}
    for k in range(nat):
        w = lines[3 + k]
        label = w[0]
        x, y, z, occ, biso = (float(v) for v in w[1:6])
        beta = [float(v) for v in w[6:12]]
        fp, fpp = float(w[12]), float(w[13])
        c = float(w[14])
        ab = [float(v) for v in w[15:23]]
        t = "T%d" % k
        custom[t] = xray_scattering.gaussian(ab[0::2], ab[1::2], c)
        if any(abs(b) > 0 for b in beta):
            sc = xray.scatterer(label=label, site=(x, y, z), scattering_type=t)
            sc.flags.set_use_u_aniso(True)
            sc.flags.set_use_u_iso(False)
            sc.u_star = tuple(b / (2.0 * math.pi ** 2) for b in beta)
        else:
            sc = xray.scatterer(label=label, site=(x, y, z), u=biso / (8.0 * math.pi ** 2), scattering_type=t)
        sc.fp, sc.fdp = fp, fpp
        scs.append(sc)
        scs[-1].occupancy = occ  # fixed below, once the site symmetry is known
    xs = xray.structure(crystal_symmetry=cs, scatterers=scs)
    order = xs.space_group().order_z()
    sst = xs.site_symmetry_table()
    for i, sc in enumerate(xs.scatterers()):
        sc.occupancy = sc.occupancy * order / sst.get(i).multiplicity()
    xs.scattering_type_registry(custom_dict=custom)
    at = 3 + nat
    nref = int(lines[at][1])
    idx = flex.miller_index([tuple(int(v) for v in lines[at + 1 + r][:3]) for r in range(nref)])
    mset = miller.set(crystal_symmetry=cs, indices=idx, anomalous_flag=True)
    f = mset.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data()
    with open(dst, "w") as out:
        for h, v in zip(idx, f):
            out.write("%d %d %d %.8e %.8e\n" % (h[0], h[1], h[2], v.real, v.imag))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
