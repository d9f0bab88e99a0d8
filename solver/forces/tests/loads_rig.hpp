/*
 * Builds a complete input for LOADS from plain arrays held in one struct, and gives a brute-force
 * sum to compare the result with. The constructor sizes and clears the arrays, then hangs their
 * addresses in the context c and the cut family f. A test therefore writes the arrays, calls run
 * and reads kinds or totals from the same memory, with no copying in between. plain_panel_loads
 * reads the arrays too but does its own summation, taking only the box test from the solver.
 */
#pragma once
// A hand-made body for the sectional-load tests: n panels with their points, areas, normals and
// pressures, the motions, the point forces of the pass and one cut family, all in one place so
// that a test sets only what it looks at.
#include <algorithm>
#include <cmath>

#include "solver/forces/loads.hpp"

namespace kelvo::solver::test {

// c and f hold pointers into this object, so a rig is used where it was built: a copy would still
// point at the arrays of the first.
struct LoadsRig {
  // Wet and dry panels together; the wet ones come first, 1 to n, and the dry ones follow.
  int npan;
  FArray<float, 2> xc, nvec;
  FArray<float, 1> area, ptot, phyd, pfk, pgrw, geo1, geo2;
  // Entry of ptot that belongs to each panel; the constructor makes it the identity.
  FArray<int, 1> pidx;
  FArray<float, 3> pterm;
  FArray<float, 2> sdis{{1, 5}, {1, 6}}, svel{{1, 5}, {1, 6}}, sacc{{1, 5}, {1, 6}}, EUL{3, 3};
  FArray<float, 1> towing{6}, viscous{6};
  FArray<float, 2> rudders{100, 6}, props{6, 6}, springs{6, 4}, spring_pts{4, 3}, dll{6, 10};
  FArray<float, 1> rud_x{100}, rud_y{100}, rud_z{100}, prop_x{6}, prop_y{6}, prop_z{6}, dll_x{10}, dll_y{10},
      dll_z{10};
  FArray<float, 2> reg_pts{3, 4}, reg_forces{6, 4};
  FArray<float, 3> rec_mass, rec_t1, rec_t2;
  input::AuxForceTable faux;
  panel_model::WaterlineSet wline;
  // the family
  FArray<float, 2> point, box;  // (3, >= 99), (6, >= 99)
  FArray<float, 1> zs;
  FArray<float, 3> mass, damp, stiff;
  FArray<float, 2> totals;
  FArray<float, 3> kinds;
  LoadsContext c;
  LoadCutFamily f;

  LoadsRig(int n, int ncut, int ndry = 0)
      : npan(n + ndry), xc(3, n + ndry), nvec(6, n + ndry), area(n + ndry), ptot(n + ndry), phyd(n + ndry),
        pfk(n + ndry), pgrw(n + ndry), geo1(ndry > 0 ? ndry : 1), geo2(ndry > 0 ? ndry : 1), pidx(n + ndry),
        pterm({1, 5}, {1, n + ndry}, {1, 15}), rec_mass(6, 6, ncut), rec_t1(6, 6, ncut), rec_t2(6, 6, ncut),
        point(3, std::max(ncut, 99)), box(6, std::max(ncut, 99)), zs(std::max(ncut, 99)), mass(6, 6, ncut),
        damp(6, 6, ncut), stiff(6, 6, ncut), totals(6, ncut), kinds(6, ncut, 40) {
    // The lists are split by rank because all elements of a braced list in a range-for must have
    // one pointer type.
    for (auto* a : {&xc, &nvec, &sdis, &svel, &sacc, &EUL, &rudders, &props, &springs, &spring_pts, &dll, &reg_pts,
                    &reg_forces, &point, &box})
      a->fill(0.0f);
    for (auto* a : {&area, &ptot, &phyd, &pfk, &pgrw, &geo1, &geo2, &towing, &viscous, &zs}) a->fill(0.0f);
    for (auto* a : {&pterm, &rec_mass, &rec_t1, &rec_t2, &mass, &damp, &stiff, &kinds}) a->fill(0.0f);
    totals.fill(0.0f);
    for (int i = 1; i <= 3; ++i) EUL(i, i) = 1.0f;
    for (int i = 1; i <= npan; ++i) pidx(i) = i;
    // The bounds lie just inside the float range, so a cut takes in the whole body until a test
    // narrows its box.
    for (int m = 1; m <= ncut; ++m) set_box(m, -3e38f, 3e38f, -3e38f, 3e38f, -3e38f, 3e38f);
    c.npan_wet = n;
    c.npan = npan;
    c.xc = &xc;
    c.area = &area;
    c.nvec = &nvec;
    c.pressure_index = &pidx;
    c.ptot = &ptot;
    c.phyd = &phyd;
    c.pfk = &pfk;
    c.pgrw = &pgrw;
    c.geo1 = &geo1;
    c.geo2 = &geo2;
    c.pterm = &pterm;
    c.sdis = &sdis;
    c.svel = &svel;
    c.sacc = &sacc;
    c.EUL = &EUL;
    c.record_mass = &rec_mass;
    c.record_t1 = &rec_t1;
    c.record_t2 = &rec_t2;
    c.towing = &towing;
    c.viscous = &viscous;
    c.rudder_forces = &rudders;
    c.RUD_XR = &rud_x;
    c.RUD_YR = &rud_y;
    c.RUD_ZR = &rud_z;
    c.prop_forces = &props;
    c.XPROP = &prop_x;
    c.YPROP = &prop_y;
    c.ZPROP = &prop_z;
    c.spring_forces = &springs;
    c.spring_points = &spring_pts;
    c.dll_forces = &dll;
    c.XDLL = &dll_x;
    c.YDLL = &dll_y;
    c.ZDLL = &dll_z;
    c.regulator_points = &reg_pts;
    c.regulator_forces = &reg_forces;
    c.faux = &faux;
    c.wline = &wline;
    c.it = 1;
    c.NSTEP_OUTPUT = 1000000;  // no trace line unless a test asks for one
    f.ncut = ncut;
    f.point = &point;
    f.box = &box;
    f.zshear = &zs;
    f.mass = &mass;
    f.damping = &damp;
    f.stiffness = &stiff;
    f.totals = &totals;
    f.kinds = &kinds;
  }
  void set_box(int m, float x0, float x1, float y0, float y1, float z0, float z1) {
    // Low and high bound alternate, axis by axis; POINT_IN_BOX gets a pointer to the first of the
    // six.
    const float b[6] = {x0, x1, y0, y1, z0, z1};
    for (int e = 1; e <= 6; ++e) box(e, m) = b[e - 1];
  }
  // A panel at (x, y, z) with unit normal n and area a.
  void panel(int i, float x, float y, float z, float nx, float ny, float nz, float a) {
    xc(1, i) = x;
    xc(2, i) = y;
    xc(3, i) = z;
    nvec(1, i) = nx;
    nvec(2, i) = ny;
    nvec(3, i) = nz;
    // Rows 4 to 6 are r x n about the origin. A panel at (2, 0, 0) with normal (0, 0, 1) gets (0,
    // -2, 0).
    nvec(4, i) = y * nz - z * ny;
    nvec(5, i) = z * nx - x * nz;
    nvec(6, i) = x * ny - y * nx;
    area(i) = a;
  }
  void run() { LOADS(c, f); }
  [[nodiscard]] float k(int e, int m, int kind) const { return kinds(e, m, kind); }
};

// The wet-panel kinds and the viscous x-moment of cut m by the plain rule: every panel tested
// against the box, in panel order (the reference of the tests and of the benchmark).
inline void plain_panel_loads(const LoadsRig& r, int m, float ref[41][6], float& mx) {
  // These numbers index p and ref alike; rows of ref for other kinds are left untouched.
  static constexpr int kinds[] = {8, 17, 14, 13, 18, 19, 21, 22, 31, 6, 16, 30};
  const int n = r.c.npan_wet;
  float vsum = 0;
  // The sum runs over the whole body, dry panels included and boxes ignored, so that the share of
  // a cut is relative to the body.
  for (int i = 1; i <= r.npan; ++i) vsum += r.area(i) * std::fabs(r.nvec(4, i));
  for (int i = 1; i <= n; ++i) {
    if (!POINT_IN_BOX(r.xc(1, i), r.xc(2, i), r.xc(3, i), &r.box(1, m), r.c.frame)) continue;
    const float A = r.area(i);
    const float F[3] = {A * r.nvec(1, i), A * r.nvec(2, i), A * r.nvec(3, i)};
    const float rx = r.xc(1, i) - r.point(1, m), ry = r.xc(2, i) - r.point(2, m), rz = r.xc(3, i) - r.point(3, m);
    // Only the side-force part of the x-moment uses this arm, measured from zshear instead of the
    // point of the cut.
    const float rzs = r.xc(3, i) - r.zs(m);
    const float av[6] = {F[0], F[1], F[2], ry * F[2] - rzs * F[1], rz * F[0] - rx * F[2], rx * F[1] - ry * F[0]};
    float p[41] = {};
    p[6] = r.pterm(5, i, 13);
    // Only the total pressure goes through pidx; the other kinds are read by panel number.
    p[8] = r.ptot(r.pidx(i));
    p[13] = r.pterm(5, i, 1);
    p[14] = r.pfk(i);
    p[16] = r.pterm(5, i, 14);
    p[17] = r.phyd(i);
    p[18] = r.pterm(5, i, 2);
    p[19] = r.pterm(5, i, 3);
    p[21] = r.pterm(5, i, 4);
    p[22] = r.pterm(5, i, 5);
    p[30] = r.c.IBERNOULLI == 1 ? r.pterm(5, i, 12) : 0.0f;
    p[31] = r.pterm(5, i, 7);
    // Subtracts because pressure pushes against the normal: p 2 on area 3 with normal (0, 0, 1)
    // adds -6 to the z-force. The caller clears ref and mx first, as both accumulate.
    for (int k : kinds)
      for (int e = 0; e < 6; ++e) ref[k][e] -= p[k] * av[e];
    mx -= r.viscous(4) * (A * std::fabs(r.nvec(4, i))) / vsum;
  }
}

}  // namespace kelvo::solver::test
