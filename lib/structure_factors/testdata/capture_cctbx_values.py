#!/usr/bin/python3
"""Structure factors of the test structures computed by cctbx (Debian
python3-cctbx), written once into cctbx_values.txt and recomputed by the live
test when cctbx is installed.

    /usr/bin/python3 capture_cctbx_values.py [output]

cctbx computes with algorithm="direct", the X-ray coefficients of its table
it1992 (International Tables Vol. C, Table 6.1.1.4), f' and f'' of the
anomalous table of lib/tables/data put on its scatterers, and its neutron
lengths of Sears (1992), in 1e-12 cm.  Electron factors: its table of
Peng et al. (1996), International Tables Vol. C, Table 4.3.2.2.

Output, one structure after another:
  structure NAME / group SYMBOL / lambda L (or none) / atoms N, then N lines
  "label chem scatt x y z w biso aniso b11 b22 b33 b12 b13 b23" (w the
  occupancy times site multiplicity over the group order, beta = 2 pi^2 U*),
  refls M, then M lines "h k l s ReFx ImFx ReFxl ImFxl ReFn ImFn"
  (X-rays without and with the anomalous terms, neutrons).
Then "electron EL N" blocks of "s f_e" lines.
"""
import math
import os
import sys

import iotbx.cif
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import e_scattering, neutron, xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
ANOMALOUS = os.path.join(HERE, "..", "..", "tables", "data", "anomalous_scattering.tsv")
COLUMNS = ["Cr", "Fe", "Cu", "Mo", "Ag"]
KALPHA1 = [2.28988, 1.93631, 1.54059, 0.70932, 0.55942]


def anomalous(symbol, lam):
    k = min(range(5), key=lambda i: (abs(lam - KALPHA1[i]), i))
    with open(ANOMALOUS) as f:
        next(f)
        for line in f:
            w = line.split()
            if w[0] == symbol.lower():
                return float(w[1 + k]), float(w[6 + k])
    return 0.0, 0.0


def our_scatt(t):
    """it1992 label ("Ca2+", "F1-", "O") as the scattering symbol of our atoms ("Ca+2")."""
    if t[-1] in "+-":
        el = "".join(c for c in t if c.isalpha())
        q = "".join(c for c in t if c.isdigit()) or "1"
        return el + t[-1] + q
    return t


def element(t):
    return "".join(c for c in t if c.isalpha())


def from_cif(name):
    xs = iotbx.cif.reader(file_path=os.path.join(HERE, name)).build_crystal_structures()
    return list(xs.values())[0]


def hand_made(group, cell, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scs = flex.xray_scatterer()
    for label, t, site, u in atoms:
        if isinstance(u, tuple):  # U* (reciprocal-cell units)
            sc = xray.scatterer(label=label, site=site, scattering_type=t)
            sc.flags.set_use_u_aniso(True)
            sc.flags.set_use_u_iso(False)
            sc.u_star = u
        else:  # U iso, angstrom^2
            sc = xray.scatterer(label=label, site=site, u=u, scattering_type=t)
        scs.append(sc)
    return xray.structure(crystal_symmetry=cs, scatterers=scs)


def structure_factors(xs, mset):
    return mset.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data()


def write_structure(out, name, group, xs, lam, dmin, nmax):
    xs = xs.deep_copy_scatterers()
    for sc in xs.scatterers():
        sc.fp = sc.fdp = 0.0
    xs.scattering_type_registry(table="it1992")
    mset = miller.build_set(crystal_symmetry=xs, anomalous_flag=True, d_min=dmin)
    mset = mset.select(~mset.space_group().is_sys_absent(mset.indices()))
    idx = list(mset.indices())
    step = max(1, len(idx) // nmax)
    sel = flex.size_t(range(0, len(idx), step))
    mset = mset.select(sel)
    fx = structure_factors(xs, mset)
    xl = xs.deep_copy_scatterers()
    for sc in xl.scatterers():
        sc.fp, sc.fdp = anomalous(element(sc.scattering_type), lam)
    xl.scattering_type_registry(table="it1992")
    fxl = structure_factors(xl, mset)
    xn = xs.deep_copy_scatterers()
    custom = {}
    for sc in xn.scatterers():
        b = neutron.neutron_news_1992_table(element(sc.scattering_type)).bound_coh_scatt_length().real
        custom[sc.scattering_type] = xray_scattering.gaussian(b / 10.0)
    xn.scattering_type_registry(custom_dict=custom)
    fn = structure_factors(xn, mset)
    order = xs.space_group().order_z()
    uc = xs.unit_cell()
    out.append("structure %s" % name)
    out.append("group %s" % group)
    out.append("lambda %.5f" % lam)
    out.append("atoms %d" % xs.scatterers().size())
    sst = xs.site_symmetry_table()
    for i, sc in enumerate(xs.scatterers()):
        w = sc.occupancy * sst.get(i).multiplicity() / order
        if sc.flags.use_u_aniso():
            beta = [2.0 * math.pi ** 2 * v for v in sc.u_star]
            biso, an = 0.0, 1
        else:
            beta = [0.0] * 6
            biso, an = 8.0 * math.pi ** 2 * sc.u_iso, 0
        t = sc.scattering_type
        out.append("%s %s %s %.6f %.6f %.6f %.8f %.6f %d %s" % (
            sc.label, element(t), our_scatt(t), sc.site[0], sc.site[1], sc.site[2], w, biso, an,
            " ".join("%.8f" % b for b in beta)))
    out.append("refls %d" % mset.size())
    d_star_sq = uc.d_star_sq(mset.indices())
    for i, h in enumerate(mset.indices()):
        s = math.sqrt(d_star_sq[i]) / 2.0
        out.append("%d %d %d %.6f %.6f %.6f %.6f %.6f %.6f %.6f" % (
            h[0], h[1], h[2], s, fx[i].real, fx[i].imag, fxl[i].real, fxl[i].imag, fn[i].real, fn[i].imag))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "cctbx_values.txt")
    out = []
    write_structure(out, "LaMnO3", "P n m a", from_cif("LaMnO3.cif"), 1.5406, 1.0, 300)
    write_structure(out, "fluorapatite", "P 63/m", from_cif("fluorapatite.cif"), 1.5406, 1.1, 300)
    write_structure(out, "NAC", "I 21 3", from_cif("NAC.cif"), 1.5406, 1.1, 300)
    # Hand-made: an acentric group with an anisotropic iron atom at Mo K-alpha,
    # and a centre of symmetry at the origin with f'' (Fe at Cu K-alpha).
    p212121 = hand_made("P 21 21 21", (5.1, 6.3, 7.7, 90, 90, 90), [
        ("Fe1", "Fe", (0.1123, 0.2311, 0.3417), (0.00031, 0.00022, 0.00018, 0.00004, -0.00003, 0.00002)),
        ("O1", "O", (0.4012, 0.0877, 0.1999), 0.012),
        ("C1", "C", (0.7021, 0.5513, 0.0891), 0.020)])
    write_structure(out, "P212121", "P 21 21 21", p212121, 0.7093, 1.0, 300)
    p1bar = hand_made("P -1", (4.2, 5.3, 6.1, 80, 95, 105), [
        ("Fe1", "Fe", (0.2, 0.3, 0.1), 0.008),
        ("O1", "O", (0.6, 0.1, 0.35), 0.015)])
    write_structure(out, "P-1", "P -1", p1bar, 1.5406, 1.2, 200)
    for el in ["La", "Mn", "O", "P", "F", "Na", "Al", "Ca"]:
        g = e_scattering.ito_vol_c_2011_table_4_3_2_2_entry_as_gaussian(label=el, exact=True)
        out.append("electron %s 16" % el)
        for i in range(16):
            s = 0.1 * i
            out.append("%.2f %.6f" % (s, g.at_x(s)))
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
