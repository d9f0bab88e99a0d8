#!/usr/bin/env python3
"""Writes input/transom.pln: a whole hull (both sides) with a transom stern, as two patches.

Wigley sections y = +-B/2 (1 - xi^2) (1 - (z'/T)^2), xi = 2x/L, z' = z - T (baseline z = 0),
from the bow (xi = 1) to the transom at xi = XI_T, where the hull is cut off square; wall-sided
above the waterline up to the freeboard F. The port patch (type 1) comes first, then the
starboard patch (type -1) with y mirrored. Points of every curve run from the keel upward.
"""
import os

L, B, T, F = 100.0, 10.0, 6.25, 4.0
XI_T = -0.7
NCURVES, NBELOW, NABOVE = 35, 13, 4


def side(sign):
    out = [f"{'Port' if sign > 0 else 'Starboard'} side", f"{NCURVES}"]
    for k in range(NCURVES):
        xi = 1.0 + (XI_T - 1.0) * k / (NCURVES - 1)
        x, half = xi * L / 2, B / 2 * (1 - xi * xi)
        pts = []
        for j in range(NBELOW):
            zeta = -1.0 + j / (NBELOW - 1)
            pts.append((x, sign * half * (1 - zeta * zeta), T + zeta * T))
        for j in range(1, NABOVE + 1):
            pts.append((x, sign * half, T + F * j / NABOVE))
        out.append(f"{len(pts)}")
        out += [f"{px:.6f} {py:.6f} {pz:.6f}" for px, py, pz in pts]
    return out


lines = ["Transom hull L=100 B=10 T=6.25", "2", "1 -1", "0", f"{XI_T * L / 2:.6f} {L / 2:.6f}"]
lines += side(1.0) + side(-1.0)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "input", "transom.pln"), "w") as f:
    f.write("\n".join(lines) + "\n")
