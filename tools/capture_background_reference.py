#!/usr/bin/python3
"""Captures, once, reference backgrounds of the run set-up from Debian's
python3-scipy and python3-numpy, as an independent check of the background
interpolation and series.

Usage: /usr/bin/python3 tools/capture_background_reference.py <repository root>

Writes refine/data/testdata/background_reference.txt with one block per
case:
    C <name> <thmin> <step> <npts> <thmax>
    P <position> <height>            (spline cases: the background points)
    B <coefficient 1> ... <coefficient n>   (series cases)
    V <x> <value>                    (one line per point of the grid)

Spline: scipy.interpolate.CubicSpline(bc_type='natural') through the
points, with the point (thmax, last height) appended when the last point
lies below thmax; grid points up to the first background point take its
height.  Chebyshev: numpy.polynomial.chebyshev.chebval at the abscissa
mapped to [-1, 1] over [thmin, thmax].
"""
import os
import sys

import numpy as np
from numpy.polynomial import chebyshev
from scipy.interpolate import CubicSpline

SPLINE_POINTS = [(12.0, 310.0), (17.5, 262.0), (23.0, 240.5), (31.0, 251.0),
                 (38.5, 228.0), (46.0, 205.0), (55.0, 198.0)]
CHEB = [200.0, -35.0, 12.5, -4.0, 2.25, 0.0, -1.5, 0.75] + [0.0] * 15 + [0.3]


def grid(thmin, step, npts):
    return [thmin + i * step for i in range(npts)]


def spline_case(out):
    thmin, step, npts = 10.0, 0.5, 101
    thmax = thmin + (npts - 1) * step
    pts = list(SPLINE_POINTS)
    out.append("C spline %.4f %.4f %d %.4f" % (thmin, step, npts, thmax))
    for x, y in pts:
        out.append("P %.4f %.4f" % (x, y))
    if thmax > pts[-1][0]:
        pts.append((thmax, pts[-1][1]))
    xs = np.array([p[0] for p in pts])
    ys = np.array([p[1] for p in pts])
    cs = CubicSpline(xs, ys, bc_type="natural")
    for t in grid(thmin, step, npts):
        v = ys[0] if t <= xs[0] else float(cs(t))
        out.append("V %.4f %.6f" % (t, v))


def chebyshev_case(out):
    thmin, step, npts = 5.0, 0.25, 121
    thmax = thmin + (npts - 1) * step
    out.append("C chebyshev %.4f %.4f %d %.4f" % (thmin, step, npts, thmax))
    out.append("B " + " ".join("%.4f" % c for c in CHEB))
    for t in grid(thmin, step, npts):
        v = (t - 0.5 * (thmax + thmin)) * 2.0 / (thmax - thmin)
        v = min(1.0, max(-1.0, v))
        out.append("V %.4f %.6f" % (t, float(chebyshev.chebval(v, CHEB))))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    out = ["# Reference backgrounds captured by tools/capture_background_reference.py"]
    spline_case(out)
    chebyshev_case(out)
    path = os.path.join(root, "refine", "data", "testdata", "background_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
