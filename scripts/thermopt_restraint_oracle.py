#!/usr/bin/python3
"""Reference distances, angles and torsions for the optimizer's restraint
tests, from gemmi's unit-cell geometry (Debian python3-gemmi).

A triclinic P -1 cell; a position under symmetry code _2.655 is
-x + 1, -y, -z.  Prints one value a line: two distances, an angle and the
magnitude of a torsion (degrees)."""
import gemmi

cell = gemmi.UnitCell(5.1, 6.2, 7.3, 81.0, 95.0, 102.0)
frac = {
    1: (0.10, 0.20, 0.30),
    2: (0.25, 0.18, 0.41),
    3: (0.33, 0.35, 0.47),
    4: (0.48, 0.31, 0.62),
}


def pos(i, code=""):
    x, y, z = frac[i]
    if code == "_2.655":
        x, y, z = -x + 1.0, -y, -z
    return cell.orthogonalize(gemmi.Fractional(x, y, z))


p1, p2, p3, p4 = pos(1), pos(2), pos(3), pos(4)
print("%.6f" % p1.dist(p2))
print("%.6f" % pos(2).dist(pos(1, "_2.655")))
print("%.6f" % (gemmi.calculate_angle(p1, p2, p3) * 180.0 / 3.141592653589793))
print("%.6f" % abs(gemmi.calculate_dihedral(p1, p2, p3, p4) * 180.0 / 3.141592653589793))
