// The slender-element loads of a stage against closed forms and integrals done here, the strip
// cut, the sectional loads, the geometry and result files and the hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "input/get_namelist.hpp"
#include "solver/output/output_step.hpp"
#include "solver/morison/morison_forces.hpp"
#include "solver/driver/morison_hooks.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::InScratchDir;
using test::run_with_listing;
using test::slurp;

// A test wave behind model number 9: either a deep-water Airy wave (g = 1, omega^2 = k) of
// amplitude a, or a step in the elevation at x = x_step (no kinematics); elevation queries are
// counted.
struct TestWave {
  double a = 0, k = 0;
  bool step = false;
  double x_step = 0, high = 0, low = 0;
  int elevations = 0;
} test_wave;

double airy_phase(const waves::Point& p, float t) {
  return test_wave.k * p[0] - std::sqrt(test_wave.k) * t;
}
float wave_elev(const waves::Point& p, float t) {
  ++test_wave.elevations;
  if (test_wave.step) return static_cast<float>(p[0] < test_wave.x_step ? test_wave.high : test_wave.low);
  return static_cast<float>(test_wave.a * std::cos(airy_phase(p, t)));
}
void wave_vel(float (&v)[3], const waves::Point& p, float t) {
  const double th = airy_phase(p, t), aw = test_wave.a * std::sqrt(test_wave.k) * std::exp(test_wave.k * p[2]);
  v[0] = static_cast<float>(aw * std::cos(th));
  v[1] = 0;
  v[2] = static_cast<float>(aw * std::sin(th));
}
void wave_acc(float (&ac)[3], const waves::Point& p, float t) {
  const double th = airy_phase(p, t), aw2 = test_wave.a * test_wave.k * std::exp(test_wave.k * p[2]);
  ac[0] = static_cast<float>(aw2 * std::sin(th));
  ac[1] = 0;
  ac[2] = static_cast<float>(-aw2 * std::cos(th));
}
void wave_dphidt(const waves::Point& p, float t, float& phit, float (&v)[3]) {
  phit = static_cast<float>(-test_wave.a * std::exp(test_wave.k * p[2]) * std::cos(airy_phase(p, t)));
  wave_vel(v, p, t);
}

waves::IWave test_wave_object() {
  waves::WaveModelOps ops;
  ops.elev = wave_elev;
  ops.vel = wave_vel;
  ops.acc = wave_acc;
  ops.dphidt = wave_dphidt;
  waves::register_wave_model(9, ops);
  waves::IWave w;
  w.model = 9;
  return w;
}

// Items and a model: vertical or slanted beams from node lists, one section.
struct Rig {
  std::unique_ptr<input::KelvoInp> in = std::make_unique<input::KelvoInp>();
  MorFeModel fe;
  FArray<float, 2> sdis{5, 6}, svel{5, 6}, sacc{5, 6};
  FArray<float, 1> tx{5}, ty{5};
  Rig() {
    input::set_kelvo_inp_defaults(*in);
    in->MOR_TOPSEL = 1;
    fe.superelements = fe.occurrences = 1;
    fe.unit_vectors[1] = {1, 0, 0};
  }
  void section(int nsub, float diam, float cd, float ca) {
    const int s = ++in->M2D_NSECT;
    in->M2D_SREF(s) = s;
    in->M2D_NSUB(s) = nsub;
    in->M2D_DIAM(s) = diam;
    in->M2D_CD_KSI(s) = in->M2D_CD_ETA(s) = cd;
    in->M2D_CA_KSI(s) = in->M2D_CA_ETA(s) = ca;
  }
  int node(float x, float y, float z) {
    const int id = static_cast<int>(fe.nodes.size()) + 1;
    fe.nodes.push_back({id, x, y, z});
    return id;
  }
  void beam(int n1, int n2, int sect = 1) {
    fe.elements.push_back({static_cast<int>(fe.elements.size()) + 1, MOR_BEAM_TYPE, {n1, n2}, 1, sect});
  }
  // Builds with force scale 1.
  void build() {
    morison_model = {};
    MorFeModel copy = fe;
    morison_model.reader = [copy](const std::string&, int, int, MorFeModel& out) {
      out = copy;
      return 0;
    };
    MorInitArgs a;
    a.grav = a.density = a.alength = 1.0f;
    ASSERT_EQ(run_with_listing("build.LIS", [&] { InitMorionModel(*in, a); }), -1) << slurp("build.LIS");
  }
  MorForcesArgs args(const waves::IWave& w, float t = 0, int l = 1) {
    MorForcesArgs a;
    a.t = t;
    a.l = l;
    a.sdis = &sdis;
    a.svel = &svel;
    a.sacc = &sacc;
    a.track_x = &tx;
    a.track_y = &ty;
    a.wave = &w;
    a.ilin = 1;
    return a;
  }
};

class MorisonForces : public InScratchDir {};

// The strip cut against calm water: strips on the surface are dry, one end on it and the other
// below fully wet, a cut strip keeps the sign of the end that is wet.
TEST_F(MorisonForces, StripCutInCalmWater) {
  struct Case {
    float x1, z1, x2, z2;
    double wet, zc;  // signed fraction; body-frame height of the wet centre
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0, 0},           // on the surface
      {0, 0, 0, -1, 1, -0.5},       // one end on it, the other below
      {0, -1, 0, 0, 1, -0.5},
      {0, 1, 0, -3, -0.75, -1.5},   // second end wet
      {0, -3, 0, 1, 0.75, -1.5},    // first end wet
      {0, 2, 0, 1, 0, 1.5},         // above
  };
  const waves::IWave calm;  // model 0
  for (const Case& c : cases) {
    Rig r;
    r.fe.unit_vectors[1] = {0, 1, 0};
    r.section(1, 1.0f, 0, 0);
    {

      const int n1 = r.node(c.x1, 0, c.z1);

      const int n2 = r.node(c.x2, 0, c.z2);

      r.beam(n1, n2);

    }
    r.build();
    Mor_forces(morison_model, r.args(calm));
    EXPECT_NEAR(morison_model.mor_strip_wet(1), c.wet, 1e-3) << c.z1 << " " << c.z2;
    if (c.wet != 0) {
      EXPECT_NEAR(morison_model.mor_strip_wcen(3, 1), c.zc, 1e-3) << c.z1 << " " << c.z2;
    }
  }
}

// A step in the elevation never meets the tolerance: the search ends after its halvings at the
// last midpoint, on the step.
TEST_F(MorisonForces, CrossingSearchStopsOnADiscontinuity) {
  const waves::IWave w = test_wave_object();
  test_wave = {};
  test_wave.step = true;
  test_wave.x_step = 0.3;
  test_wave.high = 5;
  test_wave.low = -5;
  const float wet[3] = {0, 0, -1}, dry[3] = {1, 0, 1};
  const std::array<float, 3> q = mor_surface_crossing(wet, dry, 0, w);
  EXPECT_EQ(test_wave.elevations, MOR_CUT_MAX_HALVINGS + 1);
  EXPECT_NEAR(q[0], 0.3, 1e-6);
  // a continuous surface ends on the tolerance as before
  test_wave = {};
  test_wave.a = 0.2;
  test_wave.k = 1;
  const std::array<float, 3> c = mor_surface_crossing(wet, dry, 0, w);
  const float cp[3] = {c[0], c[1], c[2]};
  EXPECT_LE(std::fabs(c[2] - wave_elev(cp, 0)), MOR_CUT_TOLERANCE);
  EXPECT_LT(test_wave.elevations, 30);
}

// Calm water: the strips' buoyancy is rho g V of the wet volume, the pressure-area elements feel
// their hydrostatic head and no Froude-Krylov force; with nothing wet every sum is 0.
TEST_F(MorisonForces, CalmWaterBuoyancyAndHydrostatics) {
  Rig r;
  r.section(4, 2.0f, 1.0f, 1.0f);
  const int bottom = r.node(0, 0, -3), top = r.node(0, 0, 1);
  r.beam(bottom, top);
  r.in->PAE_NELEM = 1;
  r.in->PAE_NODE_NO(1) = bottom;
  r.in->PAE_X(1) = 0;
  r.in->PAE_Y(1) = 0;
  r.in->PAE_Z(1) = -4;  // pointing down
  r.in->PAE_DIAM(1) = 2;
  r.build();
  const waves::IWave calm;
  Mor_forces(morison_model, r.args(calm));
  const MorisonModel& m = morison_model;
  const double V = std::numbers::pi * 3.0;  // D = 2, 3 lengths below the plane
  EXPECT_NEAR(m.mor_wet_volume, V, 1e-5 * V);
  // the strips carry no axial force: a vertical cylinder's buoyancy sits in its end caps, the
  // pressure-area element at the bottom
  EXPECT_NEAR(m.mor_sum_buoyancy(3), 0.0, 1e-6);
  const double A = std::numbers::pi;  // D = 2
  EXPECT_NEAR(m.mor_sum_pae_hstat(3), -3.0 * A, 1e-5);  // head 3 on a face pointing down
  EXPECT_NEAR(m.pae_head(1), 3.0, 1e-6);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(m.mor_sum_froudek(i), 0.0f) << i;
    EXPECT_EQ(m.mor_sum_fluid_acc(i), 0.0f) << i;
    EXPECT_EQ(m.mor_sum_rel_vel(i), 0.0f) << i;
  }
  // a horizontal cylinder: the buoyancy is rho g V upwards
  Rig h;
  h.section(3, 1.0f, 0, 0);
  h.fe.unit_vectors[1] = {0, 0, 1};
  {

    const int n1 = h.node(-1, 0, -2);

    const int n2 = h.node(5, 0, -2);

    h.beam(n1, n2);

  }
  h.build();
  Mor_forces(morison_model, h.args(calm));
  const double Vh = std::numbers::pi / 4 * 6.0;
  EXPECT_NEAR(morison_model.mor_sum_buoyancy(3), Vh, 1e-5 * Vh);
  EXPECT_NEAR(morison_model.mor_sum_buoyancy(5), -Vh * 2.0, 1e-5 * Vh * 2);  // M_y = -x_c F_z, x_c = 2
  EXPECT_NEAR(morison_model.mor_restoring(3), Vh, 1e-5 * Vh);
  EXPECT_NEAR(morison_model.mor_total(3), Vh, 1e-5 * Vh);
}

TEST_F(MorisonForces, NothingWetGivesZeroSums) {
  Rig r;
  r.section(2, 1.0f, 1.0f, 1.0f);
  {

    const int n1 = r.node(0, 0, 1);

    const int n2 = r.node(0, 0, 3);

    r.beam(n1, n2);

  }
  r.build();
  const waves::IWave w = test_wave_object();
  test_wave = {};
  test_wave.a = 0.5;
  test_wave.k = 1;
  r.svel(1, 1) = 2.0f;
  r.sacc(1, 3) = 1.0f;
  Mor_forces(morison_model, r.args(w, 0.7f));
  const MorisonModel& m = morison_model;
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(m.mor_total(i), 0.0f);
    EXPECT_EQ(m.mor_hydro(i), 0.0f);
    EXPECT_EQ(m.mor_restoring(i), 0.0f);
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(m.mor_added_mass(i, j), 0.0f);
  }
  EXPECT_EQ(m.mor_wet_volume, 0.0f);
}

// A still vertical cylinder towed at speed U in calm water feels the drag 1/2 rho Cd D l U^2
// against its motion; the added mass of its wet strips is Ca rho V across its axis.
TEST_F(MorisonForces, TowedCylinderDragAndAddedMass) {
  struct Case {
    float U, cd, diam, zb;
  };
  const Case cases[] = {{1.5f, 1.2f, 0.5f, -4.0f}, {-0.8f, 0.7f, 1.0f, -2.5f}};
  const waves::IWave calm;
  for (const Case& c : cases) {
    Rig r;
    r.section(5, c.diam, c.cd, 0.9f);
    {

      const int n1 = r.node(0, 0, c.zb);

      const int n2 = r.node(0, 0, 1);

      r.beam(n1, n2);

    }
    r.build();
    MorForcesArgs a = r.args(calm);
    a.speedx = c.U;
    Mor_forces(morison_model, a);
    const double l = -c.zb;
    const double drag = 0.5 * c.cd * c.diam * l * c.U * std::fabs(c.U);
    // the strip through the surface is cut to the search's tolerance of 0.001
    EXPECT_NEAR(morison_model.mor_sum_rel_vel(1), -drag, 1e-3 * std::fabs(drag)) << c.U;
    EXPECT_NEAR(morison_model.mor_sum_rel_vel(2), 0.0, 1e-6);
    const double V = std::numbers::pi / 4 * c.diam * c.diam * l;
    EXPECT_NEAR(morison_model.mor_added_mass(1, 1), 0.9 * V, 1e-3 * V);
    EXPECT_NEAR(morison_model.mor_added_mass(2, 2), 0.9 * V, 1e-3 * V);
    EXPECT_NEAR(morison_model.mor_added_mass(3, 3), 0.0, 1e-6);
    // the drag is in the total, the structure-acceleration term (none here) is not
    EXPECT_NEAR(morison_model.mor_total(1), morison_model.mor_sum_rel_vel(1), 1e-6);
  }
}

// A submerged vertical cylinder in a deep-water Airy wave: inertia and drag forces and the
// inertia's pitch moment against the Morison integrals over its length, done here in double
// precision.
TEST_F(MorisonForces, AiryWaveAgainstTheMorisonIntegral) {
  const waves::IWave w = test_wave_object();
  test_wave = {};
  test_wave.a = 0.3;
  test_wave.k = 0.5;
  const double D = 0.4, cd = 1.1, ca = 0.8, z0 = -8, z1 = -1;
  Rig r;
  r.section(40, static_cast<float>(D), static_cast<float>(cd), static_cast<float>(ca));
  r.beam(r.node(0.7f, 0, static_cast<float>(z0)), r.node(0.7f, 0, static_cast<float>(z1)));
  r.build();
  for (float t : {0.4f, 2.1f, 3.3f}) {
    Mor_forces(morison_model, r.args(w, t));
    // Gauss-Legendre quadrature, 5 points on each of 200 pieces
    const double gx[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
    const double gw[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                          0.2369268850561891};
    double inertia = 0, drag = 0, moment = 0;
    const double A = std::numbers::pi / 4 * D * D, th = 0.5 * 0.7 - std::sqrt(0.5) * t;
    const int pieces = 200;
    const double h = (z1 - z0) / pieces;
    for (int p = 0; p < pieces; ++p)
      for (int g = 0; g < 5; ++g) {
        const double z = z0 + (p + 0.5) * h + 0.5 * h * gx[g], wt = 0.5 * h * gw[g];
        const double u = 0.3 * std::sqrt(0.5) * std::exp(0.5 * z) * std::cos(th);
        const double du = 0.3 * 0.5 * std::exp(0.5 * z) * std::sin(th);
        inertia += wt * (1 + ca) * A * du;
        drag += wt * 0.5 * cd * D * u * std::fabs(u);
        moment += wt * z * (1 + ca) * A * du;
      }
    const MorisonModel& m = morison_model;
    const double scale_i = (1 + ca) * A * 0.15 * 7, scale_d = 0.5 * cd * D * 0.045 * 7;
    EXPECT_NEAR(m.mor_sum_fluid_acc(1), inertia, 2e-3 * scale_i) << t;
    EXPECT_NEAR(m.mor_sum_rel_vel(1), drag, 2e-3 * scale_d) << t;
    EXPECT_NEAR(m.mor_sum_fluid_acc(5), moment, 2e-3 * scale_i * 8) << t;
    EXPECT_NEAR(m.mor_sum_fluid_acc(3), 0.0, 1e-6) << t;  // no axial part
    EXPECT_NEAR(m.mor_total(1), m.mor_sum_fluid_acc(1) + m.mor_sum_rel_vel(1), 1e-6);
  }
}

// With a body-to-earth matrix of 1 (ITRANSFORM = 0) the nodes move by the translation and the
// ship track only, whatever the angles of the level.
TEST_F(MorisonForces, UnitMatrixMovesNodesByTranslationOnly) {
  Rig r;
  r.section(1, 1.0f, 0, 0);
  {

    const int n1 = r.node(1, 2, -3);

    const int n2 = r.node(1, 2, -1);

    r.beam(n1, n2);

  }
  r.build();
  const int L = 3;
  r.sdis(L, 1) = 0.5f;
  r.sdis(L, 2) = -0.25f;
  r.sdis(L, 3) = 0.125f;
  r.sdis(L, 4) = 0.1f;
  r.sdis(L, 5) = -0.2f;
  r.sdis(L, 6) = 0.3f;
  r.tx(L) = 10.0f;
  r.ty(L) = -4.0f;
  const waves::IWave calm;
  Mor_forces(morison_model, r.args(calm, 1.0f, L));
  const double expected[2][3] = {{11.5, -2.25, -2.875}, {11.5, -2.25, -0.875}};
  for (int n = 1; n <= 2; ++n)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(morison_model.mor_node_pos(c, n), expected[n - 1][c - 1], 1e-6);
}

// A model of strips, a pressure-area element, an anchor line and a tendon; the test wave.
// The anchor's second node is the beams' lower end, or the node numbered anchor_second.
waves::IWave wave_model(Rig& r, int anchor_second = 0) {
  r.section(6, 0.5f, 1.0f, 1.0f);
  const int a = r.node(0, 0, -6), b = r.node(0, 0, 1), c = r.node(4, 1, -3);
  r.beam(a, b);
  r.fe.unit_vectors[2] = {0, 0, 1};
  r.fe.elements.push_back({2, MOR_BEAM_TYPE, {a, c}, 2, 1});
  r.in->PAE_NELEM = 1;
  r.in->PAE_NODE_NO(1) = c;
  r.in->PAE_X(1) = 5;
  r.in->PAE_Y(1) = 1;
  r.in->PAE_Z(1) = -3;
  r.in->PAE_DIAM(1) = 1;
  r.in->ANC_NELEM = 1;
  r.in->ANC_FNOD(1) = c;
  r.in->ANC_WNOD(1) = anchor_second != 0 ? anchor_second : a;
  r.in->ANC_IN(1) = 30;
  r.in->ANC_X(1) = 20;
  r.in->ANC_PRETEN(1) = 2;
  r.in->ANC_KH(1) = 0.5f;
  r.in->ANC_KV(1) = 0.5f;
  r.in->TLP_NELEM = 1;
  r.in->TLP_NOD(1) = a;
  r.in->TLP_LENGTH(1) = 20;
  r.in->TLP_PRETEN(1) = 3;
  r.in->TLP_K(1) = 10;
  r.build();
  const waves::IWave w = test_wave_object();
  test_wave = {};
  test_wave.a = 0.4;
  test_wave.k = 0.6;
  return w;
}

// The structure-acceleration term of the strips is minus their 6 x 6 added mass times the body
// acceleration (no rotation rate): the matrix the motion solver adds is the term left out of the
// total.
TEST_F(MorisonForces, AddedMassMatchesTheStructureAccelerationTerm) {
  const double accelerations[][6] = {{0.4, 0, 0, 0, 0, 0}, {0, -0.3, 0.2, 0, 0, 0}, {0, 0, 0, 0.1, 0, 0},
                                     {0, 0, 0, 0, -0.2, 0.15}, {0.1, 0.2, -0.1, 0.05, 0.1, -0.05}};
  for (const auto& acc : accelerations) {
    Rig r;
    const waves::IWave w = wave_model(r);
    for (int i = 1; i <= 6; ++i) r.sacc(1, i) = static_cast<float>(acc[i - 1]);
    Mor_forces(morison_model, r.args(w, 0.9f));
    const MorisonModel& m = morison_model;
    double big = 0;
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) big = std::max(big, std::fabs(static_cast<double>(m.mor_added_mass(i, j))));
    ASSERT_GT(big, 0.0);
    for (int i = 1; i <= 6; ++i) {
      double expected = 0;
      for (int j = 1; j <= 6; ++j) expected -= m.mor_added_mass(i, j) * acc[j - 1];
      EXPECT_NEAR(m.mor_sum_stru_acc(i), expected, 1e-5 * big) << i;
      EXPECT_NEAR(m.mor_added_mass(i, i % 6 + 1), m.mor_added_mass(i % 6 + 1, i), 1e-5 * big);  // symmetric
    }
  }
}

// The sectional loads of a box holding every element are minus the module sums, moments taken
// about the cut point; an empty box gives nothing.
TEST_F(MorisonForces, SectionalLoadsOfABoxHoldingAll) {
  Rig r;
  const waves::IWave w = wave_model(r);
  r.svel(1, 1) = 0.3f;
  r.sacc(1, 2) = 0.2f;
  r.sacc(1, 4) = 0.1f;
  r.sdis(1, 1) = 0.05f;
  Mor_forces(morison_model, r.args(w, 1.3f));
  const MorisonModel& m = morison_model;
  const float q[3] = {1.0f, 2.0f, -1.0f};
  const float all[6] = {-100, 100, -100, 100, -100, 100};
  float out[36];
  Mor_loads(m, q, q[2], all, {}, out);
  struct Row {
    int row;
    std::vector<const FArray<float, 1>*> sums;
  };
  const Row rows[] = {
      {1,
       {&m.mor_sum_stru_acc, &m.mor_sum_fluid_acc, &m.mor_sum_rel_vel, &m.mor_sum_buoyancy, &m.mor_sum_pae_hstat,
        &m.mor_sum_froudek, &m.mor_sum_anchor, &m.mor_sum_tendon}},
      {2, {&m.mor_sum_stru_acc}},
      {3, {&m.mor_sum_fluid_acc}},
      {4, {&m.mor_sum_rel_vel}},
      {5, {&m.mor_sum_buoyancy, &m.mor_sum_pae_hstat, &m.mor_sum_anchor, &m.mor_sum_tendon}},
      {6, {&m.mor_sum_froudek}},
  };
  for (const Row& row : rows) {
    double F[3] = {0, 0, 0}, M[3] = {0, 0, 0};
    for (const auto* s : row.sums)
      for (int c = 0; c < 3; ++c) {
        F[c] += (*s)(c + 1);
        M[c] += (*s)(c + 4);
      }
    // about q: M - q x F
    const double qxF[3] = {q[1] * F[2] - q[2] * F[1], q[2] * F[0] - q[0] * F[2], q[0] * F[1] - q[1] * F[0]};
    double big = 1e-3;
    for (int c = 0; c < 3; ++c) big = std::max({big, std::fabs(F[c]), std::fabs(M[c])});
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(out[6 * (row.row - 1) + c], -F[c], 2e-5 * big) << row.row << " F" << c;
      EXPECT_NEAR(out[6 * (row.row - 1) + 3 + c], -(M[c] - qxF[c]), 2e-5 * big * 10) << row.row << " M" << c;
    }
  }
  EXPECT_NE(out[0], 0.0f);
  EXPECT_NE(out[6 * 5], 0.0f);  // the wave's pressure on the pressure-area element
  const float none[6] = {50, 60, -100, 100, -100, 100};
  Mor_loads(m, q, q[2], none, {}, out);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

// Result records parse back to the stage's loads times rho g L^3, the time to seconds; time 0
// writes nothing.
TEST_F(MorisonForces, ResultRecordsParseBackWithTheirScales) {
  Rig r;
  const waves::IWave w = wave_model(r);
  Mor_forces(morison_model, r.args(w, 2.0f));
  const MorisonModel& m = morison_model;
  const float rho = 1025.0f, g = 9.81f, L = 3.0f;
  const double sf = static_cast<double>(rho) * L * L * L * g;
  ASSERT_EQ(test::open_text(51, "res.Morison"), 0);
  Mor_output(m, rho, g, L, 51, 0.0f);   // time 0: nothing
  Mor_output(m, rho, g, L, 51, 2.0f);
  Mor_output(m, rho, g, L, 0, 2.0f);    // no unit: nothing
  ASSERT_EQ(fio::CLOSE(51), 0);
  const auto lines = test::lines_of("res.Morison");
  const std::size_t expected = 1 + m.nmor_strip + 1 + 2 + 1;
  ASSERT_EQ(lines.size(), expected);
  auto field = [&](std::size_t line, int k) { return std::stod(lines[line].substr(13 * k, 13)); };
  EXPECT_EQ(lines[0].size(), 11u);
  EXPECT_NEAR(std::stod(lines[0]), 2.0 * std::sqrt(3.0 / 9.81), 5e-4);
  for (int s = 1; s <= m.nmor_strip; ++s) {
    const std::size_t li = static_cast<std::size_t>(s);
    ASSERT_EQ(lines[li].size(), 7u * 13u);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(field(li, c), m.mor_strip_force(c + 1, s) * sf, 1e-4 * std::fabs(m.mor_strip_force(c + 1, s) * sf) + 1e-30);
      EXPECT_NEAR(field(li, 4 + c), m.mor_strip_g_buoyancy_body(c + 1, s) * sf,
                  1e-4 * std::fabs(m.mor_strip_g_buoyancy_body(c + 1, s) * sf) + 1e-30);
    }
    EXPECT_NEAR(field(li, 3), m.mor_strip_wet(s), 1e-5);
  }
  std::size_t li = 1 + static_cast<std::size_t>(m.nmor_strip);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(field(li, c), m.pae_force(c + 1, 1) * sf, 1e-4 * std::fabs(m.pae_force(c + 1, 1) * sf) + 1e-30);
  // the anchor's two records sum to its force, the second along the line from its second node
  ++li;
  const double u[3] = {4 / std::sqrt(17.0 + 9.0), 1 / std::sqrt(26.0), 3 / std::sqrt(26.0)};
  double along = 0;
  for (int c = 0; c < 3; ++c) {
    const double F = m.anc_force(c + 1, 1) * sf;
    EXPECT_NEAR(field(li, c) + field(li + 1, c), F, 1e-4 * std::fabs(F) + 1e-3);
    along += m.anc_force(c + 1, 1) * m.anc_force(c + 1, 1);
  }
  along = std::sqrt(along) * sf;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(field(li + 1, c), along * u[c], 1e-4 * along);
  li += 2;
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(field(li, 3 + c), m.tlp_force0(c + 1, 1) * sf, 1e-4 * std::fabs(m.tlp_force0(c + 1, 1) * sf) + 1e-30);
}

// An anchor line whose second node is its fairlead, or names no node, has no direction to split
// along: its force and pretension, then a record of zeros.
TEST_F(MorisonForces, AnchorRecordsWithoutALineDirection) {
  for (int second : {3, 99}) {
    Rig r;
    const waves::IWave w = wave_model(r, second);  // node 3 is the fairlead
    Mor_forces(morison_model, r.args(w, 1.0f));
    const MorisonModel& m = morison_model;
    EXPECT_EQ(m.anc_w_node(1), second == 3 ? 3 : 0);
    ASSERT_EQ(test::open_text(52, "anc.Morison"), 0);
    Mor_output(m, 1.0f, 1.0f, 1.0f, 52, 1.0f);
    ASSERT_EQ(fio::CLOSE(52), 0);
    const auto lines = test::lines_of("anc.Morison");
    const std::size_t first = 1 + static_cast<std::size_t>(m.nmor_strip) + 1;
    ASSERT_GT(lines.size(), first + 1);
    for (int c = 0; c < 3; ++c) {
      const double F = m.anc_force(c + 1, 1), G = m.anc_force0(c + 1, 1);
      EXPECT_NEAR(std::stod(lines[first].substr(13 * c, 13)), F, 1e-4 * std::fabs(F) + 1e-30) << second;
      EXPECT_NEAR(std::stod(lines[first].substr(13 * (c + 3), 13)), G, 1e-4 * std::fabs(G) + 1e-30) << second;
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(std::stod(lines[first + 1].substr(13 * k, 13)), 0.0) << second;
  }
}

// The geometry file: counts, strips with their lengths, the point records.
TEST_F(MorisonForces, GeometryFile) {
  Rig r;
  (void)wave_model(r);
  const MorisonModel& m = morison_model;
  ASSERT_EQ(test::open_text(60, "case_geoMorison"), 0);
  Mor_outgeo(m, 60, 2.0f);
  ASSERT_EQ(fio::CLOSE(60), 0);
  const auto lines = test::lines_of("case_geoMorison");
  ASSERT_EQ(lines.size(), 1u + 12u + 1u + 2u + 1u);
  std::istringstream head(lines[0]);
  int ns = 0, np = 0;
  head >> ns >> np;
  EXPECT_EQ(ns, 12);
  EXPECT_EQ(np, 1 + 2 + 1);
  std::istringstream first(lines[1]), last(lines[12]);
  int e = 0, nsub = 0, j = 0;
  double len = 0;
  first >> e >> nsub >> j >> len;
  EXPECT_EQ(e, 1);
  EXPECT_EQ(nsub, 6);
  EXPECT_EQ(j, 1);
  EXPECT_NEAR(len, 7.0 / 6.0 * 2.0, 1e-5);
  last >> e >> nsub >> j >> len;
  EXPECT_EQ(e, 2);
  EXPECT_EQ(j, 6);
  EXPECT_NEAR(len, std::sqrt(16.0 + 1.0 + 9.0) / 6.0 * 2.0, 1e-5);
  EXPECT_EQ(std::stoi(lines[13]), 3);  // pressure-area node
  EXPECT_EQ(std::stoi(lines[14]), 3);  // fairlead
  EXPECT_EQ(std::stoi(lines[15]), 1);  // second node
  EXPECT_EQ(std::stoi(lines[16]), 1);  // tendon top
}

// Files that cannot be written end the run with their messages and status 1.
TEST_F(MorisonForces, UnwritableFilesStop) {
  Rig r;
  (void)wave_model(r);
  test::spit("ro.txt", "x\n");
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* message;
  };
  const Case cases[] = {
      {"geometry", [] { Mor_outgeo(morison_model, 61, 1.0f); }, "ERROR: Not able to write into file."},
      {"result", [] { Mor_output(morison_model, 1025.0f, 9.81f, 1.0f, 61, 1.0f); },
       "ERROR: Not able to write data to unit:"},
  };
  for (const Case& c : cases) {
    const int status = run_with_listing("case.LIS", [&] {
      ASSERT_EQ(test::open_text(61, "ro.txt", true), 0);
      c.write();
    });
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_NE(slurp("case.LIS").find(c.message), std::string::npos) << c.name << ":\n" << slurp("case.LIS");
  }
}

// The hooks run the routines on the model: the force step gets the total and the added mass,
// the sectional loads, the geometry and the output their records; the clean-up releases it.
TEST_F(MorisonForces, HooksHandTheModelOver) {
  Rig r;
  r.section(2, 1.0f, 1.0f, 1.0f);
  {

    const int n1 = r.node(0, 0, -4);

    const int n2 = r.node(0, 0, 1);

    r.beam(n1, n2);

  }
  r.in->SPEEDX = 2.0f;
  r.in->ILIN = 1;
  r.build();
  waves::iwave = {};
  ForceContext c(*r.in);
  c.allocate(6);
  c.EUL.fill(0.0f);
  c.EULT.fill(0.0f);
  for (int i = 1; i <= 3; ++i) c.EUL(i, i) = c.EULT(i, i) = 1.0f;
  bind_morison_force_step(c);
  ASSERT_TRUE(c.mor_forces);
  c.sacc(2, 1) = 0.5f;  // surge acceleration of the level
  ForceModule f;
  c.mor_forces(f, 2);
  EXPECT_LT(c.mor_total_force(1), 0.0f);  // the drag of the forward speed
  EXPECT_EQ(c.mor_total_force(1), morison_model.mor_total(1));
  // the structure-acceleration term stays out of the total: it enters through the added mass
  EXPECT_LT(morison_model.mor_sum_stru_acc(1), 0.0f);
  EXPECT_NEAR(c.mor_total_force(1), morison_model.mor_sum_rel_vel(1), 1e-6);
  EXPECT_EQ(c.mor_added_mass(1, 1), morison_model.mor_added_mass(1, 1));
  EXPECT_GT(c.mor_added_mass(1, 1), 0.0f);

  float direct[36];
  const float q[3] = {0, 0, -2}, box[6] = {-1, 1, -1, 1, -10, -2};
  Mor_loads(morison_model, q, -2.0f, box, {}, direct);
  EXPECT_NE(direct[0], 0.0f);

  ASSERT_EQ(test::open_text(62, "geo.txt"), 0);
  Mor_outgeo(morison_model, 62, 1.0f);
  ASSERT_EQ(fio::CLOSE(62), 0);
  EXPECT_EQ(test::lines_of("geo.txt").size(), 3u);

  input::KelvoInp& in = *r.in;
  in.GRAV = 9.81f;
  in.DENSITY = 1025.0f;
  in.ALENGTH = 1.0f;
  ResultUnits units;
  units.morison_pressure = 63;
  OutputContext oc;
  oc.items = &in;
  oc.units = &units;
  oc.t = 1.0f;
  oc.morison = &morison_model;
  ASSERT_EQ(test::open_text(63, "out.txt"), 0);
  morison_output_step(oc);
  ASSERT_EQ(fio::CLOSE(63), 0);
  EXPECT_EQ(test::lines_of("out.txt").size(), 3u);

  FArray<float, 2> stored(6, 40);
  morison_force_kinds(morison_model, stored);
  const MorisonModel& m = morison_model;
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(stored(i, 34), m.mor_sum_stru_acc(i));
    EXPECT_EQ(stored(i, 35), m.mor_sum_fluid_acc(i));
    EXPECT_EQ(stored(i, 36), m.mor_sum_rel_vel(i));
    EXPECT_EQ(stored(i, 37), m.mor_restoring(i));
    EXPECT_EQ(stored(i, 38), m.mor_sum_froudek(i));
    // _Morison: the hydrodynamic terms, restoring and Froude-Krylov
    EXPECT_NEAR(stored(i, 33), m.mor_hydro(i) + m.mor_restoring(i) + m.mor_sum_froudek(i), 1e-6) << i;
  }
  EXPECT_NE(stored(1, 36), 0.0f);
  EXPECT_NE(stored(1, 34), 0.0f);
  Mor_cleanup();
  EXPECT_FALSE(morison_model.built);
  EXPECT_EQ(morison_model.nmor_strip, 0);
  EXPECT_EQ(morison_model.mor_node_xyz.size(), 0u);
}

}  // namespace
}  // namespace kelvo::solver
