#!/usr/bin/env python3
"""Generate the compiled-in keys of the 612 tabulated space-group settings by
which a group built from its operators is named: for each row of
lib/symmetry/sym_table/data/settings.tsv, in the file's order, the sorted
codes of the operators of its Hall symbol.

The operators are those of the Hall symbol (S. R. Hall, Acta Cryst. A37
(1981) 517; International Tables for Crystallography Vol. B (2001), section
A1.4.2): the lattice translations, the inversion of a centrosymmetric
symbol, the matrix symbols with their default axes and translations, the
group they generate modulo the lattice, and the origin shift V (twelfths),
each operator (R, t) becoming (R, t + V - R V).

An operator's code packs the nine rotation entries column by column (each
-1, 0 or 1, two bits each as entry + 1) and then the three translations
modulo 1 in 24ths (five bits each), the first entry in the highest bits.

Usage: tools/gen_setting_keys.py [repository root [output folder]]

Writes korv_symmetry_tables_data_setting_keys.cpp into the output folder,
lib/symmetry/sym_table/ of the repository by default.
"""
import os
import sys
from fractions import Fraction as Fr

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
DIR = os.path.join(ROOT, 'lib', 'symmetry', 'sym_table')
OUT = sys.argv[2] if len(sys.argv) > 2 else DIR
ROWS = 612

H = Fr(1, 2)
LATTICE = {
    'P': [],
    'A': [(0, H, H)],
    'B': [(H, 0, H)],
    'C': [(H, H, 0)],
    'I': [(H, H, H)],
    'R': [(Fr(2, 3), Fr(1, 3), Fr(1, 3)), (Fr(1, 3), Fr(2, 3), Fr(2, 3))],
    'S': [(Fr(1, 3), Fr(1, 3), Fr(2, 3)), (Fr(2, 3), Fr(2, 3), Fr(1, 3))],
    'T': [(Fr(1, 3), Fr(2, 3), Fr(1, 3)), (Fr(2, 3), Fr(1, 3), Fr(2, 3))],
    'F': [(0, H, H), (H, 0, H), (H, H, 0)],
}
Q = Fr(1, 4)
TRANSLATION = {'a': (H, 0, 0), 'b': (0, H, 0), 'c': (0, 0, H), 'n': (H, H, H),
               'u': (Q, 0, 0), 'v': (0, Q, 0), 'w': (0, 0, Q), 'd': (Q, Q, Q)}
# Rotation matrices by order and principal axis (rows).
ROTATION = {
    ('1', 'x'): ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
    ('2', 'x'): ((1, 0, 0), (0, -1, 0), (0, 0, -1)),
    ('3', 'x'): ((1, 0, 0), (0, 0, -1), (0, 1, -1)),
    ('4', 'x'): ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
    ('6', 'x'): ((1, 0, 0), (0, 1, -1), (0, 1, 0)),
    ('2', 'y'): ((-1, 0, 0), (0, 1, 0), (0, 0, -1)),
    ('3', 'y'): ((-1, 0, 1), (0, 1, 0), (-1, 0, 0)),
    ('4', 'y'): ((0, 0, 1), (0, 1, 0), (-1, 0, 0)),
    ('6', 'y'): ((0, 0, 1), (0, 1, 0), (-1, 0, 1)),
    ('2', 'z'): ((-1, 0, 0), (0, -1, 0), (0, 0, 1)),
    ('3', 'z'): ((0, -1, 0), (1, -1, 0), (0, 0, 1)),
    ('4', 'z'): ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ('6', 'z'): ((1, -1, 0), (1, 0, 0), (0, 0, 1)),
    ('3', '*'): ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
}
# Two-fold rotations about the face diagonals, by the preceding axis.
DIAGONAL = {
    ("'", 'x'): ((-1, 0, 0), (0, 0, -1), (0, -1, 0)),
    ('"', 'x'): ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ("'", 'y'): ((0, 0, -1), (0, -1, 0), (-1, 0, 0)),
    ('"', 'y'): ((0, 0, 1), (0, -1, 0), (1, 0, 0)),
    ("'", 'z'): ((0, -1, 0), (-1, 0, 0), (0, 0, -1)),
    ('"', 'z'): ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
}
AXIS_VECTOR = {'x': (1, 0, 0), 'y': (0, 1, 0), 'z': (0, 0, 1)}
IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def mul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def apply(r, t):
    return tuple(sum(r[i][k] * t[k] for k in range(3)) for i in range(3))


def mod1(t):
    return tuple(Fr(x) % 1 for x in t)


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def matrix_symbol(token, index, previous):
    """(rotation, translation, order, axis) of the index-th matrix symbol."""
    s = token
    improper = s.startswith('-')
    if improper:
        s = s[1:]
    order = s[0]
    s = s[1:]
    screw = 0
    if s and s[0].isdigit():
        screw = int(s[0])
        s = s[1:]
    axis = None
    if s and s[0] in "xyz'\"*":
        axis = s[0]
        s = s[1:]
    if axis is None:
        if index == 0:
            axis = 'z'
        elif index == 1 and order == '2':
            axis = 'x' if previous[0] in ('2', '4') else "'"
        elif index == 2 and order == '3':
            axis = '*'
        else:
            axis = 'z'
    if order == '1':
        rot = IDENTITY
    elif axis in ("'", '"'):
        rot = DIAGONAL[(axis, previous[1])]
    else:
        rot = ROTATION[(order, axis)]
    t = (0, 0, 0)
    for c in s:
        t = add(t, TRANSLATION[c])
    if screw:
        t = add(t, tuple(Fr(screw, int(order)) * x for x in AXIS_VECTOR[axis]))
    if improper:
        rot = tuple(tuple(-x for x in row) for row in rot)
    return rot, t, (order, axis if axis in 'xyz' else previous[1])


def operators(hall):
    text = hall.strip()
    shift = (0, 0, 0)
    if '(' in text:
        text, v = text.split('(')
        shift = tuple(Fr(int(x), 12) for x in v.rstrip(')').split())
    tokens = text.split()
    lat = tokens[0]
    centric = lat.startswith('-')
    lat = lat.lstrip('-')
    centring = [(0, 0, 0)] + LATTICE[lat]
    gens = []
    if centric:
        gens.append(((tuple(tuple(-x for x in row) for row in IDENTITY)), (0, 0, 0)))
    previous = ('', 'z')
    for index, token in enumerate(tokens[1:]):
        rot, t, previous = matrix_symbol(token, index, previous)
        gens.append((rot, t))
    # The group of the generators modulo the lattice.
    group = {(IDENTITY, (0, 0, 0))}
    frontier = list(group)
    while frontier:
        new = []
        for (r, t) in frontier:
            for (rg, tg) in gens:
                op = (mul(r, rg), mod1(add(apply(r, tg), t)))
                if op not in group:
                    group.add(op)
                    new.append(op)
        frontier = new
    full = set()
    for (r, t) in group:
        for c in centring:
            full.add((r, mod1(add(t, c))))
    # the origin shift
    return [(r, mod1(add(t, tuple(v - w for v, w in zip(shift, apply(r, shift)))))) for (r, t) in full]


def code(op):
    r, t = op
    c = 0
    for j in range(3):  # by columns, as the matrices are stored
        for x in (r[0][j], r[1][j], r[2][j]):
            if x < -1 or x > 1:
                sys.exit('rotation entry %d out of range' % x)
            c = (c << 2) | (x + 1)
    for x in t:
        q = x * 24
        if q.denominator != 1:
            sys.exit('translation %s not in 24ths' % x)
        c = (c << 5) | (int(q) % 24)
    return c


rows = []
with open(os.path.join(DIR, 'data', 'settings.tsv'), encoding='ascii') as f:
    for line in f:
        if line.startswith('#') or not line.strip():
            continue
        fields = line.rstrip('\n').split('\t')
        rows.append(sorted(set(code(op) for op in operators(fields[3]))))
if len(rows) != ROWS:
    sys.exit('%d settings found, %d expected' % (len(rows), ROWS))

with open(os.path.join(OUT, 'korv_symmetry_tables_data_setting_keys.cpp'), 'w', encoding='ascii', newline='\n') as f:
    f.write('// Generated by tools/gen_setting_keys.py from data/settings.tsv; do not edit.\n')
    f.write('// The sorted operator codes of the Hall symbol of every settings row.\n')
    f.write('#include "korv_symmetry_tables_data.h"\n\n')
    f.write('namespace korv::symmetry_tables_data {\n\n')
    f.write('const int setting_key_first[spgr_info_rows + 1] = {\n')
    at = 0
    firsts = []
    for r in rows:
        firsts.append(at)
        at += len(r)
    firsts.append(at)
    for k in range(0, len(firsts), 12):
        f.write('    ' + ' '.join('%d,' % x for x in firsts[k:k + 12]) + '\n')
    f.write('};\n\n')
    f.write('const unsigned long long setting_key_codes[] = {\n')
    codes = [c for r in rows for c in r]
    for k in range(0, len(codes), 6):
        f.write('    ' + ' '.join('0x%09xULL,' % x for x in codes[k:k + 6]) + '\n')
    f.write('};\n\n')
    f.write('}  // namespace korv::symmetry_tables_data\n')
