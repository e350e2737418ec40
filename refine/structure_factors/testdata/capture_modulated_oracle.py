#!/usr/bin/python3
"""Structure factors of commensurately modulated C-centred structures, written
out as ordinary P 1 structures in their supercells and summed by cctbx
(Debian python3-cctbx, direct summation), for the modulated-kernel test.

    /usr/bin/python3 capture_modulated_oracle.py OUTPUT

The structure is the test's fixture: two atoms in a monoclinic cell, each
with displacive waves u = (A cos g + B sin g) / L along k, in C 2 and C 2/m
(International Tables A, No. 5 and No. 12, unique axis b, cell choice 1).
Atom x under the reduced operator (R, 0) of the group (x,y,z with shift
phase 0.1, -x,y,-z with 0.3), the centring vector t and the cell n sits at

    R x + t + n + R u(g),  g = 2 pi (phi + Ph(R) + k.(n + t)),

the centring vector advancing the phase by k.t, as a superspace centring
(t, 0) does (de Wolff, Acta Cryst. A30 (1974) 777; International Tables C,
9.8).  In C 2/m every such atom has its image through the origin as well.

OUTPUT: one line "GROUP kx ky kz Hx Hy Hz ReF ImF" per reflection, H in
units of the average cell and F per average cell (the supercell's F over
its number of cells).
"""
import math
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

CELL = (5.7, 6.3, 7.1, 90.0, 100.0, 90.0)
# x, biso, occ, b (scattering length), waves (A, B, phi)
SITES = [
    ((0.11, 0.23, 0.37), 0.4, 1.0, 0.62, [((0.2, 0.08, 0.0), (0.0, 0.05, 0.15), 0.15)]),
    ((0.41, 0.05, 0.82), 0.7, 0.8, -0.37,
     [((0.0, 0.0, 0.2), (0.1, 0.0, 0.0), 0.6), ((0.03, 0.04, 0.0), (0.0, 0.0, 0.02), 0.2)]),
]
REDUCED = [(((1, 0, 0), (0, 1, 0), (0, 0, 1)), 0.1), (((-1, 0, 0), (0, 1, 0), (0, 0, -1)), 0.3)]
CENTRING = [(0.0, 0.0, 0.0), (0.5, 0.5, 0.0)]
GROUPS = [("C2", False), ("C2/m", True)]
VECTORS = [((0.5, 0.0, 0.0), (2, 1, 1)), ((0.25, 0.0, 0.5), (4, 1, 2))]
MAINS = [(1, 1, 0), (2, 0, 1), (1, -1, 2), (0, 2, -1), (3, 1, 1)]  # h + k even
ORDERS = [0, 1, -1, 2]


def atoms(centric, k, N):
    out = []
    L = CELL[:3]
    for x, biso, occ, b, waves in SITES:
        for R, ph in REDUCED:
            for t in CENTRING:
                for n1 in range(N[0]):
                    for n2 in range(N[1]):
                        for n3 in range(N[2]):
                            n = (n1, n2, n3)
                            W = [0.0, 0.0, 0.0]
                            for A, B, phi in waves:
                                g = 2 * math.pi * (phi + ph + sum(k[i] * (n[i] + t[i]) for i in range(3)))
                                for c in range(3):
                                    W[c] += (A[c] * math.cos(g) + B[c] * math.sin(g)) / L[c]
                            r = [sum(R[i][j] * (x[j] + W[j]) for j in range(3)) + t[i] + n[i] for i in range(3)]
                            out.append((r, biso, occ, b))
                            if centric:
                                out.append(([-v for v in r], biso, occ, b))
    return out


def main(dst):
    with open(dst, "w") as f:
        for name, centric in GROUPS:
            for k, N in VECTORS:
                sup = (CELL[0] * N[0], CELL[1] * N[1], CELL[2] * N[2]) + CELL[3:]
                cs = crystal.symmetry(unit_cell=sup, space_group_symbol="P 1")
                scs = flex.xray_scatterer()
                custom = {}
                for i, (r, biso, occ, b) in enumerate(atoms(centric, k, N)):
                    t = "T%d" % i
                    custom[t] = xray_scattering.gaussian([], [], 0.0)
                    sc = xray.scatterer(label="S%d" % i, site=tuple(r[c] / N[c] for c in range(3)),
                                        u=biso / (8.0 * math.pi ** 2), occupancy=occ, scattering_type=t)
                    sc.fp = b
                    scs.append(sc)
                xs = xray.structure(crystal_symmetry=cs, scatterers=scs)
                xs.scattering_type_registry(custom_dict=custom)
                hs = [tuple(h[i] + m * k[i] for i in range(3)) for h in MAINS for m in ORDERS]
                idx = flex.miller_index([tuple(int(round(H[i] * N[i])) for i in range(3)) for H in hs])
                mset = miller.set(crystal_symmetry=cs, indices=idx, anomalous_flag=True)
                fc = mset.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data()
                ncell = N[0] * N[1] * N[2]
                for H, v in zip(hs, fc):
                    f.write("%s %g %g %g %g %g %g %.9e %.9e\n" % ((name,) + k + H + (v.real / ncell, v.imag / ncell)))


if __name__ == "__main__":
    main(sys.argv[1])
