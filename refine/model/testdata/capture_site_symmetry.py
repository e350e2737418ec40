#!/usr/bin/python3
"""Site symmetry of every Wyckoff position of the 230 groups (standard
settings by number, R groups on hexagonal axes) from cctbx: per position the
group number, its Hall symbol, the Wyckoff letter, the representative with x, y, z = 0.1234,
0.2345, 0.3456 put into the position's special operator, and the numbers of
free coordinates and free anisotropic displacement parameters.  Run with
Debian's python3 (python3-cctbx):
    /usr/bin/python3 capture_site_symmetry.py > site_symmetry.tsv
"""
from cctbx import crystal, sgtbx

CELLS = {
    "Triclinic": (5.1, 6.2, 7.3, 81.0, 96.0, 103.0),
    "Monoclinic": (5.1, 6.2, 7.3, 90.0, 103.0, 90.0),
    "Orthorhombic": (5.1, 6.2, 7.3, 90.0, 90.0, 90.0),
    "Tetragonal": (5.1, 5.1, 7.3, 90.0, 90.0, 90.0),
    "Trigonal": (5.1, 5.1, 7.3, 90.0, 90.0, 120.0),
    "Hexagonal": (5.1, 5.1, 7.3, 90.0, 90.0, 120.0),
    "Cubic": (6.3, 6.3, 6.3, 90.0, 90.0, 90.0),
}
GENERIC = (0.1234, 0.2345, 0.3456)

print("# number\tHall symbol\tletter\tx\ty\tz\tfree xyz\tfree adp")
for n in range(1, 231):
    info = sgtbx.space_group_info(number=n)
    group = info.group()
    cs = crystal.symmetry(unit_cell=CELLS[group.crystal_system()], space_group_info=info)
    table = info.wyckoff_table()
    for i in range(table.size()):
        pos = table.position(i)
        x = pos.special_op() * GENERIC
        x = [v - int(v // 1) for v in x]
        ss = sgtbx.site_symmetry(cs.unit_cell(), group, x, min_distance_sym_equiv=0.01)
        print("%d\t%s\t%s\t%.6f\t%.6f\t%.6f\t%d\t%d" % (
            n, info.type().hall_symbol().strip(), pos.letter(), x[0], x[1], x[2],
            ss.site_constraints().n_independent_params(), ss.adp_constraints().n_independent_params()))
