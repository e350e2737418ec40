#!/usr/bin/python3
"""Generate lib/magnetic/data/magnetic_data.txt, the database of the 1651
magnetic (Shubnikov) space groups in BNS and OG descriptions that the magnetic
database module reads, from the ISO-MAG tables of H. T. Stokes and B. J.
Campbell as parsed into SQLite by the Debian package python3-pymatgen
(/usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite).
Provenance and checks: lib/magnetic/data/SOURCES.md.

Usage (Debian's python3):  tools/gen_magnetic_data.py [--index] [repository root [output folder]]
Needs python3-pymatgen (the sqlite file only) and python3-cctbx (Wyckoff
letters); stops with a message when either is missing.  Writes
magnetic_data.txt into the output folder (default lib/magnetic/data/ of the
repository root, which defaults to the one holding this script); with --index also magnetic_groups_index.tsv beside it (one
summary row per group, same order; a cross-reference, not read by the
library).

Layout written (free-format text, one read statement per item below; every
statement starts on a new line; texts are enclosed in double quotes):
  48 lines  number "label" "xyz" + 9 matrix integers row by row   (orthogonal-axes point operators)
  24 lines  the same for the hexagonal-axes point operators
  per group, in order of the BNS number (parent space group, serial):
    bns1 bns2 "bns_label" "bns_symbol" og1 og2 og3 "og_label" "og_symbol"
    type
    [type 4 only] OG->BNS matrix 9 integers column by column, origin numerators 3, denominator
    operator count
    operators, one per line: point-operator number, 3 translation numerators, denominator, time inversion (+1/-1)
    lattice-vector count
    lattice vectors, one per line: 3 numerators, denominator
    Wyckoff site count
    per site: positions listed, multiplicity, "letter"
      then per position: 3 translation numerators, denominator,
                         coordinate matrix 9 integers column by column,
                         moment matrix 9 integers column by column
    [type 4 only] operator count, OG operators, OG lattice-vector count, OG lattice
                  vectors, site count, OG sites and positions (same forms as above)
"""
import os
import sqlite3
import sys
from array import array

DB = "/usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUT = os.path.join(ROOT, "lib", "magnetic", "data")

# Letters of the Wyckoff sites: the sqlite holds none.  They are taken from
# the Wyckoff tables of International Tables Vol. A as python3-cctbx holds
# them, for the family space group of each group (its coordinate operations,
# time inversion ignored) in the standard setting: the BNS description for
# types 1-3, the OG description for type 4 (whose BNS sites share the letters
# of the OG sites of the same position in the list).  The 27th letter, alpha
# (only the groups of the family of space group 47, Pmmm, have 27 sites), is
# written "A".  With a handful of exceptions the result is the rule "site 1
# (general position) gets the highest letter, the last site gets a".
LETTERS = "abcdefghijklmnopqrstuvwxyzA"
TRIALS = [(0.1123, 0.2358, 0.3814), (0.0713, 0.4261, 0.1976), (0.3337, 0.0582, 0.2741),
          (0.4129, 0.1719, 0.0627)]


def blob(b):
    return list(array("b", b)) if b is not None else []


def chunks(v, n):
    assert len(v) % n == 0
    return [v[i:i + n] for i in range(0, len(v), n)]


def ints(v, w=2):
    return " ".join("%*d" % (w, x) for x in v)


def text(s):
    assert '"' not in s
    return '"' + s + '"'


def parse_wyckoff(b, lattice_count):
    """Return list of sites: (positions listed, multiplicity, letter by list position, [22-int rows])."""
    if not b:
        return []
    n = b[0]
    o = 1
    sites = []
    for s in range(n):
        m, factor = b[o], b[o + 1]
        o += 2
        # the sqlite stores the number of centring translations (lattice
        # vectors beyond the three basis vectors, the null vector counted)
        assert factor == lattice_count - 2, (factor, lattice_count)
        rows = [b[o + 22 * j: o + 22 * j + 22] for j in range(m)]
        o += 22 * m
        sites.append((m, m * factor, LETTERS[n - 1 - s], rows))
    assert o == len(b)
    return sites


def read_database(path=DB):
    db = sqlite3.connect(path)
    c = db.cursor()
    pops = {0: [], 1: []}
    for idx, hexa, symbol, matrix, string in c.execute(
            "SELECT idx, hex, symbol, matrix, string FROM point_operators ORDER BY hex, idx"):
        pops[hexa].append((idx + 1, symbol, string, [int(x) for x in matrix.split(",")]))
    groups = []
    for r in c.execute("SELECT * FROM space_groups"):
        (mtype, b1, b2, bsym, o1, o2, o3, osym, tr, bops, blat, bwy, oops, olat, owy) = r
        g = dict(type=mtype, bns=(b1, b2), bns_symbol=bsym, og=(o1, o2, o3), og_symbol=osym,
                 bns_label="%d.%d" % (b1, b2), og_label="%d.%d.%d" % (o1, o2, o3),
                 transform=blob(tr),
                 bns_ops=chunks(blob(bops), 6), bns_lattice=chunks(blob(blat), 4),
                 og_ops=chunks(blob(oops), 6), og_lattice=chunks(blob(olat), 4))
        g["bns_sites"] = parse_wyckoff(blob(bwy), len(g["bns_lattice"]))
        g["og_sites"] = parse_wyckoff(blob(owy), len(g["og_lattice"])) if mtype == 4 else []
        groups.append(g)
    db.close()
    # database order: by BNS number (parent space-group number, then serial)
    groups.sort(key=lambda g: g["bns"])
    for g in groups:
        table = pops[1] if 143 <= g["bns"][0] <= 194 else pops[0]
        if g["type"] == 4:
            letters = ita_letters(g["og_ops"], g["og_lattice"], g["og_sites"], table)
        else:
            letters = ita_letters(g["bns_ops"], g["bns_lattice"], g["bns_sites"], table)
        for key in ("bns_sites", "og_sites"):
            g[key] = [(m, mult, letters[i], rows) for i, (m, mult, _, rows) in enumerate(g[key])]
    return pops[0], pops[1], groups


def ita_letters(ops, lattice, sites, table):
    """Wyckoff letters of the sites from cctbx's tables for the family space group."""
    from fractions import Fraction
    from cctbx import sgtbx
    sg = sgtbx.space_group()
    cent = [[Fraction(v[i], v[3]) for i in range(3)] for v in lattice[3:]]
    for c in [[Fraction(0)] * 3] + cent:
        for (p, t1, t2, t3, den, time) in ops:
            rot = table[p - 1][3]
            xyz = []
            for i in range(3):
                term = "".join(("+" if rot[3 * i + j] > 0 else "-") + "xyz"[j] for j in range(3) if rot[3 * i + j])
                fr = Fraction((t1, t2, t3)[i], den) + c[i]
                if fr:
                    term += ("+" if fr > 0 else "-") + str(abs(fr))
                xyz.append(term)
            sg.expand_smx(sgtbx.rt_mx(",".join(xyz), r_den=1, t_den=12))
    sgi = sgtbx.space_group_info(group=sg)
    wt = sgi.wyckoff_table()
    uc = sgi.any_compatible_unit_cell(volume=1000)
    # positions per cell of the description = cctbx multiplicity x |det(basis)|
    b = [[Fraction(v[i], v[3]) for i in range(3)] for v in lattice[:3]]
    vol = abs(b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) - b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0])
              + b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]))
    letters = []
    for (m, mult, _, rows) in sites:
        r0 = rows[0]
        X = [[r0[4 + i + 3 * j] for j in range(3)] for i in range(3)]  # column by column
        for trial in TRIALS:
            pnt = [sum(X[i][j] * trial[j] for j in range(3)) + r0[i] / r0[3] for i in range(3)]
            pos = wt.mapping(sgtbx.site_symmetry(uc, sg, pnt, 0.001, False)).position()
            if pos.multiplicity() * vol == mult:
                break
        else:
            raise RuntimeError("no generic point found for a site")
        letters.append("A" if pos.letter() == "@" else pos.letter())
    assert sorted(letters) == sorted(LETTERS[:len(sites)]), letters
    return letters


def lines_of_list(rows, w=2):
    """One list-directed statement spread over one line per row; an empty list still takes a line."""
    if not rows:
        return [""]
    return [ints(r, w) for r in rows]


def description_lines(ops, lattice, sites):
    out = ["%d" % len(ops)]
    out += lines_of_list(ops)
    out.append("%d" % len(lattice))
    out += lines_of_list(lattice)
    out.append("%d" % len(sites))
    for (m, mult, letter, rows) in sites:
        out.append("%d %d %s" % (m, mult, text(letter)))
        for row in rows:
            out.append(ints(row))
    return out


def write(path):
    cub, hexa, groups = read_database()
    assert len(cub) == 48 and len(hexa) == 24 and len(groups) == 1651
    out = []
    for table in (cub, hexa):
        for i, (num, label, xyz, mat) in enumerate(table, 1):
            assert num == i and len(label) <= 8 and len(xyz) <= 10
            out.append("%3d %-10s %-12s %s" % (num, text(label), text(xyz), ints(mat, 2)))
    for g in groups:
        assert len(g["bns_label"]) <= 12 and len(g["og_label"]) <= 12
        assert len(g["bns_symbol"]) <= 14 and len(g["og_symbol"]) <= 14
        out.append("%4d %4d %s %s %4d %4d %5d %s %s" % (
            g["bns"][0], g["bns"][1], text(g["bns_label"]), text(g["bns_symbol"]),
            g["og"][0], g["og"][1], g["og"][2], text(g["og_label"]), text(g["og_symbol"])))
        out.append("%d" % g["type"])
        if g["type"] == 4:
            assert len(g["transform"]) == 13
            out.append(ints(g["transform"]))
        else:
            assert not g["transform"]
        out += description_lines(g["bns_ops"], g["bns_lattice"], g["bns_sites"])
        if g["type"] == 4:
            out += description_lines(g["og_ops"], g["og_lattice"], g["og_sites"])
        else:
            assert not g["og_ops"] and not g["og_lattice"]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    return len(out)


def transformation_text(t):
    """OG->BNS transformation as 'basis;origin': the first three of the 13 integers are the
    first BNS basis vector in OG axes, and so on (x_BNS = P^-1 (x_OG - p), P's columns
    being these vectors)."""
    from fractions import Fraction
    vecs = [t[0:3], t[3:6], t[6:9]]
    parts = []
    for v in vecs:
        s = ""
        for c, name in zip(v, "abc"):
            if c == 0:
                continue
            s += ("+" if c > 0 and s else "") + ("-" if c < 0 else "") + ("" if abs(c) == 1 else str(abs(c))) + name
        parts.append(s)
    origin = ",".join(str(Fraction(x, t[12])) for x in t[9:12])
    return ",".join(parts) + ";" + origin


def write_index(path):
    cub, hexa, groups = read_database()
    cols = ["seq", "bns_number", "bns_symbol", "og_number", "og_symbol", "type", "operators",
            "lattice_vectors", "general_multiplicity", "wyckoff_sites", "wyckoff_letters_and_multiplicities",
            "og_to_bns_transformation"]
    with open(path, "w", newline="\n") as f:
        f.write("\t".join(cols) + "\n")
        for k, g in enumerate(groups, 1):
            sites = g["bns_sites"]
            f.write("\t".join(str(x) for x in [
                k, g["bns_label"], g["bns_symbol"], g["og_label"], g["og_symbol"], g["type"], len(g["bns_ops"]),
                len(g["bns_lattice"]), sites[0][1], len(sites),
                " ".join("%d%s" % (s[1], s[2]) for s in sites),
                transformation_text(g["transform"]) if g["type"] == 4 else ""]) + "\n")


def missing_requirements():
    """Texts naming what the generator needs and does not find."""
    missing = []
    if not os.path.isfile(DB):
        missing.append("the ISO-MAG sqlite file %s (Debian package python3-pymatgen)" % DB)
    try:
        import cctbx.sgtbx  # noqa: F401
    except ImportError:
        missing.append("the Python module cctbx (Debian package python3-cctbx)")
    return missing


def main(argv):
    args = [a for a in argv if a != "--index"]
    if len(args) > 2 or any(a.startswith("-") for a in args):
        sys.exit("usage: tools/gen_magnetic_data.py [--index] [repository root [output folder]]")
    missing = missing_requirements()
    if missing:
        sys.exit("gen_magnetic_data: cannot generate the magnetic database, missing:\n  "
                 + "\n  ".join(missing))
    if len(args) == 2:
        out = os.path.abspath(args[1])
    elif args:
        out = os.path.join(os.path.abspath(args[0]), "lib", "magnetic", "data")
    else:
        out = os.path.abspath(DEFAULT_OUT)
    os.makedirs(out, exist_ok=True)
    dest = os.path.join(out, "magnetic_data.txt")
    n = write(dest)
    print("wrote %s: %d lines, %d bytes" % (dest, n, os.path.getsize(dest)))
    if "--index" in argv:
        idx = os.path.join(out, "magnetic_groups_index.tsv")
        write_index(idx)
        print("wrote %s: %d bytes" % (idx, os.path.getsize(idx)))


if __name__ == "__main__":
    main(sys.argv[1:])
