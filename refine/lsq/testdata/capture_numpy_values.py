#!/usr/bin/python3
"""Writes the reference values of the solver and FFT tests with numpy.

Run once with Debian's python3-numpy: /usr/bin/python3 capture_numpy_values.py
(writes solver_cases.txt, fft_cases.txt and scale_chebyshev_fit.txt beside
this script).
"""
import os
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261219)


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def solver_cases():
    cases = []
    # Normal matrix J^T J of a random 12 x 5 design.
    j = rng.normal(size=(12, 5))
    cases.append(("normal_5", j.T @ j, rng.normal(size=5)))
    # Zero first diagonal element: needs a row exchange.
    a = np.array([[0.0, 2.0, 1.0], [1.0, 1.0, 0.5], [3.0, 0.5, 2.0]])
    cases.append(("zero_first_diagonal", a, np.array([1.0, -2.0, 0.5])))
    # Hilbert matrix of order 6 (condition about 3e7 in the infinity norm).
    h = np.array([[1.0 / (i + k + 1) for k in range(6)] for i in range(6)])
    cases.append(("hilbert_6", h, np.ones(6)))
    # Parameters of very different magnitudes (scale 1e4, width 1e-3).
    j = rng.normal(size=(20, 4)) * np.array([1.0e4, 1.0, 1.0e-3, 50.0])
    cases.append(("badly_scaled_4", j.T @ j, rng.normal(size=4)))
    # Nonsymmetric general matrix of order 7.
    cases.append(("general_7", rng.normal(size=(7, 7)) + 3.0 * np.eye(7), rng.normal(size=7)))
    lines = []
    for name, a, b in cases:
        n = a.shape[0]
        lines.append(f"case {name} {n}")
        lines.append("A " + fmt(a.T))          # by columns
        lines.append("b " + fmt(b))
        lines.append("x " + fmt(np.linalg.solve(a, b)))
        lines.append("inv " + fmt(np.linalg.inv(a).T))
        lines.append("cond " + repr(float(np.linalg.cond(a, np.inf))))
    with open(os.path.join(here, "solver_cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def fft_cases():
    lines = []
    for n in (2, 8, 32):
        x = rng.normal(size=n) + 1j * rng.normal(size=n)
        plus = np.fft.ifft(x) * n          # exp(+2 pi i jk/N), unscaled
        minus = np.fft.fft(x)              # exp(-2 pi i jk/N)
        inter = lambda z: np.column_stack([z.real, z.imag]).ravel()
        lines.append(f"complex {n}")
        lines.append("in " + fmt(inter(x)))
        lines.append("plus " + fmt(inter(plus)))
        lines.append("minus " + fmt(inter(minus)))
    for n in (4, 16, 64):
        x = rng.normal(size=n)
        f = np.conj(np.fft.rfft(x))         # exp(+2 pi i jk/N)
        packed = np.empty(n)
        packed[0] = f[0].real
        packed[1] = f[n // 2].real
        for k in range(1, n // 2):
            packed[2 * k] = f[k].real
            packed[2 * k + 1] = f[k].imag
        lines.append(f"real {n}")
        lines.append("in " + fmt(x))
        lines.append("forward " + fmt(packed))
    with open(os.path.join(here, "fft_cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def scale_chebyshev_fit():
    """A scale times a fixed peak profile plus a Chebyshev background of
    order 3 in u = (2t - (t1 + tn))/(tn - t1), observed with Poisson-like
    noise; the weighted least-squares solution and its e.s.d.s
    sqrt(diag((J^T W J)^-1) max(1, chi2_red))."""
    t = np.linspace(10.0, 90.0, 201)
    g = 800.0 * np.exp(-0.5 * ((t - 31.0) / 0.6) ** 2) + 450.0 * np.exp(-0.5 * ((t - 57.5) / 0.8) ** 2)
    u = (2.0 * t - (t[0] + t[-1])) / (t[-1] - t[0])
    cheb = np.polynomial.chebyshev.chebvander(u, 3)
    truth = np.array([1.7, 120.0, -15.0, 8.0, -3.0])
    J = np.column_stack([g, cheb])
    ytrue = J @ truth
    sigma = np.sqrt(ytrue)
    yobs = ytrue + rng.normal(size=t.size) * sigma
    sigma = np.sqrt(np.maximum(yobs, 1.0))
    Jw = J / sigma[:, None]
    yw = yobs / sigma
    x, *_ = np.linalg.lstsq(Jw, yw, rcond=None)
    resid = yw - Jw @ x
    chi2 = float(resid @ resid) / (t.size - x.size)
    cov = np.linalg.inv(Jw.T @ Jw) * max(1.0, chi2)
    with open(os.path.join(here, "scale_chebyshev_fit.txt"), "w") as f:
        f.write(f"points {t.size}\n")
        for row in zip(t, yobs, sigma, g):
            f.write(fmt(row) + "\n")
        f.write("solution " + fmt(x) + "\n")
        f.write("esd " + fmt(np.sqrt(np.diag(cov))) + "\n")
        f.write("chi2 " + repr(chi2) + "\n")


solver_cases()
fft_cases()
scale_chebyshev_fit()
