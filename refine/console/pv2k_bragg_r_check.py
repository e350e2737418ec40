#!/usr/bin/python3
"""Bragg R-factor of a pv2k run, apportioned here from its profile file.

For each run directory given (holding job.prf, job.out and job.sum of one
phase on a two-wavelength 2theta pattern), the observed intensity of
reflection k is

    I_obs(k) = sum_i (y_i - b_i) c_k(x_i) / sum_j c_j(x_i),

summed over the steps dx_i, for each wavelength component of each
reflection: c_k = I_calc(k) phi_k, with I_calc the listed intensity of
the first component and r times it for the second (r the intensity
ratio), phi_k the pseudo-Voigt of the listed FWHM and mixing eta at the
component's listed position, of unit area over the points within Wdt FWHM
of it (H. M. Rietveld, J. Appl. Cryst. 2 (1969) 65; R_Bragg =
100 sum |I_obs - I_calc| / sum I_obs over the components).  The points, background and the
positions come from job.prf, I_calc, FWHM and eta from the final
reflection table of job.out.  Prints both R-factors and fails when they
differ by more than the tolerance (absolute, in %).  Exit 77: no numpy.
"""
import re
import sys

try:
    import numpy as np
except ImportError:
    print("numpy not present")
    sys.exit(77)


def read_prf(path):
    x, y, b, refl = [], [], [], {}
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines[4:]:
        fields = line.split("\t")
        if "(" in line:
            m = re.search(r"\(\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\)\s+(\d+)\s+(\d+)", line)
            hkl = (int(m.group(1)), int(m.group(2)), int(m.group(3)))
            refl.setdefault(hkl, {})[int(m.group(5))] = float(fields[0])
            continue
        if len(fields) >= 5 and fields[1].strip():
            x.append(float(fields[0]))
            y.append(float(fields[1]))
            b.append(float(fields[4]))
    return np.array(x), np.array(y), np.array(b), refl


def read_table(path):
    """Rows (h, k, l, Hw, 2theta, Icalc, ETA) of the reflection tables, the
    last listing of each reflection kept (the tables of the final listing
    run over several pages)."""
    rows, inside = {}, False
    with open(path, errors="replace") as f:
        for line in f:
            if "No.  Code     H   K   L" in line:
                inside = True
                continue
            v = line.split()
            if inside and len(v) == 16:
                try:
                    n = [float(t) for t in v]
                except ValueError:
                    continue
                key = (int(n[2]), int(n[3]), int(n[4]))
                rows[key] = key + (n[6], n[7], n[8], n[13])
    return list(rows.values())


def read_pcr_numbers(path):
    """Ratio and Wdt of the pattern (the line after the Lambda1 heading)."""
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith("! Lambda1"):
            v = lines[i + 1].split()
            return float(v[2]), float(v[4])
    raise ValueError("no wavelength line in " + path)


def pseudo_voigt(dx, fwhm, eta):
    g = np.exp(-4.0 * np.log(2.0) * (dx / fwhm) ** 2)
    lor = 1.0 / (1.0 + 4.0 * (dx / fwhm) ** 2)
    return eta * lor + (1.0 - eta) * g


def bragg_r(run):
    x, y, b, positions = read_prf(run + "/job.prf")
    ratio, wdt = read_pcr_numbers(run + "/job.pcr")
    table = read_table(run + "/job.out")
    net = y - b
    dx = np.append(np.diff(x), x[-1] - x[-2])
    shares, icalc = [], []
    for h, kk, l, fwhm, tth, i1, eta in table:
        pos = positions.get((h, kk, l), {1: tth})
        for comp, weight in ((1, 1.0), (2, ratio)):
            if comp not in pos or weight == 0.0:
                continue
            d = x - pos[comp]
            p = np.where(np.abs(d) <= wdt * fwhm, pseudo_voigt(d, fwhm, eta), 0.0)
            area = (p * dx).sum()
            if area <= 0.0:
                continue
            shares.append(weight * i1 * p / area)
            icalc.append(weight * i1)
    shares, icalc = np.array(shares), np.array(icalc)
    total = shares.sum(axis=0)
    use = total > 0.0
    iobs = (shares[:, use] * (dx[use] * net[use] / total[use])).sum(axis=1)
    return 100.0 * np.abs(iobs - icalc).sum() / iobs.sum()


def program_r(run):
    with open(run + "/job.sum", errors="replace") as f:
        text = f.read()
    return float(re.findall(r"=> Bragg R-factor:\s+([-0-9.]+)", text)[-1])


def main():
    tolerance = float(sys.argv[1])
    failed = False
    for run in sys.argv[2:]:
        mine, theirs = bragg_r(run), program_r(run)
        ok = abs(mine - theirs) <= tolerance
        failed = failed or not ok
        print("%s: R_Bragg apportioned here %.3f, by the program %.3f%s" % (run, mine, theirs, "" if ok else "  <- differs"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
