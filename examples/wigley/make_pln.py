#!/usr/bin/env python3
"""Writes input/wigley.pln: the port half of a Wigley hull as one patch.

y = B/2 (1 - (2x/L)^2) (1 - (z'/T)^2) below the waterline (z' = z - T, baseline z = 0) and
wall-sided above it up to the freeboard F. Curves run from the bow (x = L/2) to the stern,
points from the keel upward, past the waterline to the deck.
"""
import os

L, B, T, F = 100.0, 10.0, 6.25, 4.0
NCURVES, NBELOW, NABOVE = 41, 13, 4

lines = ["Wigley hull L=100 B=10 T=6.25", "1", "1", "1", f"{-L/2:.6f} {L/2:.6f}",
         "Port side", f"{NCURVES}"]
for k in range(NCURVES):
    xi = 1.0 - 2.0 * k / (NCURVES - 1)
    x, half = xi * L / 2, B / 2 * (1 - xi * xi)
    pts = []
    for j in range(NBELOW):
        zeta = -1.0 + j / (NBELOW - 1)
        pts.append((x, half * (1 - zeta * zeta), T + zeta * T))
    for j in range(1, NABOVE + 1):
        pts.append((x, half, T + F * j / NABOVE))
    lines.append(f"{len(pts)}")
    lines += [f"{px:.6f} {py:.6f} {pz:.6f}" for px, py, pz in pts]
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "input", "wigley.pln"), "w") as f:
    f.write("\n".join(lines) + "\n")
