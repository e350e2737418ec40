#!/usr/bin/python3
"""U of group atoms from T, L and S by mmtbx.tls (Debian python3-cctbx), for
the rigid-body TLS test.

    /usr/bin/python3 capture_tls_u.py > tls_u_mmtbx.txt

The cases below give T (A^2), L (rad^2), S (rad A, rows S11 S12 S13 / S21 S22
S23 / S31 S32 S33), the centre of mass c and Cartesian sites X (A, relative to
the group origin); mmtbx takes L in degrees^2, S in degrees A and the TLS
origin c.  OUTPUT: per case a line "case T11 T22 T33 T12 T13 T23 L11 ... L23
S11 S12 S13 S21 S22 S23 S31 S32 S33 cx cy cz n", then n lines
"x y z U11 U22 U33 U12 U13 U23".
"""
import math

from mmtbx.tls import tools
from scitbx.array_family import flex

D = 180.0 / math.pi
CASES = [
    ((0.012, 0.015, 0.010, 0.002, -0.001, 0.0005),
     (0.0020, 0.0015, 0.0030, 0.0004, -0.0002, 0.0003),
     (0.001, 0.002, -0.0015, 0.0005, 0.0, 0.0012, -0.0008, 0.0009, 0.0),
     (0.3, -0.2, 0.1),
     [(1.5, 0.0, 0.0), (0.2, 1.4, -0.3), (-0.9, -0.8, 1.1), (0.0, 0.0, -1.6)]),
    ((0.020, 0.020, 0.020, 0.0, 0.0, 0.0),
     (0.0050, 0.0, 0.0, 0.0, 0.0, 0.0),
     (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0),
     (0.0, 0.5, 0.0),
     [(0.0, 1.5, 0.0), (0.0, 0.0, 1.5), (1.0, 1.0, 1.0)]),
]

for k, (t, l, s, c, sites) in enumerate(CASES, 1):
    s22 = -(s[0] + s[8])  # trace-free S with S22 = -(S11 + S33)
    s = s[:4] + (s22,) + s[5:]
    o = tools.tlso(t=t, l=tuple(x * D * D for x in l), s=tuple(x * D for x in s), origin=c)
    u = tools.u_cart_from_tls(sites_cart=flex.vec3_double(sites), selections=[flex.size_t(range(len(sites)))],
                              tlsos=[o])
    print(k, " ".join("%.8g" % x for x in t + l + s + c), len(sites))
    for x, ux in zip(sites, u):
        print(" ".join("%.8g" % v for v in x + tuple(ux)))
