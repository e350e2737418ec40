#!/usr/bin/python3
"""Electron structure factors by gemmi (Debian python3-gemmi) for the
crystal-kernel test, from the X-ray coefficients the test gives, through the
Mott-Bethe formula f_e(s) = C (Z - f_x(s)) / s^2, s = sin(theta)/lambda.

    /usr/bin/python3 capture_electron_oracle.py INPUT OUTPUT [own]

INPUT: "group SYMBOL", "cell a b c alpha beta gamma", "atoms N", then N
lines "label x y z w biso Z c a1 b1 a2 b2 a3 b3 a4 b4" (w the occupancy
times site multiplicity over the group order, so that every one of the
group's images carries the weight w), "refls M", then M lines "h k l".
OUTPUT: one line "h k l ReF ImF" per reflection.
With "own", gemmi's built-in International Tables (1992) coefficients are
used instead of the given ones.
"""
import math
import sys

import gemmi


def main(src, dst, own=False):
    lines = [l.split() for l in open(src) if l.strip()]
    group = " ".join(lines[0][1:])
    cell = [float(v) for v in lines[1][1:7]]
    nat = int(lines[2][1])
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = group
    seen = {}
    for k in range(nat):
        w = lines[3 + k]
        x, y, z, occ, biso = (float(v) for v in w[1:6])
        el = gemmi.Element(int(float(w[6])))
        c = float(w[7])
        ab = [float(v) for v in w[8:16]]
        coefs = ab[0::2] + ab[1::2] + [c]
        if seen.setdefault(el.name, coefs) != coefs:
            sys.exit("two coefficient sets for %s" % el.name)
        if not own:
            el.it92.set_coefs(coefs)
        s = gemmi.SmallStructure.Site()
        s.label = w[0]
        s.element = el
        s.type_symbol = el.name
        s.fract = gemmi.Fractional(x, y, z)
        # every image of the group is summed, special positions included
        s.occ = occ
        s.u_iso = biso / (8.0 * math.pi ** 2)
        st.add_site(s)
    st.setup_cell_images()
    if st.find_spacegroup() is None:
        sys.exit("unknown group %s" % group)
    at = 3 + nat
    nref = int(lines[at][1])
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    calc.addends.subtract_z()
    with open(dst, "w") as out:
        for r in range(nref):
            h = [int(v) for v in lines[at + 1 + r][:3]]
            # sum of (f_x - Z) exp(-B s^2) over all images, then -C / s^2
            v = calc.calculate_sf_from_small_structure(st, h) * calc.mott_bethe_factor()
            out.write("%d %d %d %.8e %.8e\n" % (h[0], h[1], h[2], v.real, v.imag))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "own")
