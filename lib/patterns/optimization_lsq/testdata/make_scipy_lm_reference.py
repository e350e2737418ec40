#!/usr/bin/python3
"""Writes scipy_lm_reference.txt: noisy data sets with the Levenberg-Marquardt
solution of scipy.optimize.least_squares(method='lm'), run once.

Each block: "model NAME", "start" values, "solution" values, "sigma"
(sqrt(diag((J^T J)^-1)) at the solution), "chi2" (sum of squares / (m - n)),
"points m" and m lines "x y sigma".  Run from this folder:
    /usr/bin/python3 make_scipy_lm_reference.py
"""
import numpy as np
from scipy.optimize import least_squares


def decay(p, x):
    a, k, b = p
    e = np.exp(-k * x)
    return a * e + b, np.column_stack([e, -a * x * e, np.ones_like(x)])


def gauss(p, x):
    h, c, w, b = p
    g = np.exp(-0.5 * ((x - c) / w) ** 2)
    return h * g + b, np.column_stack([g, h * g * (x - c) / w**2, h * g * (x - c) ** 2 / w**3, np.ones_like(x)])


def block(out, name, model, truth, start, x, rng, sig_of):
    y_true = model(truth, x)[0]
    s = sig_of(y_true)
    y = (y_true + rng.normal(0.0, 1.0, x.size) * s).astype(np.float32).astype(float)

    def res(p):
        return (y - model(p, x)[0]) / s

    def jac(p):
        return -model(p, x)[1] / s[:, None]

    r = least_squares(res, start, jac=jac, method="lm", xtol=1e-14, ftol=1e-14, gtol=1e-14)
    j = jac(r.x)
    sigma = np.sqrt(np.diag(np.linalg.inv(j.T @ j)))
    chi2 = float(r.fun @ r.fun) / (x.size - len(start))
    out.write(f"model {name}\n")
    out.write("start " + " ".join(f"{v:.9g}" for v in start) + "\n")
    out.write("solution " + " ".join(f"{v:.9g}" for v in r.x) + "\n")
    out.write("sigma " + " ".join(f"{v:.9g}" for v in sigma) + "\n")
    out.write(f"chi2 {chi2:.9g}\n")
    out.write(f"points {x.size}\n")
    for xi, yi, si in zip(x, y, s):
        out.write(f"{xi:.9g} {yi:.9g} {si:.9g}\n")


def main():
    rng = np.random.default_rng(20261219)
    with open("scipy_lm_reference.txt", "w") as out:
        block(out, "decay", decay, [3.0, 0.7, 0.5], [1.0, 0.3, 0.0],
              np.arange(40) * 0.25, rng, lambda yt: np.full_like(yt, 0.05))
        block(out, "gauss", gauss, [10.0, 9.3, 1.2, 2.0], [8.0, 9.0, 1.0, 1.0],
              np.arange(101) * 0.2, rng, lambda yt: 0.3 * np.sqrt(np.maximum(yt, 1.0)))


if __name__ == "__main__":
    main()
