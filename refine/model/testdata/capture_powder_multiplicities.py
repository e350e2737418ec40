#!/usr/bin/python3
"""Powder multiplicities of every space group (standard setting by number,
trigonal R groups on hexagonal axes) for a cell of its crystal system, to a
minimum d-spacing of 1.2 A, from cctbx: one line per group with the number
of unique reflections and, per distinct d (5 decimals), the summed
multiplicity.  Run with Debian's python3 (python3-cctbx):
    /usr/bin/python3 capture_powder_multiplicities.py > powder_multiplicities.tsv
"""
from collections import defaultdict

from cctbx import crystal, miller, sgtbx

CELLS = {
    "Triclinic": (5.1, 6.2, 7.3, 81.0, 96.0, 103.0),
    "Monoclinic": (5.1, 6.2, 7.3, 90.0, 103.0, 90.0),
    "Orthorhombic": (5.1, 6.2, 7.3, 90.0, 90.0, 90.0),
    "Tetragonal": (5.1, 5.1, 7.3, 90.0, 90.0, 90.0),
    "Trigonal": (5.1, 5.1, 7.3, 90.0, 90.0, 120.0),
    "Hexagonal": (5.1, 5.1, 7.3, 90.0, 90.0, 120.0),
    "Cubic": (6.3, 6.3, 6.3, 90.0, 90.0, 90.0),
}

print("# number\tcell\tcount\td:summed multiplicity ...")
for n in range(1, 231):
    info = sgtbx.space_group_info(number=n)
    system = info.group().crystal_system()
    cell = CELLS[system]
    cs = crystal.symmetry(unit_cell=cell, space_group_info=info)
    ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.2)
    shells = defaultdict(int)
    for d, m in zip(ms.d_spacings().data(), ms.multiplicities().data()):
        shells["%.4f" % d] += m
    items = " ".join("%s:%d" % (k, shells[k]) for k in sorted(shells, key=float, reverse=True))
    print("%d\t%s\t%d\t%s" % (n, ",".join("%g" % v for v in cell), ms.size(), items))
