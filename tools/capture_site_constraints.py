#!/usr/bin/python3
"""Captures, once, the site constraints of every Wyckoff position of the 230
space groups (standard settings, and the seven R groups on rhombohedral axes)
from Debian's python3-cctbx, as an independent check of the position
constraints of the keyword parser.

Usage: /usr/bin/python3 tools/capture_site_constraints.py <repository root>

Writes lib/keywords/testdata/site_constraints_cctbx.txt: for each group a
line
    G <symbol> | <operator>;<operator>;...
(all operators of the group in x,y,z form), then one line per position
    P <x> <y> <z> | <m11> <m12> <m13> <m21> ... <m33>
where (x, y, z) is the Wyckoff representative at a generic parameter point
and m the 3 x 3 matrix whose column k is d(site)/d(independent parameter k)
of cctbx's site_symmetry(...).site_constraints() (zero columns beyond the
number of independent parameters).
"""
import os
import sys

from cctbx import sgtbx

GENERIC = (0.137, 0.229, 0.311)
RHOMBOHEDRAL = ["R 3 :R", "R -3 :R", "R 3 2 :R", "R 3 m :R", "R 3 c :R", "R -3 m :R", "R -3 c :R"]


def lines_for(sgi, key):
    out = ["G %s | %s" % (key, ";".join(str(op) for op in sgi.group()))]
    uc = sgi.any_compatible_unit_cell(volume=1000)
    group = sgi.group()
    table = sgi.wyckoff_table()
    for i in range(table.size()):
        site = table.position(i).special_op() * GENERIC
        ss = sgtbx.site_symmetry(uc, group, site, min_distance_sym_equiv=0.01)
        sc = ss.site_constraints()
        n = sc.n_independent_params()
        b = sc.all_params([0.0] * n)
        cols = []
        for k in range(n):
            e = [0.0] * n
            e[k] = 1.0
            p = sc.all_params(e)
            cols.append([p[j] - b[j] for j in range(3)])
        while len(cols) < 3:
            cols.append([0.0, 0.0, 0.0])
        m = [cols[c][r] for r in range(3) for c in range(3)]
        out.append("P %.6f %.6f %.6f | %s" % (site[0], site[1], site[2],
                                                  " ".join("%g" % v for v in m)))
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    lines = []
    for number in range(1, 231):
        sgi = sgtbx.space_group_info(number)
        lines += lines_for(sgi, str(sgi))
    for symbol in RHOMBOHEDRAL:
        sgi = sgtbx.space_group_info(symbol)
        lines += lines_for(sgi, str(sgi))
    path = os.path.join(root, "lib", "keywords", "testdata", "site_constraints_cctbx.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
