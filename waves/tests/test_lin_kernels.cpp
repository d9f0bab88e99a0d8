// The component-sum kernels against closed-form sums in double precision, their parts against
// the full field, the WAVE_Z rule, the deep-water limit of large depths and the point lists.
#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/fpe.hpp"
#include "waves/lin_kernels.hpp"
#include "waves/tests/airy_reference.hpp"

namespace w = kelvo::waves;
using airy_ref::Field;

namespace {

// One place and time at which the kernels are evaluated. The kernels take z relative to the still
// surface, so a positive z lies above it and brings the WAVE_Z rule into play.
struct Point {
  float x, y, z, t;
};
// The rows cover z below, at and above the surface. The 0.35 row is the one where wave_z changes
// the answer, the y = 0 row puts a point on the centre plane, and the lowest z, -1.2, stays above
// the bed of the shallowest finite sea, 1.5.
const Point kPoints[] = {
    {0.7f, 1.3f, -0.4f, 0.0f}, {-2.1f, -0.6f, 0.35f, 1.7f}, {1.9f, 0.0f, -1.2f, 3.1f}, {0.3f, -2.5f, 0.0f, 4.6f},
};

// One sea state and list length. The depth and wave_z must reach both the kernels, through
// set_sea, and the reference, through its arguments, or the two sides compute different fields.
struct SeaCase {
  const char* name;
  float depth;
  bool wave_z;
  int n;
};
// The list lengths exercise whole vectors as well as remainders: 16 fills lanes of 4, 8 or 16
// exactly, while 37 leaves 1, 5 and 5 components over for those widths, and 1 has nothing but a
// remainder.
const SeaCase kSeas[] = {
    {"deep_one", -1.0f, true, 1},        {"deep_seven", -1.0f, false, 7},   {"zero_depth_lanes", 0.0f, true, 16},
    {"deep_tail", -1.0f, true, 37},      {"finite_one", 1.5f, true, 1},     {"finite_tail", 1.5f, false, 37},
    {"finite_many", 6.0f, true, 500},    {"deep_many", -1.0f, false, 500},  {"finite_above_off", 2.0f, false, 21},
};

// |got - ref| within the rounding of a single-precision sum of terms of the given magnitude.
void expect_close(const char* what, float got, double ref, double magnitude) {
  // The tolerance scales with the size of the terms, not with the result, because components of
  // opposite sign can cancel to nearly nothing while their rounding errors remain. A magnitude of
  // 10 allows about 2e-4 even if the sum is 0.001. The 1e-7 keeps the bound above zero for tiny
  // magnitudes.
  EXPECT_NEAR(got, ref, 2e-5 * magnitude + 1e-7) << what;
}

// The expected values at one point: the whole field, its parts symmetric and antisymmetric in y,
// and the magnitudes that serve as tolerance scales and never as expected values.
struct Ref {
  Field full, sym, anti, mag;
};
// The braces fill the members in declaration order, so the four calls must stay in the order full,
// sym, anti, mag. The last call differs from the first just in its trailing true, which asks for
// magnitudes.
Ref reference(const std::vector<airy_ref::Comp>& c, const Point& p, const SeaCase& s) {
  return {airy_ref::full(c, p.x, p.y, p.z, p.t, s.depth, s.wave_z),
          airy_ref::part(c, p.x, p.y, p.z, p.t, s.depth, s.wave_z, +1),
          airy_ref::part(c, p.x, p.y, p.z, p.t, s.depth, s.wave_z, -1),
          airy_ref::full(c, p.x, p.y, p.z, p.t, s.depth, s.wave_z, true)};
}

TEST(LinKernels, EveryKernelMatchesTheClosedFormSum) {
  // The normal sits in column 2 of an array with 7 rows, so a kernel that ignored the leading
  // dimension or the column index would pick up other elements. It has unit length: 0.2304 + 0.36
  // + 0.4096 = 1.
  kelvo::FArray<float, 2> nvec({1, 7}, {1, 3});
  nvec(1, 2) = 0.48f, nvec(2, 2) = -0.6f, nvec(3, 2) = 0.64f;
  for (const SeaCase& s : kSeas) {
    const auto comps = airy_ref::spread(s.n, s.depth);
    const airy_ref::List list(comps);
    const w::lin_components L = list.view();
    // The kernels have no depth or WAVE_Z argument and take both from shared state, so this must
    // come before any kernel call for the sea.
    airy_ref::set_sea(s.depth, s.wave_z);
    for (const Point& p : kPoints) {
      SCOPED_TRACE(::testing::Message() << s.name << " at " << p.x << ", " << p.y << ", " << p.z << ", t " << p.t);
      const Ref r = reference(comps, p, s);
      const Field& m = r.mag;
      float eta = 0, eta_s = 0, eta_a = 0;
      // Flag 0 asks for the full field and flag 1 for the symmetric part; the antisymmetric part
      // has a kernel of its own. The velocity, body normal and dphi/dt kernels below are split the
      // same way.
      w::iwave_lin_eta(0, p.x, p.y, p.t, L, eta);
      w::iwave_lin_eta(1, p.x, p.y, p.t, L, eta_s);
      w::iwave_lin_eta_anti(p.x, p.y, p.t, L, eta_a);
      expect_close("eta", eta, r.full.eta, m.eta);
      expect_close("eta_s", eta_s, r.sym.eta, m.eta);
      expect_close("eta_a", eta_a, r.anti.eta, m.eta);
      expect_close("elev", w::iwave_lin_elev(p.x, p.y, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, p.t),
                   r.full.eta, m.eta);

      float u, v, ww;
      w::iwave_lin_uvw(0, p.x, p.y, p.z, p.t, L, u, v, ww);
      expect_close("u", u, r.full.u, m.u), expect_close("v", v, r.full.v, m.v), expect_close("w", ww, r.full.w, m.w);
      w::iwave_lin_uvw(1, p.x, p.y, p.z, p.t, L, u, v, ww);
      expect_close("u_s", u, r.sym.u, m.u), expect_close("v_s", v, r.sym.v, m.v);
      expect_close("w_s", ww, r.sym.w, m.w);
      // This kernel supplies the antisymmetric velocity that goes with iwave_lin_uvw at flag 1.
      // Reusing u, v and ww also shows that each call overwrites its outputs, since anything added
      // to the old values would miss the reference.
      w::iwave_lin_kin2(p.x, p.y, p.z, p.t, L, u, v, ww);
      expect_close("u_a", u, r.anti.u, m.u), expect_close("v_a", v, r.anti.v, m.v);
      expect_close("w_a", ww, r.anti.w, m.w);

      float e2;
      w::iwave_lin_vel(p.x, p.y, p.z, p.t, L, e2, u, v, ww);
      expect_close("vel eta", e2, r.full.eta, m.eta), expect_close("vel u", u, r.full.u, m.u);
      expect_close("vel v", v, r.full.v, m.v), expect_close("vel w", ww, r.full.w, m.w);

      const double nx = nvec(1, 2), ny = nvec(2, 2), nz = nvec(3, 2);
      // The scale for the normal velocity takes absolute values of the normal's components. With
      // the signed ones, the negative ny would shrink the tolerance although the rounding errors
      // of the three products do not cancel.
      const double mn = std::fabs(nx) * m.u + std::fabs(ny) * m.v + std::fabs(nz) * m.w;
      float vn = 0;
      w::iwave_lin_bodybc(7, 0, 2, p.x, p.y, p.z, p.t, L, nvec, vn);
      expect_close("vn", vn, nx * r.full.u + ny * r.full.v + nz * r.full.w, mn);
      w::iwave_lin_bodybc(7, 1, 2, p.x, p.y, p.z, p.t, L, nvec, vn);
      expect_close("vn_s", vn, nx * r.sym.u + ny * r.sym.v + nz * r.sym.w, mn);
      w::iwave_lin_bodybc2(7, 2, p.x, p.y, p.z, p.t, L, nvec, vn);
      expect_close("vn_a", vn, nx * r.anti.u + ny * r.anti.v + nz * r.anti.w, mn);

      // The 9 is there so that the zero expected below must have been written by the kernel. It is
      // set again before iwave_lin_dphidt2, as the calls in between have already cleared it.
      float p0 = 9, phit;
      w::iwave_lin_dphidt(0, p.x, p.y, p.z, p.t, L, p0, phit, u, v, ww);
      EXPECT_EQ(p0, 0.0f);
      expect_close("phit", phit, r.full.phit, m.phit), expect_close("dphidt u", u, r.full.u, m.u);
      expect_close("dphidt v", v, r.full.v, m.v), expect_close("dphidt w", ww, r.full.w, m.w);
      w::iwave_lin_dphidt(1, p.x, p.y, p.z, p.t, L, p0, phit, u, v, ww);
      expect_close("phit_s", phit, r.sym.phit, m.phit), expect_close("dphidt v_s", v, r.sym.v, m.v);
      p0 = 9;
      w::iwave_lin_dphidt2(p.x, p.y, p.z, p.t, L, p0, phit, u, v, ww);
      EXPECT_EQ(p0, 0.0f);
      expect_close("phit_a", phit, r.anti.phit, m.phit), expect_close("dphidt2 u_a", u, r.anti.u, m.u);
      expect_close("dphidt2 v_a", v, r.anti.v, m.v), expect_close("dphidt2 w_a", ww, r.anti.w, m.w);

      float pb = 0;
      w::iwave_lin_bernoulli(p.x, p.y, p.z, p.t, L, pb);
      // The expected pressure is -phit - |v|^2 / 2, with no hydrostatic term. It is quadratic in
      // the velocity, so it is formed from the full field; it could not be had by adding the
      // values of the two parts.
      const double vel2 = r.full.u * r.full.u + r.full.v * r.full.v + r.full.w * r.full.w;
      // The square of the summed magnitudes is at least the sum of their squares, so this scale
      // covers the velocity term, and the cross terms only loosen it.
      expect_close("pb", pb, -r.full.phit - 0.5 * vel2, m.phit + (m.u + m.v + m.w) * (m.u + m.v + m.w));

      float gx, gy, gz;
      w::iwave_lin_kin3(p.x, p.y, p.z, p.t, L, gx, gy, gz);
      expect_close("gx", gx, r.full.gx, m.gx), expect_close("gy", gy, r.full.gy, m.gy);
      expect_close("gz", gz, r.full.gz, m.gz);

      // Points are packed as x, y, z triples. The first z is 123 while the reference is taken at
      // p.z, so the slopes match only if that coordinate has no influence.
      const float pts[6] = {p.x, p.y, 123.0f, -p.x, 0.5f * p.y, -7.0f};
      // The last two outputs start at 5 because flag 0 puts the full slopes in s1 and s2 and has
      // to clear s3 and s4 for every point.
      float s1[2], s2[2], s3[2] = {5, 5}, s4[2] = {5, 5};
      w::iwave_lin_surf(0, 2, pts, p.t, L, s1, s2, s3, s4);
      expect_close("ex", s1[0], r.full.ex, m.ex), expect_close("ey", s2[0], r.full.ey, m.ey);
      for (const float z0 : {s3[0], s4[0], s3[1], s4[1]}) EXPECT_EQ(z0, 0.0f);
      // With flag 1 a single call returns both parts: s1 and s2 hold the symmetric slopes in x and
      // y, s3 and s4 the antisymmetric ones.
      w::iwave_lin_surf(1, 2, pts, p.t, L, s1, s2, s3, s4);
      expect_close("ex_s", s1[0], r.sym.ex, m.ex), expect_close("ey_s", s2[0], r.sym.ey, m.ey);
      expect_close("ex_a", s3[0], r.anti.ex, m.ex), expect_close("ey_a", s4[0], r.anti.ey, m.ey);
      // the second point: no depth factor, so its z (-7, below a depth of 6) is never read
      const Ref r2 = reference(comps, Point{-p.x, 0.5f * p.y, 0.0f, p.t}, s);
      expect_close("ex_s 2", s1[1], r2.sym.ex, m.ex), expect_close("ey_a 2", s4[1], r2.anti.ey, m.ey);
    }
  }
}

// Here the kernels are checked against each other: the two parts must add up to the full result.
// The reference supplies only the tolerance scale, so a mistake in its expected values cannot hide
// a bad split.
TEST(LinKernels, SymmetricPlusAntisymmetricIsTheFullField) {
  kelvo::FArray<float, 2> nvec({1, 3}, {1, 1});
  nvec(1, 1) = -0.36f, nvec(2, 1) = 0.8f, nvec(3, 1) = 0.48f;
  for (const SeaCase& s : kSeas) {
    const auto comps = airy_ref::spread(s.n, s.depth, 7);
    const airy_ref::List list(comps);
    const w::lin_components L = list.view();
    airy_ref::set_sea(s.depth, s.wave_z);
    for (const Point& p : kPoints) {
      SCOPED_TRACE(::testing::Message() << s.name << " at " << p.x << ", " << p.y << ", " << p.z);
      const Field m = airy_ref::full(comps, p.x, p.y, p.z, p.t, s.depth, s.wave_z, true);
      float f, sy, an;
      w::iwave_lin_eta(0, p.x, p.y, p.t, L, f);
      w::iwave_lin_eta(1, p.x, p.y, p.t, L, sy);
      w::iwave_lin_eta_anti(p.x, p.y, p.t, L, an);
      EXPECT_NEAR(sy + an, f, 2e-5 * m.eta) << "eta";
      float uf[3], us[3], ua[3];
      w::iwave_lin_uvw(0, p.x, p.y, p.z, p.t, L, uf[0], uf[1], uf[2]);
      w::iwave_lin_uvw(1, p.x, p.y, p.z, p.t, L, us[0], us[1], us[2]);
      w::iwave_lin_kin2(p.x, p.y, p.z, p.t, L, ua[0], ua[1], ua[2]);
      const double mu[3] = {m.u, m.v, m.w};
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(us[i] + ua[i], uf[i], 2e-5 * mu[i]) << "velocity " << i;
      // From here f, sy and an hold normal velocities instead of elevations. The bit comparison
      // below relies on sy and an still having these values.
      w::iwave_lin_bodybc(3, 0, 1, p.x, p.y, p.z, p.t, L, nvec, f);
      w::iwave_lin_bodybc(3, 1, 1, p.x, p.y, p.z, p.t, L, nvec, sy);
      w::iwave_lin_bodybc2(3, 1, p.x, p.y, p.z, p.t, L, nvec, an);
      EXPECT_NEAR(sy + an, f, 2e-5 * (m.u + m.v + m.w)) << "vn";
      // both parts from one pass: the bits of the two kernels
      float both_s = 0, both_a = 0;
      // The combined kernel takes the column but no leading dimension. Its results are compared as
      // bytes, which is stricter than ==: a zero of the other sign would fail.
      w::iwave_lin_bodybc_parts(1, p.x, p.y, p.z, p.t, L, nvec, both_s, both_a);
      EXPECT_EQ(std::memcmp(&both_s, &sy, sizeof(float)), 0) << "vn, symmetric part " << both_s << " " << sy;
      EXPECT_EQ(std::memcmp(&both_a, &an, sizeof(float)), 0) << "vn, antisymmetric part " << both_a << " " << an;
      float p0, pf[4], ps[4], pa[4];
      w::iwave_lin_dphidt(0, p.x, p.y, p.z, p.t, L, p0, pf[0], pf[1], pf[2], pf[3]);
      w::iwave_lin_dphidt(1, p.x, p.y, p.z, p.t, L, p0, ps[0], ps[1], ps[2], ps[3]);
      w::iwave_lin_dphidt2(p.x, p.y, p.z, p.t, L, p0, pa[0], pa[1], pa[2], pa[3]);
      const double mp[4] = {m.phit, m.u, m.v, m.w};
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(ps[i] + pa[i], pf[i], 2e-5 * mp[i]) << "dphidt " << i;
      const float pts[3] = {p.x, p.y, p.z};
      float s1, s2, s3, s4, f1, f2, f3, f4;
      // Each output is a span of length one over a plain float, matching the point count of 1.
      w::iwave_lin_surf(1, 1, pts, p.t, L, {&s1, 1}, {&s2, 1}, {&s3, 1}, {&s4, 1});
      w::iwave_lin_surf(0, 1, pts, p.t, L, {&f1, 1}, {&f2, 1}, {&f3, 1}, {&f4, 1});
      EXPECT_NEAR(s1 + s3, f1, 2e-5 * m.ex) << "slope x";
      EXPECT_NEAR(s2 + s4, f2, 2e-5 * m.ey) << "slope y";
    }
  }
}

// In y, the symmetric elevation is even and the antisymmetric one is odd, so the latter is zero at
// y = 0. Differentiating by y swaps the parity, which is why v and the y slope behave the other
// way round from eta, phit, u, w and the x slope.
TEST(LinKernels, PartsOddInYVanishOnTheCentrePlaneAndAnyNonZeroFlagIsSymmetric) {
  const auto comps = airy_ref::spread(23, 2.5f, 3);
  const airy_ref::List list(comps);
  const w::lin_components L = list.view();
  // One list serves both depths, since these checks rest on symmetry in y and not on values that
  // belong to a certain depth.
  for (const float depth : {-1.0f, 2.5f}) {
    airy_ref::set_sea(depth, true);
    const float x = 1.1f, z = -0.7f, t = 2.2f;
    float eta_a, p0, phit_a, u_a, v_a, w_a, u, v, ww;
    w::iwave_lin_eta_anti(x, 0.0f, t, L, eta_a);
    w::iwave_lin_dphidt2(x, 0.0f, z, t, L, p0, phit_a, u_a, v_a, w_a);
    // Exact zeros are expected, with no tolerance: at y = 0 the odd factor is zero for each
    // component, so there is nothing to round.
    EXPECT_EQ(eta_a, 0.0f);
    EXPECT_EQ(phit_a, 0.0f);
    EXPECT_EQ(u_a, 0.0f);
    EXPECT_EQ(w_a, 0.0f);
    // The non-zero checks keep the test from passing with a kernel that returns zeros throughout.
    EXPECT_NE(v_a, 0.0f);
    w::iwave_lin_uvw(1, x, 0.0f, z, t, L, u, v, ww);
    EXPECT_EQ(v, 0.0f);
    EXPECT_NE(u, 0.0f);
    const float pts[3] = {x, 0.0f, z};
    float s1, s2, s3, s4;
    w::iwave_lin_surf(1, 1, pts, t, L, {&s1, 1}, {&s2, 1}, {&s3, 1}, {&s4, 1});
    EXPECT_EQ(s2, 0.0f);  // symmetric d(eta)/dy
    EXPECT_EQ(s3, 0.0f);  // antisymmetric d(eta)/dx
    // any flag other than 0 gives the symmetric part, bit for bit
    float ref[3], got[3];
    // This moves off the centre plane to y = 0.8, where the antisymmetric part no longer vanishes
    // and a flag mistaken for the full field would show up.
    w::iwave_lin_uvw(1, x, 0.8f, z, t, L, ref[0], ref[1], ref[2]);
    for (const int flag : {-1, 2, 77}) {
      w::iwave_lin_uvw(flag, x, 0.8f, z, t, L, got[0], got[1], got[2]);
      EXPECT_EQ(std::memcmp(ref, got, sizeof ref), 0) << flag;
      float e1, e2;
      w::iwave_lin_eta(1, x, 0.8f, t, L, e1);
      w::iwave_lin_eta(flag, x, 0.8f, t, L, e2);
      EXPECT_EQ(e1, e2) << flag;
    }
  }
}

TEST(LinKernels, PresAndElevAreTheFullDphidtAndEta) {
  const auto comps = airy_ref::spread(41, 3.0f, 5);
  const airy_ref::List list(comps);
  const w::lin_components L = list.view();
  for (const float depth : {-1.0f, 3.0f}) {
    airy_ref::set_sea(depth, true);
    const float p[3] = {0.4f, -1.3f, -0.2f}, t = 0.9f;
    float phit, vel[3], p0, ref[4];
    // This entry point takes the point and velocity as arrays and the component arrays one by one.
    // Exact equality with iwave_lin_dphidt at flag 0 means that both must keep the same
    // arithmetic, down to the order of summation.
    w::iwave_lin_pres(p, t, phit, vel, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum);
    w::iwave_lin_dphidt(0, p[0], p[1], p[2], t, L, p0, ref[0], ref[1], ref[2], ref[3]);
    EXPECT_EQ(phit, ref[0]);
    EXPECT_EQ(vel[0], ref[1]);
    EXPECT_EQ(vel[1], ref[2]);
    EXPECT_EQ(vel[2], ref[3]);
    float eta;
    w::iwave_lin_eta(0, p[0], p[1], t, L, eta);
    EXPECT_EQ(w::iwave_lin_elev(p[0], p[1], L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, t), eta);
  }
}

TEST(LinKernels, WaveZRuleTakesPointsAboveTheSurfaceToTheSurface) {
  const auto comps = airy_ref::spread(19, 4.0f, 9);
  const airy_ref::List list(comps);
  const w::lin_components L = list.view();
  for (const float depth : {-1.0f, 4.0f}) {
    SCOPED_TRACE(depth);
    airy_ref::set_sea(depth, true);
    // Four values from iwave_lin_dphidt and three from iwave_lin_kin3 share each array, so one
    // byte comparison covers all seven. With the rule on, z = 0.45 must give exactly the values of
    // z = 0.
    float at0[7], above[7], p0;
    w::iwave_lin_dphidt(0, 0.3f, 0.2f, 0.0f, 1.0f, L, p0, at0[0], at0[1], at0[2], at0[3]);
    w::iwave_lin_kin3(0.3f, 0.2f, 0.0f, 1.0f, L, at0[4], at0[5], at0[6]);
    w::iwave_lin_dphidt(0, 0.3f, 0.2f, 0.45f, 1.0f, L, p0, above[0], above[1], above[2], above[3]);
    w::iwave_lin_kin3(0.3f, 0.2f, 0.45f, 1.0f, L, above[4], above[5], above[6]);
    EXPECT_EQ(std::memcmp(at0, above, sizeof at0), 0);
  }
  // WAVE_Z off: one deep-water component continues its profile upwards
  const airy_ref::List one({{1.2, 0.4, 0.3, 0.1, 1.44}});
  airy_ref::set_sea(-1.0f, false);
  float u0, v0, w0, u1, v1, w1;
  w::iwave_lin_uvw(0, 0.5f, 0.1f, 0.0f, 0.3f, one.view(), u0, v0, w0);
  w::iwave_lin_uvw(0, 0.5f, 0.1f, 0.25f, 0.3f, one.view(), u1, v1, w1);
  // The last entry of the component, 1.44, is its wave number, so a rise of 0.25 multiplies the
  // velocity by exp(0.36), about 1.433.
  const double g = std::exp(1.44 * 0.25);
  EXPECT_NEAR(u1, u0 * g, 1e-6);
  EXPECT_NEAR(v1, v0 * g, 1e-6);
  EXPECT_NEAR(w1, w0 * g, 1e-6);
}

TEST(LinKernels, LargeDepthGivesTheDeepWaterValuesWithTrapsOn) {
  // every component at k d = 500 (and one still in the deep-water profile's range at the point)
  std::vector<airy_ref::Comp> comps = airy_ref::spread(37, -1.0f, 11);
  // With k d = 500, cosh(k d) is far beyond the float range, which ends near exp(88.7). A profile
  // formed as a plain ratio of such terms would overflow and give infinity over infinity, so the
  // kernels have to reach the limit another way.
  const double d = 500.0 / comps[0].k;
  // Every component takes the first one's wave number, so that the one depth gives k d = 500 for
  // all. The frequency follows omega^2 = k, the deep-water relation with unit gravity, which also
  // holds at this depth because tanh(500) rounds to 1.
  for (auto& c : comps) c.k = static_cast<float>(comps[0].k), c.omega = static_cast<float>(std::sqrt(c.k));
  const airy_ref::List list(comps);
  const w::lin_components L = list.view();
  kelvo::set_my_ieee_modes(true, true, true);
  // The exception flags are sticky, so they are cleared here to make the check after the loop
  // speak only for the work in between.
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const Point& p : kPoints) {
    float deep[8], fin[8], p0;
    airy_ref::set_sea(-1.0f, true);
    w::iwave_lin_dphidt(0, p.x, p.y, p.z, p.t, L, p0, deep[0], deep[1], deep[2], deep[3]);
    w::iwave_lin_kin3(p.x, p.y, p.z, p.t, L, deep[4], deep[5], deep[6]);
    w::iwave_lin_bernoulli(p.x, p.y, p.z, p.t, L, deep[7]);
    airy_ref::set_sea(static_cast<float>(d), true);
    w::iwave_lin_dphidt(0, p.x, p.y, p.z, p.t, L, p0, fin[0], fin[1], fin[2], fin[3]);
    w::iwave_lin_kin3(p.x, p.y, p.z, p.t, L, fin[4], fin[5], fin[6]);
    w::iwave_lin_bernoulli(p.x, p.y, p.z, p.t, L, fin[7]);
    const Field m = airy_ref::full(comps, p.x, p.y, p.z, p.t, -1.0, true, true);
    // The scales follow the order in which deep and fin are filled; the eighth is the Bernoulli
    // one, with the squared velocity term.
    const double scale[8] = {m.phit, m.u, m.v, m.w, m.gx, m.gy, m.gz, m.phit + (m.u + m.v + m.w) * (m.u + m.v + m.w)};
    // The bound is 1e-6 instead of the 2e-5 used against the double-precision reference, as both
    // sides are single-precision sums over the same list.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(fin[i], deep[i], 1e-6 * scale[i]) << i;
  }
  // Underflow and inexact are left out on purpose of the mask, since small exponentials and
  // ordinary rounding raise them in correct code.
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
  // The modes outlast the test, so they are switched off again for the tests that follow. The
  // checks above are EXPECT and not ASSERT, so a failure does not skip this line.
  kelvo::set_my_ieee_modes(false, false, false);
}

TEST(LinKernels, EmptyListGivesZeros) {
  const float big = 3.0f;
  const w::lin_components none{0, &big, &big, &big, &big, &big};
  // A negative count must act like an empty list. The pointers lead to a single readable float of
  // 3, so a kernel that still summed a component would give non-zero results.
  const w::lin_components negative{-4, &big, &big, &big, &big, &big};
  for (const auto& L : {none, negative}) {
    for (const float depth : {-1.0f, 2.0f}) {
      airy_ref::set_sea(depth, true);
      // All outputs start at 1, because an early return that left them untouched would otherwise
      // look like a zero result.
      float v[5] = {1, 1, 1, 1, 1};
      w::iwave_lin_dphidt(0, 1, 2, -1, 3, L, v[0], v[1], v[2], v[3], v[4]);
      for (float x : v) EXPECT_EQ(x, 0.0f);
      w::iwave_lin_eta(0, 1, 2, 3, L, v[0]);
      w::iwave_lin_bernoulli(1, 2, -1, 3, L, v[1]);
      w::iwave_lin_kin3(1, 2, -1, 3, L, v[2], v[3], v[4]);
      for (float x : v) EXPECT_EQ(x, 0.0f);
      EXPECT_EQ(w::iwave_lin_elev(1, 2, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, 3), 0.0f);
      const float pts[6] = {1, 2, 3, 4, 5, 6};
      float s[4][2];
      for (auto& r : s) r[0] = r[1] = 8;
      w::iwave_lin_surf(1, 2, pts, 3, L, s[0], s[1], s[2], s[3]);
      // Both points must be written even though there is nothing to sum. A slot left at 8 beside a
      // zero gives 8 and fails.
      for (auto& r : s) EXPECT_EQ(r[0] + r[1], 0.0f);
    }
  }
}

// With every factor equal to 1 the results can be worked out by hand: cos 0 = 1 gives eta = 1, u =
// 1 and phit = -1, while sin 0 = 0 removes w and the slope. This fixes the signs without the
// reference sums.
TEST(LinKernels, UnitDeepWaterComponentAtTheOrigin) {
  const airy_ref::List one({{1, 0, 1, 0, 1}});
  airy_ref::set_sea(-1.0f, true);
  float eta, p0, phit, u, v, ww;
  w::iwave_lin_eta(0, 0, 0, 0, one.view(), eta);
  w::iwave_lin_dphidt(0, 0, 0, 0, 0, one.view(), p0, phit, u, v, ww);
  const float pts[3] = {0, 0, 0};
  float s1, s2, s3, s4;
  w::iwave_lin_surf(0, 1, pts, 0, one.view(), {&s1, 1}, {&s2, 1}, {&s3, 1}, {&s4, 1});
  EXPECT_EQ(eta, 1.0f);
  EXPECT_EQ(phit, -1.0f);
  EXPECT_EQ(u, 1.0f);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(ww, 0.0f);
  EXPECT_EQ(s1, 0.0f);
}

TEST(LinKernels, ChangedListsAreNotTakenForTheOnesBefore) {
  // the per-list values kept between calls must follow changes of the list in place and of the depth
  auto comps = airy_ref::spread(29, 3.0f, 13);
  airy_ref::List list(comps);
  // The view is taken once and used for every check, so the addresses and the count stay the same
  // while the values behind them change. Comparing those alone could not reveal a changed list.
  const w::lin_components L = list.view();
  const Point p{0.9f, -0.4f, -0.6f, 1.3f};
  auto check = [&](float depth) {
    airy_ref::set_sea(depth, true);
    float u, v, ww;
    w::iwave_lin_uvw(0, p.x, p.y, p.z, p.t, L, u, v, ww);
    const Field r = airy_ref::full(comps, p.x, p.y, p.z, p.t, depth, true);
    const Field m = airy_ref::full(comps, p.x, p.y, p.z, p.t, depth, true, true);
    expect_close("u", u, r.u, m.u), expect_close("v", v, r.v, m.v), expect_close("w", ww, r.w, m.w);
  };
  // The first call gives the kernels a chance to keep values for this list. Each later check
  // follows one change only, so a failure points to the input that was missed.
  check(3.0f);
  // The list counts from 1 and the vector from 0, so beta(17) and comps[16] are the same
  // component. Both must change, as the kernel reads one and the reference the other.
  list.beta(17) = 1.25f, comps[16].beta = 1.25f;
  check(3.0f);
  // This changes the last component, and its wave number alone; the frequency stays as it was on
  // both sides, so they still describe the same sum.
  list.k(29) *= 1.5f, comps[28].k = list.k(29);
  check(3.0f);
  check(1.7f);
  check(-1.0f);
}

TEST(LinKernels, SlopesAtManyPointsAreTheSameForAnyThreadCount) {
  const auto comps = airy_ref::spread(500, -1.0f, 17);
  const airy_ref::List list(comps);
  airy_ref::set_sea(-1.0f, true);
  // The count does not divide evenly, as 3001 = 4 * 750 + 1, so four threads cannot all get equal
  // shares.
  const int npts = 3001;
  std::vector<float> pts(3 * npts);
  for (int i = 0; i < npts; ++i) pts[3 * i] = 0.01f * i - 15, pts[3 * i + 1] = 0.003f * i - 4, pts[3 * i + 2] = -1;
  auto run = [&](int threads, int iflag) {
    omp_set_num_threads(threads);
    // One buffer holds the four outputs as consecutive blocks of npts, so point i of output j is
    // at j * npts + i and a single comparison covers everything.
    std::vector<float> s(4 * npts);
    float* b = s.data();
    w::iwave_lin_surf(iflag, npts, pts, 2.5f, list.view(), {b, npts}, {b + npts, npts}, {b + 2 * npts, npts},
                      {b + 3 * npts, npts});
    return s;
  };
  // The thread count is process-wide and run changes it, so it is read before the first run and
  // put back at the end.
  const int saved = omp_get_max_threads();
  for (const int iflag : {0, 1}) {
    const auto one = run(1, iflag);
    const auto four = run(4, iflag);
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0) << iflag;
    // and each point equals the same point computed alone
    for (const int i : {0, 1777, npts - 1}) {
      float s1, s2, s3, s4;
      w::iwave_lin_surf(iflag, 1, {pts.data() + 3 * i, 3}, 2.5f, list.view(), {&s1, 1}, {&s2, 1}, {&s3, 1}, {&s4, 1});
      EXPECT_EQ(s1, one[i]);
      EXPECT_EQ(s2, one[npts + i]);
      EXPECT_EQ(s4, one[3 * npts + i]);
    }
  }
  omp_set_num_threads(saved);
}

// The dphi/dt and velocity of a list of points, the points side by side in the lanes: each point
// has the bits of its own call, for every sea of the table and lists that fill a batch of points,
// leave its last one short or hold a single point.
TEST(LinKernels, DphidtAtManyPointsGivesEachPointTheBitsOfItsOwnCall) {
  for (const SeaCase& s : kSeas) {
    SCOPED_TRACE(s.name);
    const auto comps = airy_ref::spread(s.n, s.depth, 5);
    const airy_ref::List list(comps);
    airy_ref::set_sea(s.depth, s.wave_z);
    for (const int m : {1, 16, 37}) {
      std::vector<float> x(m), y(m), z(m), phit(m), u(m), v(m), wv(m);
      // The heights climb from -1.2 and pass the surface after i = 24, reaching 0.6 at i = 36. The
      // list of 37 therefore mixes points on both sides of the surface, so the WAVE_Z rule has to
      // be applied point by point.
      for (int i = 0; i < m; ++i) x[i] = 0.37f * i - 5.0f, y[i] = 0.11f * i - 1.5f, z[i] = 0.05f * i - 1.2f;
      w::iwave_lin_dphidt_points(x, y, z, 2.5f, list.view(), phit, u, v, wv);
      for (int i = 0; i < m; ++i) {
        float p0 = 1, r = 0, a = 0, b = 0, c = 0;
        w::iwave_lin_dphidt(0, x[i], y[i], z[i], 2.5f, list.view(), p0, r, a, b, c);
        // Comparing the bits as integers tells 0.0 from -0.0, which == on floats would accept as
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(phit[i]), std::bit_cast<std::uint32_t>(r)) << m << " " << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(u[i]), std::bit_cast<std::uint32_t>(a)) << m << " " << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v[i]), std::bit_cast<std::uint32_t>(b)) << m << " " << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(wv[i]), std::bit_cast<std::uint32_t>(c)) << m << " " << i;
      }
    }
  }
}

// The axes turn by alpha and the vector stays put, so the new components are vx cos + vy sin and
// vy cos - vx sin. For (1, 0) and a quarter turn that gives (0, -1), where turning the vector
// itself would give (0, 1).
TEST(LinKernels, RotateXYTurnsTheAxes) {
  struct Case {
    float vx, vy, alpha, rx, ry;
  };
  const float pi = std::numbers::pi_v<float>;
  const Case cases[] = {{1, 0, pi / 2, 0, -1}, {0, 1, pi / 2, 1, 0}, {2, 3, 0, 2, 3}, {1, 1, pi, -1, -1},
                        {3, 4, 0.5f, static_cast<float>(3 * std::cos(0.5) + 4 * std::sin(0.5)),
                         static_cast<float>(4 * std::cos(0.5) - 3 * std::sin(0.5))}};
  for (const Case& c : cases) {
    float v[2] = {c.vx, c.vy};
    w::rotate_xy(v, c.alpha);
    // The vector is rotated in place, so the second component must be computed from the old first
    // one. The tolerance is needed even for the quarter turns, as pi / 2 in single precision is
    // not exact and its cosine is not quite zero.
    EXPECT_NEAR(v[0], c.rx, 1e-6);
    EXPECT_NEAR(v[1], c.ry, 1e-6);
  }
}

}  // namespace
