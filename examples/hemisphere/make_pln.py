#!/usr/bin/env python3
"""Writes input/hemisphere.pln: the port half of a sphere of radius R floating with its centre
on the waterline (draft R, baseline at the bottom), as one patch.

Curves are the sections x = R cos(t), t = 0 .. pi, from the front (x = R) to the back; each
runs over the half circle of its section from the bottom up to the top, so the upper half is
the part above the waterline.
"""
import math
import os

R = 5.0
NCURVES, NPTS = 41, 41

lines = ["Hemisphere R=5", "1", "1", "1", f"{-R:.6f} {R:.6f}", "Port side", f"{NCURVES}"]
for k in range(NCURVES):
    t = math.pi * k / (NCURVES - 1)
    x, r = R * math.cos(t), R * math.sin(t)
    lines.append(f"{NPTS}")
    for j in range(NPTS):
        a = -math.pi / 2 + math.pi * j / (NPTS - 1)
        lines.append(f"{x:.6f} {r * math.cos(a):.6f} {R + r * math.sin(a):.6f}")
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "input", "hemisphere.pln"), "w") as f:
    f.write("\n".join(lines) + "\n")
