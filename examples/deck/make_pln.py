#!/usr/bin/env python3
"""Writes input/deck.pln: the port half of a Wigley hull with a flat deck and a bulwark, as three patches.

Side: y = B/2 (1 - (2x/L)^2) (1 - (z'/T)^2) below the waterline (z' = z - T, baseline z = 0),
wall-sided above it up to the freeboard F. Deck: z = T + F from the deck edge inward to the
centre line. Bulwark: a plate of height H standing on the deck edge, y = B/2 (1 - (2x/L)^2) for
T + F <= z <= T + F + H. Curves run from the bow (x = L/2) to the stern; points from the keel
upward to the deck edge (side), from the deck edge to the centre line (deck) and from the deck
edge upward (bulwark). The side patch is cut by the waterline (type 1), deck and bulwark are dry
(type 2); kelvo_mesh meshes each patch by itself, so the deck edge is a row of nodes of the side,
the deck and the bulwark alike.
"""
import os

L, B, T, F, H = 100.0, 10.0, 6.25, 4.0, 1.0
NCURVES, NBELOW, NABOVE, NDECK = 41, 13, 4, 5


def half_breadth(xi):
    return B / 2 * (1 - xi * xi)


def side(x, half):
    pts = [(x, half * (1 - zeta * zeta), T + zeta * T) for zeta in (-1.0 + j / (NBELOW - 1) for j in range(NBELOW))]
    return pts + [(x, half, T + F * j / NABOVE) for j in range(1, NABOVE + 1)]


def deck(x, half):
    return [(x, half * (1 - j / NDECK), T + F) for j in range(NDECK + 1)]


def bulwark(x, half):
    return [(x, half, T + F), (x, half, T + F + H)]


lines = [f"Wigley hull with deck and bulwark L={L:g} B={B:g} T={T:g} F={F:g} H={H:g}", "3", "1 2 2", "1",
         f"{-L/2:.6f} {L/2:.6f}"]
for title, curve in (("Port side", side), ("Deck", deck), ("Bulwark", bulwark)):
    lines += [title, f"{NCURVES}"]
    for k in range(NCURVES):
        xi = 1.0 - 2.0 * k / (NCURVES - 1)
        pts = curve(xi * L / 2, half_breadth(xi))
        lines.append(f"{len(pts)}")
        lines += [f"{px:.6f} {py:.6f} {pz:.6f}" for px, py, pz in pts]
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "input", "deck.pln"), "w") as f:
    f.write("\n".join(lines) + "\n")

# The flexible-mode inputs of flex.inp, as the matrix program would give them: one symmetric
# two-node mode w(x) = (5 xi^2 - 1) / 2, xi = 2x/L, orthogonal to heave and pitch for a mass that
# is distributed like the displaced volume (proportional to 1 - xi^2); its generalised mass is
# 2/7 of the mass and its stiffness sets a dry period of 1 s. The check sum is the text that
# kelvo_solve forms from flex.inp and flex_water.inp (it lists it when the file's text differs).
import math

M, ZG, RADII, DRY_PERIOD = 2.835e6, -2.25, (3.5, 25.0, 25.0), 1.0
CHECK_SUM, CHECK_SUM_DRY = "2.73243E+03", "4.35090E+03"
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "input")
with open(os.path.join(here, "flex1.shp"), "w") as f:
    f.write("z(x)\n" + "".join(f"{x} {0.5 * (5 * (x / 50.0) ** 2 - 1):.6f}\n" for x in range(-50, 51, 5)))
mass = [[0.0] * 7 for _ in range(7)]
stiff = [[0.0] * 7 for _ in range(7)]
for d in range(3):
    mass[d][d] = M
mass[0][4] = mass[4][0] = M * ZG
mass[1][3] = mass[3][1] = -M * ZG
mass[3][3] = M * (RADII[0] ** 2 + ZG ** 2)
mass[4][4] = M * (RADII[1] ** 2 + ZG ** 2)
mass[5][5] = M * RADII[2] ** 2
mass[6][6] = 2.0 / 7.0 * M
stiff[6][6] = mass[6][6] * (2 * math.pi / DRY_PERIOD) ** 2
rows = lambda a: "".join("".join(f"{v:15.6E}" for v in r) + "\n" for r in a)
# deck.mtx for the run without the dry part, deck_dry.mtx for the body-exact run with it (the
# dry-part file name enters the check sum)
for name, drygeo, check_sum in (("deck.mtx", "0", CHECK_SUM), ("deck_dry.mtx", "deck_dry.geo", CHECK_SUM_DRY)):
    with open(os.path.join(here, name), "w") as f:
        f.write("Name of actual TVG file...\n'deck.tvg'\nName of actual DRY_GEO file...\n"
                f"'{drygeo}'\nnflex, nflexa, nload1, nload2, nload3...\n 1 0 0 0 0\n"
                f"Check sum from KELVO_MATRIX...\n{check_sum:<20}\nFiles defining flexible shapes...\n'flex1.shp'\n"
                "Global body mass matrix...\n" + rows(mass) + "Global body damping matrix...\n" +
                rows([[0.0] * 7 for _ in range(7)]) + "Global body stiffness matrix...\n" + rows(stiff))
