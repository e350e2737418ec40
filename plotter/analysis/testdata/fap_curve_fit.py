#!/usr/bin/env python3
"""Oracle of the fluorapatite peak-fit test: scipy.optimize.curve_fit of the
constant-wavelength model (pseudo-Voigt peaks, Caglioti widths
H = sqrt(U tan^2 + V tan + W), mixing Eta0, a Cu K-alpha doublet with
K-alpha2 at asin(l2/l1 sin theta) and intensity ratio 0.5, background linear
between the range ends) on FAP.XRA, 30.6 < 2theta < 34.8,
weights 1/counts.  Prints the fitted positions, widths at the peaks and their
standard deviations.  Run: /usr/bin/python3 fap_curve_fit.py FAP.XRA"""
import math
import sys

import numpy as np
from scipy.optimize import curve_fit

L1, L2, R = 1.540599, 1.54439, 0.5
LO, HI = 30.6, 34.8


def read_gsas_std(name):
    with open(name) as f:
        lines = f.read().splitlines()
    bank = lines[1].split()
    n, start, step = int(bank[2]), float(bank[5]) / 100, float(bank[6]) / 100
    counts = []
    for line in lines[2:]:
        for i in range(0, len(line.rstrip()), 8):
            counts.append(float(line[i:i + 8]))
    counts = counts[:n]
    return start + step * np.arange(n), np.array(counts)


def pv(x, x0, h, eta):
    d = (x - x0) / h
    g = 2 / h * math.sqrt(math.log(2) / math.pi) * np.exp(-4 * math.log(2) * d * d)
    l = 2 / (math.pi * h) / (1 + 4 * d * d)
    return eta * l + (1 - eta) * g


def width(tt, u, v, w):
    t = math.tan(math.radians(tt / 2))
    return math.sqrt((u * t + v) * t + w)


def model(x, u, v, w, eta, b0, b1, *peaks):
    y = b0 + (b1 - b0) * (x - LO) / (HI - LO)
    for k in range(0, len(peaks), 2):
        tt, inten = peaks[k], peaks[k + 1]
        tt2 = 2 * math.degrees(math.asin(L2 / L1 * math.sin(math.radians(tt / 2))))
        y = y + inten / (1 + R) * pv(x, tt, width(tt, u, v, w), eta)
        y = y + inten * R / (1 + R) * pv(x, tt2, width(tt2, u, v, w), eta)
    return y


x, y = read_gsas_std(sys.argv[1])
keep = (x > LO) & (x < HI)
x, y = x[keep], y[keep]
start = [0.02, -0.01, 0.01, 0.5, 600, 600, 31.9, 3000, 32.2, 2000, 33.08, 2000, 34.1, 1000]
p, cov = curve_fit(model, x, y, p0=start, sigma=np.sqrt(y), absolute_sigma=True, maxfev=20000)
chi2 = np.sum(((y - model(x, *p)) / np.sqrt(y)) ** 2) / (len(x) - len(p))
sd = np.sqrt(np.diag(cov) * max(chi2, 1.0))
print("chi2 %.4f points %d" % (chi2, len(x)))
for k in range(4):
    tt = p[6 + 2 * k]
    # Width at the peak and its deviation by the delta method.
    grad = []
    for j in range(3):
        q = list(p[:3])
        e = 1e-6 * max(abs(q[j]), 1e-3)
        q[j] += e
        up = width(tt, *q)
        q[j] -= 2 * e
        grad.append((up - width(tt, *q)) / (2 * e))
    grad = np.array(grad)
    hs = math.sqrt(grad @ (cov[:3, :3] * max(chi2, 1.0)) @ grad)
    print("peak %d pos %.5f sd %.5f fwhm %.5f sd %.5f" % (k + 1, tt, sd[6 + 2 * k], width(tt, *p[:3]), hs))
