#!/usr/bin/python3
"""Wyckoff positions of the 230 groups from cctbx (standard settings by
number, origin choice 2, R groups on hexagonal axes), checked with spglib.
One line per position: group number, Hall symbol, letter, multiplicity,
point group of the site, representative position, the letter spglib
gives an atom placed on a generic point of that position, beside a general
orbit of another kind of atom that keeps the symmetry of the group.  spglib
chooses its own origin, so its letter may be another one of those that an
origin shift of the normaliser exchanges (same multiplicity and site);
and, on the line of the general position, the operators of the group
(centring translations included) as x,y,z texts separated by ";".  Run with Debian's python3 (python3-cctbx, python3-spglib):
    /usr/bin/python3 capture_wyckoff_positions.py > wyckoff_positions.tsv
"""
import sys

import spglib
from cctbx import crystal, sgtbx, xray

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
GENERAL = (0.0712, 0.1913, 0.4117)


def spglib_letter(cs, site):
    """Letter spglib gives the orbit of site (fractional) in symmetry cs."""
    # A small tolerance, so that a generic point is not moved onto a special one.
    xs = xray.structure(special_position_settings=crystal.special_position_settings(cs, min_distance_sym_equiv=0.01))
    xs.add_scatterer(xray.scatterer(label="A", site=site, scattering_type="Si"))
    xs.add_scatterer(xray.scatterer(label="B", site=GENERAL, scattering_type="O"))
    p1 = xs.expand_to_p1()
    lattice = p1.unit_cell().orthogonalization_matrix()
    lattice = [[lattice[0], lattice[3], lattice[6]], [lattice[1], lattice[4], lattice[7]],
               [lattice[2], lattice[5], lattice[8]]]
    positions = [tuple(x % 1.0 for x in s.site) for s in p1.scatterers()]
    kinds = [14 if s.scattering_type == "Si" else 8 for s in p1.scatterers()]
    data = spglib.get_symmetry_dataset((lattice, positions, kinds), symprec=1e-4)
    if data is None:
        return "?"
    return data.wyckoffs[0] if hasattr(data, "wyckoffs") else data["wyckoffs"][0]


def main():
    print("# number\tHall symbol\tletter\tmultiplicity\tsite\trepresentative\tspglib letter\toperators")
    differ = unlike = 0
    for n in range(1, 231):
        info = sgtbx.space_group_info(number=n)
        group = info.group()
        cs = crystal.symmetry(unit_cell=CELLS[group.crystal_system()], space_group_info=info)
        hall = info.type().hall_symbol()
        table = info.wyckoff_table()
        kind = {}
        for i in range(table.size()):
            pos = table.position(i)
            kind[pos.letter()] = (pos.multiplicity(), pos.point_group_type())
        for i in range(table.size()):
            pos = table.position(i)
            site = pos.special_op() * GENERIC
            rep = str(pos.special_op_simplified()).replace("*", "")
            letter = spglib_letter(cs, site)
            if letter != pos.letter():
                differ += 1
                if kind.get(letter) != kind[pos.letter()]:
                    unlike += 1
            ops = ";".join(op.as_xyz() for op in group.all_ops()) if i == 0 else ""
            print("%d\t%s\t%s\t%d\t%s\t%s\t%s\t%s" % (n, hall, pos.letter(), pos.multiplicity(),
                                                      pos.point_group_type(), rep, letter, ops))
    print("spglib letters other than cctbx's: %d, of another multiplicity or site: %d" % (differ, unlike),
          file=sys.stderr)


main()
