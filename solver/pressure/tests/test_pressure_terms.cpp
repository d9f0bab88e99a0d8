// Pressure terms and totals: a body at rest, the Bernoulli options, the half model's mirror
// records against the full model, and the dry-panel treatment of every DRY_PRESS option.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <string>

#include "platform/fio.hpp"
#include "platform/team.hpp"
#include "services/threads.hpp"
#include "solver/pressure/pressure_terms.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// A small panel set: maps, flows, motions and results, all zero unless a test sets them.
struct Panels {
  // Sizes are kept beside the arrays because args() passes them on; npan counts the body panels
  // first and then the ndry dry-part panels, so panel nbody + 1 is the first dry one.
  int nmot = 6, npan, nbody, ndry;
  FArray<int, 1> point, colloc, dryflag, handled;
  FArray<float, 2> xct, centroid, normal, pot1, pot2, sdis, sacc, aslam, vtot, phist_s, phist_a, memflow_vec, row;
  FArray<bool, 1> is_sym;
  FArray<float, 1> bf_vx, bf_vy, bf_vz, fvx, fvy, sdis_now, svel_now, pgrw, phyd, pfk, pslam, ptot, dtot, pstat;
  FArray<float, 1> level2, p1, p2;
  FArray<float, 3> v1, v2, shape, pterm;

  Panels(int body, int dry) : npan(body + dry), nbody(body), ndry(dry) {
    for (auto* a : {&point, &colloc, &dryflag}) a->resize(npan);
    // Arrays of the dry part keep at least one entry, so a set without dry panels still has an
    // element to point at.
    handled.resize(std::max(1, dry));
    for (auto* a : {&xct, &centroid, &normal, &vtot, &memflow_vec}) a->resize(3, npan);
    for (auto* a : {&pot1, &pot2, &aslam}) a->resize(nmot, npan);
    // The first index runs from 1 to 5; the tests put the values they use in row 5.
    for (auto* a : {&sdis, &sacc}) a->resize({1, 5}, nmot);
    for (auto* a : {&phist_s, &phist_a}) a->resize(3, npan);
    row.resize(nmot, std::max(1, dry));
    is_sym.resize(nmot);
    for (auto* a : {&bf_vx, &bf_vy, &bf_vz, &fvx, &fvy, &pgrw, &phyd, &pfk, &pslam, &ptot, &dtot, &pstat}) a->resize(npan);
    for (auto* a : {&sdis_now, &svel_now}) a->resize(nmot);
    for (auto* a : {&level2, &p1, &p2}) a->resize(std::max(1, dry));
    for (auto* a : {&v1, &v2, &shape}) a->resize(3, nmot, npan);
    pterm.resize(5, npan, 15);
    for (int i = 1; i <= npan; ++i) {
      // With four panels, panel 1 owns point 4. Results stored by point then land elsewhere than
      // results stored by panel, and a mixed-up index shows.
      point(i) = npan + 1 - i;  // points in reverse order
      colloc(i) = i;
    }
    // Odd modes count as symmetric about the centre plane and even ones as antisymmetric; the
    // half-model test derives its mirror signs from this.
    for (int o = 1; o <= nmot; ++o) is_sym(o) = o % 2 == 1;
  }

  // The result is tied to this object: it carries addresses of members, so the Panels must outlive
  // it, and a copied Panels needs its own args() call. Tests change time, pass, memflow_vel and
  // other fields on the returned value before the run.
  PressureTermsArgs args(int ilin, int bern, int dry_press, const char* slam, int isym = 0, int nhalf = 0) {
    PressureTermsArgs a{nmot, 2, npan, nbody, ndry, nhalf, isym, ilin, bern, dry_press, false, false, slam,
                        point, colloc, xct, centroid, normal, is_sym, bf_vx, bf_vy, bf_vz, fvx, fvy, v1, v2, pot1, pot2,
                        shape, nullptr, sdis_now, svel_now, sdis, sacc, pgrw,
                        DryPanelArrays{&handled, &level2, &p1, &p2, &row}, pterm, phyd, pfk, pslam, aslam,
                        dryflag, ptot, vtot, dtot, pstat, phist_s, phist_a, 0.0f, 1, 1, SelectedPoints{}};
    return a;
  }
};

TEST(PressureTerms, BodyAtRestCarriesOnlyItsHydrostaticPressure) {
  for (const int ilin : {0, 3}) {
    Panels p(4, 0);
    for (int i = 1; i <= 4; ++i) {
      // Two different heights tell which one is read: for panel 2 the hydrostatic pressure must be
      // 0.2 with ilin 0 and 0.4 with ilin 3, while pstat stays 0.2 in both.
      p.xct(3, i) = -0.1f * i;
      p.centroid(3, i) = -0.2f * i;  // the current position differs from the mean one
    }
    auto a = p.args(ilin, 0, 0, "0");
    PRESSURE_TERMS(a);
    for (int i = 1; i <= 4; ++i) {
      const int k = p.point(i);
      const float z = ilin == 0 ? p.xct(3, i) : p.centroid(3, i);
      EXPECT_FLOAT_EQ(p.phyd(i), -z) << ilin;
      EXPECT_FLOAT_EQ(p.ptot(k), -z) << ilin;
      EXPECT_FLOAT_EQ(p.pstat(k), -p.xct(3, i));
      // Exact zeros are right here, as every flow and motion is zero; the hydrostatic part goes to
      // phyd and the total and leaves no trace in the term records.
      for (int j = 1; j <= 15; ++j) EXPECT_EQ(p.pterm(5, i, j), 0.0f) << "term " << j;
    }
  }
}

// One body panel with every term set: the memory flow and the incident wave as the earlier
// steps leave them, base flow, frame velocity, local flow, slamming.
void set_flows(Panels& p, int i) {
  // Rows go to terms 4, 5 and 6, columns to the three velocity components and the rate part. For
  // panel 1 the factor is 1.1, so value 1 of term 4 becomes 0.11.
  const float vm[3][4] = {{0.1f, -0.2f, 0.3f, 0.05f}, {-0.04f, 0.07f, 0.02f, -0.03f}, {0.2f, 0.1f, -0.15f, 0.12f}};
  for (int j = 0; j < 3; ++j)
    for (int v = 1; v <= 4; ++v) p.pterm(v, i, 4 + j) = vm[j][v - 1] * (1.0f + 0.1f * i);
  // Flow and mode fields are stored by collocation point, whereas pterm, centroid, aslam and pslam
  // are stored by panel; a caller that changes colloc relies on this split.
  const int t = p.colloc(i);
  p.bf_vx(t) = -0.9f;
  p.bf_vy(t) = 0.05f * i;
  p.bf_vz(t) = 0.02f;
  p.fvx(t) = 1.0f;
  p.fvy(t) = -0.1f;
  p.xct(3, t) = -0.3f;
  p.centroid(3, i) = -0.35f;
  for (int o = 1; o <= p.nmot; ++o) {
    // Values differ from mode to mode, and sdis_now differs from row 5 of sdis (0.01 against 0.015
    // for mode 1), so swapping the two displacements changes the results: local flow uses the
    // first, the hydrostatic part the second.
    p.sdis_now(o) = 0.01f * o;
    p.svel_now(o) = -0.02f * o + 0.05f;
    p.sdis(5, o) = 0.015f * o;
    p.sacc(5, o) = 0.03f - 0.01f * o;
    p.pot1(o, t) = 0.2f * o;
    p.pot2(o, t) = -0.1f * o + 0.3f;
    p.aslam(o, i) = 0.05f * o;
    for (int d = 1; d <= 3; ++d) {
      p.v1(d, o, t) = 0.1f * d - 0.05f * o;
      p.v2(d, o, t) = 0.02f * d * o - 0.1f;
      p.shape(d, o, t) = d == 3 ? 0.5f - 0.1f * o : 0.0f;
    }
  }
  p.pslam(i) = 0.4f;
  p.memflow_vec(1, t) = 0.3f;
  p.memflow_vec(2, t) = -0.1f;
  p.memflow_vec(3, t) = 0.2f;
}

// Option 3 needs the second field, since its quadratic part takes one form when a memory-flow
// velocity is supplied and another when it is not.
struct BernoulliCase {
  int bern;
  bool memflow;
};

TEST(PressureTerms, BernoulliOptionsGiveTheirTermPressuresAndTotal) {
  // Option 9 stands for values outside the known range and must behave as option 2.
  const BernoulliCase cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {3, true}, {9, false}};
  for (const auto& c : cases) {
    Panels p(1, 0);
    set_flows(p, 1);
    // A slam setting other than "0" is passed because the reference below counts both pslam and
    // the aslam part.
    auto a = p.args(0, c.bern, 0, "slam");
    if (c.memflow) a.memflow_vel = &p.memflow_vec;
    // the reference, in double precision from the same inputs
    double v[16][3] = {}, dr[16] = {};
    // Terms 4 to 6 are inputs in values 1 to 4 of their records and must be read before the call;
    // value 5 is the pressure that the call writes. Index 0 stays unused so that j matches the
    // term number.
    for (int j = 4; j <= 6; ++j) {
      for (int d = 0; d < 3; ++d) v[j][d] = p.pterm(d + 1, 1, j);
      dr[j] = p.pterm(4, 1, j);
    }
    const double ux = p.fvx(1), uy = p.fvy(1);
    for (int o = 1; o <= p.nmot; ++o) {
      for (int d = 0; d < 3; ++d) {
        // Term 2 follows the modal velocities and term 3 the modal displacements; term 1 has no
        // velocity, only a rate part from the accelerations.
        v[2][d] += double(p.svel_now(o)) * p.v1(d + 1, o, 1);
        v[3][d] += double(p.sdis_now(o)) * p.v2(d + 1, o, 1);
      }
      // The frame velocity turns the rate into that seen from the moving panel. For mode 1 this is
      // 0.2 - 1 * 0.05 + 0.1 * 0.15 = 0.165, times the modal velocity 0.03, which gives 0.00495.
      dr[2] += double(p.svel_now(o)) * (p.pot2(o, 1) - ux * p.v1(1, o, 1) - uy * p.v1(2, o, 1));
      dr[3] -= double(p.sdis_now(o)) * (ux * p.v2(1, o, 1) + uy * p.v2(2, o, 1));
      dr[1] += double(p.pot1(o, 1)) * p.sacc(5, o);
      // The slamming acceleration part is kept as term 9 and enters the rate sum alone, never the
      // velocity sum.
      dr[9] -= double(p.aslam(o, 1)) * p.sacc(5, o);
    }
    v[7][0] = p.bf_vx(1);
    v[7][1] = p.bf_vy(1);
    v[7][2] = p.bf_vz(1);
    // Base flow is steady, so its rate comes from the frame motion only: -(1 * -0.9 + -0.1 * 0.05)
    // = 0.905.
    dr[7] = -(ux * v[7][0] + uy * v[7][1]);
    double vt[3] = {0, 0, 0}, dt = dr[9];
    for (int j = 1; j <= 7; ++j) {
      for (int d = 0; d < 3; ++d) vt[d] += v[j][d];
      dt += dr[j];
    }
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    // Anything above 3 falls back to option 2, which has rate parts and no quadratic part.
    const int b = c.bern > 3 ? 2 : c.bern;
    double pj[8];
    // Options 0 and 3 pair each term with the base flow of term 7, while option 1 takes half of
    // the term's own square. Since option 1 omits products between different terms, its term
    // pressures do not add up to the total.
    for (int j = 1; j <= 6; ++j)
      pj[j] = b == 2 ? -dr[j] : b == 1 ? -dr[j] - 0.5 * dot(v[j], v[j]) : -dr[j] - dot(v[j], v[7]);
    // Half the square belongs to term 7 itself. With these inputs its pressure is -0.905 - 0.5 *
    // 0.8129 = -1.31145 for every option but 2.
    pj[7] = b == 2 ? -dr[7] : -dr[7] - 0.5 * dot(v[7], v[7]);
    // Velocity without the base flow; options 0 and 3 are linear in it, so it must be split from
    // the total before the products are formed.
    const double dv[3] = {vt[0] - v[7][0], vt[1] - v[7][1], vt[2] - v[7][2]};
    // Collects slamming and all quadratic parts, which the call reports as term 14.
    double q = p.pslam(1);
    if (b == 0 || b == 3) q += -dot(v[7], dv) - 0.5 * dot(v[7], v[7]);
    if (b == 1) q -= 0.5 * dot(vt, vt);
    if (b == 3 && c.memflow) {
      // The supplied velocity is used in place of term 4, and its square enters with a plus sign:
      // half of 0.09 + 0.01 + 0.04 adds 0.07. Without it, half the square of term 4 is subtracted,
      // 0.0847 here.
      const double w[3] = {p.memflow_vec(1, 1), p.memflow_vec(2, 1), p.memflow_vec(3, 1)};
      q += -dot(dv, w) + 0.5 * dot(w, w);
    } else if (b == 3) {
      q -= 0.5 * dot(v[4], v[4]);
    }
    // Mean height plus the vertical mode displacements of row 5. The sum over the modes is 0.021,
    // so the pressure is 0.3 - 0.021 = 0.279.
    double hz = -p.xct(3, 1);
    for (int o = 1; o <= p.nmot; ++o) hz -= double(p.shape(3, o, 1)) * p.sdis(5, o);

    PRESSURE_TERMS(a);
    const std::string name = "IBERNOULLI " + std::to_string(c.bern) + (c.memflow ? " with memory flow" : "");
    const int k = p.point(1);
    for (int j = 1; j <= 7; ++j) EXPECT_NEAR(p.pterm(5, 1, j), pj[j], 2e-6) << name << " term " << j;
    EXPECT_NEAR(p.pterm(5, 1, 14), q, 2e-6) << name;
    // Term 13 holds minus the rate sum, so hydrostatic pressure plus terms 13 and 14 must give the
    // total; its bound below is twice as wide because it gathers the rounding of all three.
    EXPECT_NEAR(p.pterm(5, 1, 13), -dt, 2e-6) << name;
    EXPECT_NEAR(p.pterm(5, 1, 9), p.pslam(1) - dr[9], 2e-6) << name;
    EXPECT_NEAR(p.phyd(1), hz, 2e-6) << name;
    EXPECT_NEAR(p.ptot(k), hz + q - dt, 4e-6) << name;
    EXPECT_NEAR(p.dtot(k), dt, 2e-6) << name;
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(p.vtot(d + 1, k), vt[d], 2e-6) << name;
    // Stored copies of a term pressure must match to the bit, so these two use equality and not a
    // tolerance.
    EXPECT_EQ(p.pfk(1), p.pterm(5, 1, 6)) << name;
    EXPECT_EQ(p.phist_s(3, 1), p.pterm(5, 1, 4)) << name;
  }
}

TEST(PressureTerms, HalfModelMirrorsMatchTheFullModel) {
  // full model: panel 1 and its mirror image, panel 2; half model: panel 1 and its mirror
  Panels half(2, 0), full(2, 0);
  set_flows(half, 1);
  set_flows(full, 1);
  // the full model's second panel carries the mirror image of every field of the first
  for (int o = 1; o <= 6; ++o) {
    // Two signs meet in a vector component: the mode's symmetry and the flip of y. For mode 2 and
    // direction 2 they cancel, so v1 stays 0.1 on the mirror side, while its x and z components
    // change sign.
    const float s = full.is_sym(o) ? 1.0f : -1.0f;
    full.pot1(o, 2) = s * full.pot1(o, 1);
    full.pot2(o, 2) = s * full.pot2(o, 1);
    for (int d = 1; d <= 3; ++d) {
      const float m = d == 2 ? -1.0f : 1.0f;
      full.v1(d, o, 2) = s * m * full.v1(d, o, 1);
      full.v2(d, o, 2) = s * m * full.v2(d, o, 1);
      full.shape(d, o, 2) = s * m * full.shape(d, o, 1);
    }
  }
  full.bf_vx(2) = full.bf_vx(1);
  full.bf_vy(2) = -full.bf_vy(1);
  full.bf_vz(2) = full.bf_vz(1);
  // a symmetric flow: forward speed only
  full.fvx(2) = full.fvx(1);
  // A sideways frame velocity would break the symmetry between the two sides, so it is zero in
  // both models.
  full.fvy(1) = full.fvy(2) = half.fvy(1) = 0.0f;
  full.xct(3, 2) = full.xct(3, 1);
  // Only the height is given for the half model's second point; its flow, modes and frame velocity
  // stay zero. The mirror results can then match only if they are built from panel 1.
  half.xct(3, 2) = half.xct(3, 1);
  auto ah = half.args(0, 0, 0, "0", 1, 1);
  auto af = full.args(0, 0, 0, "0");
  PRESSURE_TERMS(ah);
  PRESSURE_TERMS(af);
  // the local and base-flow terms of the mirror panel and its hydrostatic pressure
  for (int j : {1, 2, 3, 7}) {
    for (int v = 1; v <= 4; ++v)
      EXPECT_NEAR(half.pterm(v, 2, j), full.pterm(v, 2, j), 2e-6) << "term " << j << " value " << v;
  }
  EXPECT_NEAR(half.phyd(2), full.phyd(2), 2e-6);
  EXPECT_NEAR(half.phyd(1), full.phyd(1), 2e-6);
  // and what the mirror panel makes of those terms: its sums, term pressures and total
  const int k = half.point(2);
  ASSERT_EQ(k, full.point(2));
  // Terms 4 to 6 are zero on panel 2 in both models, so the sums compare the mirrored terms alone.
  for (int d = 1; d <= 3; ++d) EXPECT_NEAR(half.vtot(d, k), full.vtot(d, k), 2e-6) << "velocity " << d;
  EXPECT_NEAR(half.dtot(k), full.dtot(k), 2e-6);
  EXPECT_NEAR(half.ptot(k), full.ptot(k), 2e-6);
  for (int j : {1, 2, 3, 7, 13, 14}) EXPECT_NEAR(half.pterm(5, 2, j), full.pterm(5, 2, j), 2e-6) << "term " << j;
}

// ---------------------------------------------------------------------------------------------
// Dry panels.

enum class Action { kUntouched, kCleared, kStripped, kZeroed, kRemoved };

// One row sets up a body panel and a dry-part panel together, each with its own expected action,
// because the same option may treat the two differently: option 3 leaves a body panel with a low
// total alone but clears such a dry-part panel.
struct DryCase {
  int dry_press;
  int body_dry;       // dryflag of the body panel
  float body_z;       // its current centroid z (above 0: low total)
  float dr4;          // its memory-flow rate part
  float pslam;        // its slamming pressure (slamming on when positive)
  Action body;
  int part_dry;       // dryflag of the dry-part panel
  float part_z;
  Action part;
};

// Pseudo-random values in [-1, 1) for every entry of the panel set: no test reads them as
// physics, only as inputs that two runs must turn into the same bits.
struct Filler {
  unsigned state;
  float next() {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same on every run
    // with the same seed.
    state = state * 1664525u + 1013904223u;
    // Dropping the low 8 bits of a 32-bit state leaves 24 bits, which a float holds exactly.
    // Division by 2^23 and the shift give -1 for 0, 0 for 8388608 and just under 1 for the largest
    // value.
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
  template <class A>
  void fill(A& a) {
    for (auto& v : a) v = next();
  }
};

template <class A>
bool same_bits(const A& x, const A& y) {
  // Sizes are compared first so that memcmp stays inside both arrays. Comparing bytes is stricter
  // than comparing floats: 0.0 and -0.0 count as different.
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(*x.data())) == 0;
}

struct TeamCase {
  int ilin, bern, dry_press;
  const char* slam;
  int isym;
  bool geopress, greenwater;
  bool shared_points;  // two panels on one point: the panels then run one after the other
};

TEST(PressureTerms, PanelsOnTheTeamGiveTheBitsOfOneThread) {
  if (services::usable_cpus() < 2) GTEST_SKIP() << "one CPU: no team to compare with";
  const TeamCase cases[] = {
      {0, 0, 0, "0", 0, false, false, false},   {0, 2, 0, "0", 1, false, false, false},
      {3, 0, 0, "0", 0, false, false, false},   {3, 1, 1, "slam", 1, true, false, false},
      {3, 3, 4, "slam", 1, false, true, false}, {3, 1, 2, "0", 0, true, true, false},
      {3, 0, 3, "slam", 0, false, false, false}, {3, 1, 5, "DumpNoCalc", 1, true, false, false},
      {3, 0, 0, "slam", 0, false, false, true},
  };
  // The body count is even, so the half-model cases split it into 300 panels and their 300
  // mirrors.
  constexpr int nbody = 600, ndry = 120;
  for (const auto& c : cases) {
    const std::string what = "ilin " + std::to_string(c.ilin) + " bern " + std::to_string(c.bern) + " dry_press " +
                             std::to_string(c.dry_press) + " isym " + std::to_string(c.isym);
    Panels p(nbody, c.ilin == 3 ? ndry : 0);
    // The seed depends on the option, so cases with different DRY_PRESS values start from
    // different inputs.
    Filler f{12345u + static_cast<unsigned>(c.dry_press) * 7u};
    for (auto* a : {&p.xct, &p.centroid, &p.normal, &p.pot1, &p.pot2, &p.sdis, &p.sacc, &p.aslam, &p.vtot, &p.phist_s,
                    &p.phist_a, &p.memflow_vec, &p.row})
      f.fill(*a);
    for (auto* a : {&p.bf_vx, &p.bf_vy, &p.bf_vz, &p.fvx, &p.fvy, &p.sdis_now, &p.svel_now, &p.pgrw, &p.phyd, &p.pfk,
                    &p.pslam, &p.ptot, &p.dtot, &p.pstat, &p.level2, &p.p1, &p.p2})
      f.fill(*a);
    for (auto* a : {&p.v1, &p.v2, &p.shape, &p.pterm}) f.fill(*a);
    // deck panels among the dry ones, dry panels and geometry-loaded panels scattered
    for (int i = 1; i <= p.npan; ++i) {
      p.dryflag(i) = f.next() > 0.0f ? 1 : 0;
      if (i % 7 == 0) p.normal(3, i) = -0.95f;
    }
    for (int n = 1; n <= std::max(1, p.ndry); ++n) p.handled(n) = f.next() > 0.0f ? 1 : 0;
    // the points in a shuffled order (and, where asked, two panels on one point)
    for (int i = 1; i <= p.npan; ++i) p.point(i) = (i * 37) % p.npan + 1;
    // Multiplying by 37 gives each panel its own point, as 37 shares no factor with 600 or 720.
    // Here that is broken on purpose: dry-part panel 603 takes point 186 from panel 5, so both
    // write the same total and their order decides the result.
    if (c.shared_points) p.point(nbody + 3) = p.point(5);
    // The copy has to come after all filling and before either run, since the call changes its
    // arrays; the arguments are then made from each object separately.
    Panels q = p;
    auto a = p.args(c.ilin, c.bern, c.dry_press, c.slam, c.isym, c.isym == 1 ? nbody / 2 : 0);
    auto b = q.args(c.ilin, c.bern, c.dry_press, c.slam, c.isym, c.isym == 1 ? nbody / 2 : 0);
    for (auto* x : {&a, &b}) {
      x->GEOPRESS = c.geopress;
      x->INCLUDE_GREENWATER = c.greenwater;
    }
    a.memflow_vel = c.bern == 3 ? &p.memflow_vec : nullptr;
    b.memflow_vel = c.bern == 3 ? &q.memflow_vec : nullptr;
    PRESSURE_TERMS(a);
    int team_threads = 0;
    team::run_stage(4, [&] {
      // The team size is read inside the stage, where the team exists.
      team_threads = team::available(services::thread_counts().loops);
      PRESSURE_TERMS(b);
    });
    // Without this check a stage running on one thread would compare two serial runs and pass
    // without testing anything.
    ASSERT_GT(team_threads, 1) << "the stage has no team";
    EXPECT_TRUE(same_bits(p.pterm, q.pterm)) << what;
    for (auto [x, y] : {std::pair{&p.phyd, &q.phyd}, {&p.pfk, &q.pfk}, {&p.ptot, &q.ptot}, {&p.dtot, &q.dtot},
                        {&p.pstat, &q.pstat}, {&p.p1, &q.p1}, {&p.p2, &q.p2}})
      EXPECT_TRUE(same_bits(*x, *y)) << what;
    for (auto [x, y] : {std::pair{&p.vtot, &q.vtot}, {&p.aslam, &q.aslam}, {&p.phist_s, &q.phist_s},
                        {&p.phist_a, &q.phist_a}, {&p.row, &q.row}})
      EXPECT_TRUE(same_bits(*x, *y)) << what;
  }
}

TEST(PressureTerms, DryPanelTreatmentOfEachOption) {
  using A = Action;
  // Row 6 differs from row 5 only in the body panel's rate part: stripping leaves 0.1 + 0.3 = 0.4
  // in row 5 but -0.5 + 0.3 = -0.2 in row 6, and a negative remainder becomes zero. In row 4
  // slamming of 5 exceeds the total of 3.6, so the dry panel is kept.
  const DryCase cases[] = {
      {0, 1, -0.5f, -0.1f, 0, A::kCleared, 1, -0.5f, A::kCleared},
      {0, 0, -0.5f, -0.1f, 0, A::kUntouched, 0, -0.5f, A::kUntouched},
      {0, 0, 2.0f, -0.1f, 0, A::kCleared, 0, 1.0f, A::kCleared},
      {0, 1, 2.0f, -0.1f, 5.0f, A::kUntouched, 0, -0.5f, A::kUntouched},  // slamming above the total
      {1, 1, -0.5f, -0.1f, 0, A::kStripped, 1, -0.5f, A::kCleared},
      {1, 1, -0.5f, 0.5f, 0, A::kZeroed, 0, 1.0f, A::kCleared},
      {1, 0, 2.0f, -0.1f, 0, A::kCleared, 0, -0.5f, A::kUntouched},
      {2, 1, -0.5f, -0.1f, 0, A::kUntouched, 1, -0.5f, A::kUntouched},
      {2, 0, 2.0f, -0.1f, 0, A::kCleared, 0, 1.0f, A::kCleared},
      {3, 1, -0.5f, -0.1f, 0, A::kStripped, 1, -0.5f, A::kCleared},
      {3, 0, 2.0f, -0.1f, 0, A::kUntouched, 0, 1.0f, A::kCleared},
      {4, 1, -0.5f, -0.1f, 0, A::kRemoved, 1, -0.5f, A::kCleared},
      {4, 0, 2.0f, -0.1f, 0, A::kCleared, 0, -0.5f, A::kUntouched},
      {5, 1, -0.5f, -0.1f, 0, A::kStripped, 0, 1.0f, A::kUntouched},
      {-1, 0, 2.0f, -0.1f, 0, A::kUntouched, 1, -0.5f, A::kCleared},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    Panels p(1, 1);
    const int kb = p.point(1), kd = p.point(2);
    p.dryflag(1) = c.body_dry;
    p.dryflag(2) = c.part_dry;
    p.centroid(3, 1) = c.body_z;
    p.centroid(3, 2) = c.part_z;
    p.pterm(4, 1, 4) = c.dr4;
    p.pterm(4, 1, 6) = -0.2f;
    // This velocity has no effect on the pressure under Bernoulli 2, but it lets the test see
    // whether stripping also takes the incident wave out of vtot.
    p.pterm(1, 1, 6) = 0.3f;
    p.pterm(4, 2, 6) = -0.2f;
    p.bf_vx(1) = 0.3f;  // base flow: rate part -0.3 with the frame velocity
    p.fvx(1) = 1.0f;
    p.pslam(1) = c.pslam;
    // Different values for the two panels show whose pgrw ends up in a cleared total.
    p.pgrw(1) = 0.05f;
    p.pgrw(2) = 0.07f;
    p.phyd(2) = 0.0f;
    auto a = p.args(3, 2, c.dry_press, c.pslam > 0 ? "DumpNoCalc" : "0");
    // the total before the treatment (Bernoulli 2): hydrostatic, slamming and minus the rate parts
    const double d_b = c.dr4 - 0.2 - 0.3;
    // For the first row: 0.5 + 0 - (-0.1 - 0.2 - 0.3) = 1.1. With the centroid at 2.0 it becomes
    // -1.4, which is low enough to be cleared even though dryflag is 0.
    const double p_b = -c.body_z + c.pslam - d_b;
    // A dry-part panel flagged dry has no hydrostatic part, leaving 0.2 from the incident wave;
    // unflagged at height 1.0 it has -1 + 0.2 = -0.8.
    const double p_d = (c.part_dry == 0 ? -c.part_z : 0.0) - (-0.2);
    PRESSURE_TERMS(a);
    const std::string name = "case " + std::to_string(n) + " (DRY_PRESS " + std::to_string(c.dry_press) + ")";
    auto records_zero = [&](int i, int from, int to) {
      for (int j = from; j <= to; ++j)
        for (int v = 1; v <= 5; ++v) EXPECT_EQ(p.pterm(v, i, j), 0.0f) << name << " panel " << i << " term " << j;
    };
    switch (c.body) {
      case A::kUntouched:
        EXPECT_NEAR(p.ptot(kb), p_b, 1e-6) << name;
        EXPECT_NEAR(p.dtot(kb), d_b, 1e-6) << name;
        break;
      case A::kCleared:
        EXPECT_EQ(p.ptot(kb), p.pgrw(1)) << name;
        EXPECT_EQ(p.dtot(kb), 0.0f) << name;
        EXPECT_EQ(p.phyd(1), 0.0f) << name;
        records_zero(1, 1, 15);
        break;
      case A::kZeroed:
        // Unlike a cleared panel, this one does not fall back to pgrw.
        EXPECT_EQ(p.ptot(kb), 0.0f) << name;
        records_zero(1, 1, 15);
        break;
      case A::kStripped:
        // The hydrostatic part and the incident wave's 0.2 are taken off the total, and the rate
        // sum loses the matching -0.2.
        EXPECT_NEAR(p.ptot(kb), p_b - (-c.body_z) - 0.2, 1e-6) << name;
        EXPECT_NEAR(p.dtot(kb), d_b + 0.2, 1e-6) << name;
        EXPECT_NEAR(p.pterm(5, 1, 13), -(d_b + 0.2), 1e-6) << name;
        // Both the base flow and the incident wave carried 0.3 in x; 0.3 left of 0.6 means that
        // only the wave was removed.
        EXPECT_NEAR(p.vtot(1, kb), 0.3, 1e-7) << name;
        records_zero(1, 6, 6);
        EXPECT_EQ(p.phyd(1), 0.0f);
        break;
      case A::kRemoved:
        // Terms 4 to 6 and the hydrostatic part are gone, so the base flow's rate of -0.3 is all
        // that remains.
        EXPECT_NEAR(p.ptot(kb), 0.3, 1e-6) << name;
        EXPECT_NEAR(p.dtot(kb), -0.3, 1e-6) << name;
        EXPECT_NEAR(p.pterm(5, 1, 13), 0.3, 1e-6) << name;
        records_zero(1, 4, 6);
        break;
    }
    if (c.part == A::kCleared) {
      EXPECT_EQ(p.ptot(kd), p.pgrw(2)) << name << " dry-part panel";
      records_zero(2, 1, 15);
    } else {
      EXPECT_NEAR(p.ptot(kd), p_d, 1e-6) << name << " dry-part panel";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Selected pressure points.

struct SelectedCase {
  float t;
  int pass, iform;
  bool written;
};

class SelectedPointRecords : public InScratchDir {};

TEST_F(SelectedPointRecords, LastPassInsideTheWindowOnly) {
  // The window is closed below and open above, 0.5 <= t < 2.0, and a record also needs the last
  // pass and iform 0.
  const SelectedCase cases[] = {
      {1.0f, 2, 0, true},  {0.5f, 2, 0, true},    // the window's lower end is inside
      {2.0f, 2, 0, false},                        // its upper end is not
      {0.4f, 2, 0, false}, {1.0f, 1, 0, false},   // before the window; not the last pass
      {1.0f, 2, 1, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    Panels p(3, 0);
    set_flows(p, 2);
    FArray<float, 1> xp(1), yp(1), zp(1);
    FArray<int, 1> nearest(1);
    xp(1) = 0.5f;
    yp(1) = -0.25f;
    zp(1) = -1.0f;
    nearest(1) = p.point(2);
    auto a = p.args(0, 0, 0, "0");
    a.time = c.t;
    a.pass = c.pass;
    // Two passes in the step make pass 2 the last one.
    a.mstep = 2;
    // Gravity 4 has an exact root, so t = 1 must be printed as 0.5, and pressures are scaled by 4
    // * 1000 = 4000.
    a.GRAV = 4.0f;
    a.DENSITY = 1000.0f;
    a.selected = SelectedPoints{1, &xp, &yp, &zp, &nearest, 0.5f, 2.0f, c.iform, 88};
    const std::string file = "press" + std::to_string(++n) + ".txt";
    ASSERT_EQ(open_text(88, file), 0);
    PRESSURE_TERMS(a);
    // The unit is closed before the file is read, so that everything written has reached it.
    EXPECT_EQ(fio::CLOSE(88), 0);
    const auto lines = lines_of(file);
    if (!c.written) {
      EXPECT_TRUE(lines.empty()) << n;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << n;
    const std::string& l = lines[0];
    // Three coordinates, 14 term pressures, the hydrostatic and total pressure and three closing
    // numbers make 22 fields. After 14 characters of time and a blank, the line is 15 + 14 * 22 =
    // 323 characters long.
    const int nval = 3 + 14 + 2 + 3;
    ASSERT_EQ(l.size(), 15u + 14u * nval) << l;
    EXPECT_NEAR(std::stod(l.substr(0, 14)), c.t / 2.0, 1e-6);  // t / sqrt(GRAV)
    EXPECT_EQ(l[14], ' ');
    EXPECT_EQ(l.substr(15, 14), "  0.500000E+00");
    std::vector<double> v;
    for (int k = 0; k < nval; ++k) v.push_back(std::stod(l.substr(15 + 14 * k, 14)));
    const double scale = 4000.0;
    // Coordinates fill v[0] to v[2], so term 1 is v[3] and term 14 is v[16].
    for (int j = 1; j <= 14; ++j) EXPECT_NEAR(v[2 + j], p.pterm(5, 2, j) * scale, 1e-5 * scale) << "term " << j;
    EXPECT_NEAR(v[17], p.phyd(2) * scale, 1e-5 * scale);
    EXPECT_NEAR(v[18], p.ptot(p.point(2)) * scale, 1e-5 * scale);
    EXPECT_EQ(v[19], 0.0);
    EXPECT_EQ(v[20], 2.0);
    EXPECT_EQ(v[21], double(p.point(2)));
  }
}

}  // namespace
}  // namespace kelvo::solver::test
