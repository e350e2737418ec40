#!/usr/bin/env python3
"""Writes PIR_data.txt, a small table of physically irreducible
representations in the layout of the published one, for the tests.

The matrices are made by hand here, not by the program under test:
  P1 (1):       Gamma; B = (1/2, 0, 0); the general point (alpha, beta, gamma)
                and the line (2 alpha, alpha, 0), each as the real 2 x 2
                rotation form of exp(2 pi i k.t);
  P-1 (2):      Gamma+-, B+- (the parity of the inversion);
  P2_1/c (14):  Gamma and B = (1/2, 0, 0), the four characters of 2/m each
                (at B the screw and glide translations have no x part, so the
                point characters carry over unchanged);
  P321 (150):   Gamma: A1, A2 and E, E as the xy block of the Cartesian
                rotations (hexagonal a along x).
Usage: make_pir_fixture.py [output file]
"""
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else 'PIR_data.txt'
S = 0.86603  # sqrt(3)/2 to five decimals, as the published table writes it


def op(rows, q=1):
    """Operator record q (R | t): rows of (R row, t numerator)."""
    m = []
    for r in rows:
        m += r
    return m + [0, 0, 0, q]


def fixed(k):
    x, y, z, q = k
    return [x, y, z, q] + [0, 0, 0, 0] * 3


P1_OPS = [op([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]])]
PM1_OPS = P1_OPS + [op([[-1, 0, 0, 0], [0, -1, 0, 0], [0, 0, -1, 0]])]
P21C_OPS = [
    op([[2, 0, 0, 0], [0, 2, 0, 0], [0, 0, 2, 0]], 2),
    op([[-2, 0, 0, 0], [0, 2, 0, 1], [0, 0, -2, 1]], 2),   # -x, y+1/2, -z+1/2
    op([[-2, 0, 0, 0], [0, -2, 0, 0], [0, 0, -2, 0]], 2),  # -x, -y, -z
    op([[2, 0, 0, 0], [0, -2, 0, 1], [0, 0, 2, 1]], 2),    # x, -y+1/2, z+1/2
]
P321_OPS = [
    op([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]]),
    op([[0, -1, 0, 0], [1, -1, 0, 0], [0, 0, 1, 0]]),    # -y, x-y, z
    op([[-1, 1, 0, 0], [-1, 0, 0, 0], [0, 0, 1, 0]]),    # -x+y, -x, z
    op([[0, 1, 0, 0], [1, 0, 0, 0], [0, 0, -1, 0]]),     # y, x, -z
    op([[1, -1, 0, 0], [0, -1, 0, 0], [0, 0, -1, 0]]),   # x-y, -y, -z
    op([[-1, 0, 0, 0], [-1, 1, 0, 0], [0, 0, -1, 0]]),   # -x, -x+y, -z
]
E_MATRICES = [
    [1, 0, 0, 1],
    [-0.5, -S, S, -0.5],
    [-0.5, S, -S, -0.5],
    [-0.5, S, S, 0.5],
    [1, 0, 0, -1],
    [-0.5, -S, -S, 0.5],
]

GAMMA = fixed([0, 0, 0, 1])
B = fixed([1, 0, 0, 2])
GENERAL = [0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1]
LINE = [0, 0, 0, 1, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0]

# (symbol, label, dimension, type, star size, k records, operators, matrices)
entries = [
    ('P1', 'GM1', 1, 1, 1, [GAMMA], P1_OPS, [[1]]),
    ('P1', 'GP1', 2, 2, 1, [GENERAL], P1_OPS, [[1, 0, 0, 1]]),
    ('P1', 'LD1', 2, 2, 1, [LINE], P1_OPS, [[1, 0, 0, 1]]),
    ('P1', 'B1', 1, 1, 1, [B], P1_OPS, [[1]]),
    ('P-1', 'GM1+', 1, 1, 1, [GAMMA], PM1_OPS, [[1], [1]]),
    ('P-1', 'GM1-', 1, 1, 1, [GAMMA], PM1_OPS, [[1], [-1]]),
    ('P-1', 'B1+', 1, 1, 1, [B], PM1_OPS, [[1], [1]]),
    ('P-1', 'B1-', 1, 1, 1, [B], PM1_OPS, [[1], [-1]]),
]
CHARS_2M = {'1+': [1, 1, 1, 1], '2+': [1, -1, 1, -1], '1-': [1, 1, -1, -1], '2-': [1, -1, -1, 1]}
for point in ('GM', 'B'):
    for name, chars in CHARS_2M.items():
        entries.append(('P2_1/c', point + name, 1, 1, 1, [GAMMA if point == 'GM' else B], P21C_OPS,
                        [[c] for c in chars]))
entries += [
    ('P321', 'GM1', 1, 1, 1, [GAMMA], P321_OPS, [[1]] * 6),
    ('P321', 'GM2', 1, 1, 1, [GAMMA], P321_OPS, [[1], [1], [1], [-1], [-1], [-1]]),
    ('P321', 'GM3', 2, 1, 1, [GAMMA], P321_OPS, E_MATRICES),
]


def number(x):
    if x == int(x):
        return str(int(x))
    return '%.5f' % x


with open(OUT, 'w', encoding='ascii', newline='\n') as f:
    f.write('A small table of physically irreducible representations for tests\n')
    f.write('(layout of the published table)\n')
    f.write('made by make_pir_fixture.py\n')
    for n, (sym, label, d, typ, star, ks, ops, mats) in enumerate(entries, start=1):
        f.write('%5d%4d \'%s\' \'%s\' %3d%3d%3d%3d%3d\n' % (n, 0, sym, label, d, typ, star, len(ks), len(ops)))
        f.write(' '.join('%d' % v for k in ks for v in k) + '\n')
        fixed_irrep = all(v == 0 for g in range(1, 4) for v in ks[0][4 * g:4 * g + 3])
        for o, m in zip(ops, mats):
            f.write(' '.join('%d' % v for v in o) + '\n')
            if not fixed_irrep:
                f.write('0 0 0 1\n')
            f.write(' '.join(number(v) for v in m) + '\n')
