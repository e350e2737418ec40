#!/usr/bin/python3
"""Independent checks of a symmodes dump (symmodes CODE --dump FILE) with
numpy and spglib (Debian python3-numpy, python3-spglib).

    /usr/bin/python3 symmodes_oracle.py DUMP STRUCTURE

STRUCTURE: a text of "a b c alpha beta gamma" on its first line, the
space-group symbol on the second, then "x y z type" lines of the atoms of
the asymmetric unit: the crystal whose space group the job names, filled
into its cell with gemmi's operations of the symbol (python3-gemmi).  Prints
one "name value" line per check (0 when the check holds, else the worst
deviation or a count of faults):

  little_group   elements of G_k (from spglib's operations of the crystal:
                 those whose rotation keeps k up to a reciprocal-lattice
                 vector) missing from the dump, plus those of the dump
                 that are not among them
  multiplier     max |D(g1) D(g2) - exp(2 pi i k.dt) D(g1 g2)| over every
                 pair and irrep, g1 g2 = {R1 R2 | R1 t2 + t1} = {R12 | t12 + dt}
  unitary        max |D(g) D(g)^+ - 1|
  basis_span     max residue of O_g psi outside the span of an irrep's
                 functions (O_g: the vector rotated by R, axial ones by
                 det(R) R, carried to the image atom; an image L cells away
                 brings exp(2 pi i k.L), the mode's moments in cell L being
                 m_j exp(-2 pi i k.L))
  basis_trace    max |tr O_g on that span - N chi(g)|, N = count / d
"""
import sys

import gemmi
import numpy as np
import spglib


def read_dump(path):
    k, axial = None, True
    ops, irreps, sites = [], {}, []
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        w = lines[i]
        if w[0] == "k":
            k = np.array([float(v) for v in w[1:4]])
        elif w[0] == "vectors":
            axial = w[1] == "axial"
        elif w[0] == "ops":
            for j in range(int(w[1])):
                v = lines[i + 1 + j]
                ops.append((np.array([int(x) for x in v[:9]]).reshape(3, 3), np.array([float(x) for x in v[9:12]])))
            i += int(w[1])
        elif w[0] == "irrep":
            irreps[int(w[1])] = {"d": int(w[2]), "D": {}}
        elif w[0] == "D":
            nu, g = int(w[1]), int(w[2])
            d = irreps[nu]["d"]
            v = np.array([float(x) for x in w[3:]])
            irreps[nu]["D"][g] = (v[0::2] + 1j * v[1::2]).reshape(d, d)
        elif w[0] == "site":
            sites.append({"atoms": [], "basis": []})
        elif w[0] == "atom":
            sites[-1]["atoms"].append(np.array([float(x) for x in w[1:4]]))
        elif w[0] == "basis":
            sites[-1]["basis"].append({"irrep": int(w[1]), "funs": []})
        elif w[0] == "fun":
            v = np.array([float(x) for x in w[1:]])
            sites[-1]["basis"][-1]["funs"].append(v[0::2] + 1j * v[1::2])
        i += 1
    return k, axial, ops, irreps, sites


def read_structure(path):
    with open(path) as f:
        rows = [l.split() for l in f if l.strip()]
    a, b, c, al, be, ga = (float(v) for v in rows[0])
    al, be, ga = np.radians([al, be, ga])
    cx = np.cos(be)
    cy = (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    lattice = np.array([[a, 0, 0], [b * np.cos(ga), b * np.sin(ga), 0],
                        [c * cx, c * cy, c * np.sqrt(1 - cx * cx - cy * cy)]])
    group = gemmi.SpaceGroup(" ".join(rows[1]))
    pos, nums, types = [], [], {}
    for r in rows[2:]:
        x = gemmi.Fractional(*(float(v) for v in r[:3]))
        for op in group.operations():
            y = np.array(op.apply_to_xyz([x.x, x.y, x.z])) % 1.0
            if not any(np.all(np.abs((y - p + 0.5) % 1.0 - 0.5) < 1e-4) for p in pos):
                pos.append(y)
                nums.append(types.setdefault(r[3], len(types) + 1))
    return lattice, [list(p) for p in pos], nums


def integral(v, eps=1e-4):
    return np.all(np.abs(v - np.round(v)) < eps)


def find_op(ops, R):
    for n, (Rn, tn) in enumerate(ops):
        if np.array_equal(Rn, R):
            return n
    return None


def main():
    k, axial, ops, irreps, sites = read_dump(sys.argv[1])
    lattice, pos, nums = read_structure(sys.argv[2])
    sym = spglib.get_symmetry((lattice, pos, nums), symprec=1e-4)
    # G_k from spglib: rotations keeping k modulo the reciprocal lattice,
    # one translation (mod 1) per rotation.
    theirs = {}
    for R, t in zip(sym["rotations"], sym["translations"]):
        if integral(k @ R - k):
            theirs.setdefault(tuple(R.flatten()), t % 1.0)
    faults = 0
    for R, t in ops:
        key = tuple(R.flatten())
        if key not in theirs or not integral(theirs[key] - t):
            faults += 1
    faults += abs(len(theirs) - len(ops))
    print("little_group", faults)

    worst_mult, worst_unit = 0.0, 0.0
    for nu, ir in irreps.items():
        D = ir["D"]
        for g1, (R1, t1) in enumerate(ops):
            Dg = D[g1 + 1]
            worst_unit = max(worst_unit, np.abs(Dg @ Dg.conj().T - np.eye(ir["d"])).max())
            for g2, (R2, t2) in enumerate(ops):
                g12 = find_op(ops, R1 @ R2)
                dt = R1 @ t2 + t1 - ops[g12][1]
                ph = np.exp(2j * np.pi * (k @ dt))
                worst_mult = max(worst_mult, np.abs(D[g1 + 1] @ D[g2 + 1] - ph * D[g12 + 1]).max())
    print("multiplier", worst_mult)
    print("unitary", worst_unit)

    worst_span, worst_trace = 0.0, 0.0
    for site in sites:
        atoms = site["atoms"]
        n = len(atoms)
        # O_g as a 3n x 3n matrix on (atom, component) pairs.
        O = []
        for R, t in ops:
            M = np.zeros((3 * n, 3 * n), complex)
            for j, x in enumerate(atoms):
                y = R @ x + t
                img = [m for m, z in enumerate(atoms) if integral(y - z)]
                assert len(img) == 1
                L = np.round(y - atoms[img[0]])
                M[3 * img[0]:3 * img[0] + 3, 3 * j:3 * j + 3] = (np.linalg.det(R) if axial else 1.0) * R * np.exp(2j * np.pi * (k @ L))
            O.append(M)
        for b in site["basis"]:
            B = np.array(b["funs"]).T
            if B.size == 0:
                continue
            Q, _ = np.linalg.qr(B)
            Q = Q[:, :np.linalg.matrix_rank(B, tol=1e-4)]
            d = irreps[b["irrep"]]["d"]
            mult = Q.shape[1] / d
            for g, M in enumerate(O):
                img = M @ Q
                worst_span = max(worst_span, np.abs(img - Q @ (Q.conj().T @ img)).max())
                chi = np.trace(irreps[b["irrep"]]["D"][g + 1])
                worst_trace = max(worst_trace, abs(np.trace(Q.conj().T @ M @ Q) - mult * chi))
    print("basis_span", worst_span)
    print("basis_trace", worst_trace)


main()
