#!/usr/bin/python3
"""Radial integrals <j_L>(k) = int_0^inf R_nl(r)^2 j_L(k r) r^2 dr of the
normalised hydrogen-like functions by mpmath quadrature (Debian
python3-mpmath), for the form-factor test.

    /usr/bin/python3 radial_integrals_mpmath.py INPUT OUTPUT

INPUT: one case a line, "n l Z k L a0" (Z the effective charge, k in 1/A,
a0 the Bohr radius in A). OUTPUT: one value a line.
R_nl = N exp(-rho/2) rho^l L^(2l+1)_(n-l-1)(rho), rho = 2 Z r / (n a0),
N^2 = (2Z/(n a0))^3 (n-l-1)! / (2n (n+l)!)  (Bethe and Salpeter 1957, eq. 3.17).
"""
import sys

import mpmath as mp

mp.mp.dps = 18


def radial(n, l, Z, a0):
    c = 2 * Z / (n * a0)
    N2 = c ** 3 * mp.factorial(n - l - 1) / (2 * n * mp.factorial(n + l))

    def R2(r):
        rho = c * r
        return N2 * mp.exp(-rho) * rho ** (2 * l) * mp.laguerre(n - l - 1, 2 * l + 1, rho) ** 2

    return R2


def sph_j(L, x):
    if x == 0:
        return mp.mpf(1) if L == 0 else mp.mpf(0)
    return mp.sqrt(mp.pi / (2 * x)) * mp.besselj(L + mp.mpf(1) / 2, x)


def main(src, dst):
    with open(src) as f, open(dst, "w") as out:
        for line in f:
            w = line.split()
            if not w:
                continue
            n, l = int(w[0]), int(w[1])
            Z, k, L, a0 = mp.mpf(w[2]), mp.mpf(w[3]), int(w[4]), mp.mpf(w[5])
            R2 = radial(n, l, Z, a0)
            v = mp.quad(lambda r: R2(r) * sph_j(L, k * r) * r * r, [0, n * a0 / Z, 10 * n * a0 / Z, mp.inf])
            out.write("%.15e\n" % float(v))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
