#!/usr/bin/python3
"""Merged means of equivalent observations by cctbx (Debian python3-cctbx),
weights 1/sigma^2, Friedel mates merged, for the merging test.

    /usr/bin/python3 merge_oracle.py INPUT OUTPUT

INPUT: "group SYMBOL", "cell a b c alpha beta gamma", then lines "h k l F sig".
OUTPUT: one line "h k l mean n" per unique reflection (n the observations).
"""
import sys

from cctbx import crystal, miller
from cctbx.array_family import flex


def main(src, dst):
    lines = [l.split() for l in open(src) if l.strip()]
    cs = crystal.symmetry(unit_cell=tuple(float(v) for v in lines[1][1:7]),
                          space_group_symbol=" ".join(lines[0][1:]))
    rows = lines[2:]
    idx = flex.miller_index([tuple(int(v) for v in r[:3]) for r in rows])
    data = flex.double([float(r[3]) for r in rows])
    sig = flex.double([float(r[4]) for r in rows])
    ma = miller.array(miller.set(cs, idx, anomalous_flag=False), data=data, sigmas=sig)
    merged = ma.merge_equivalents(algorithm="gaussian")
    arr = merged.array()
    with open(dst, "w") as out:
        for h, m, n in zip(arr.indices(), arr.data(), merged.redundancies().data()):
            out.write("%d %d %d %.6f %d\n" % (h[0], h[1], h[2], m, n))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
