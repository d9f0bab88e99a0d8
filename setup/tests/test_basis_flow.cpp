// The second base-flow method (quadrature of the hull panels) against the first, its own-panel
// rule, the bounded step of the mode derivatives and the mode records of .jou4.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/basefl.hpp"
#include "setup/basis_flow.hpp"
#include "setup/tests/basefl_fixture.hpp"

namespace kelvo::setup {
namespace {

using test::Model;
using test::PatchSpec;
using test::RunUnits;
using test::Vec3;
namespace pm = panel_model;

Jou3Record run_steady(Model& m, const char* tag, int infnmr, int n_kernel, float depth) {
  basefl_state = {};
  RunUnits u;
  u.open(tag);
  BaseflArgs a = test::run_args(m, u, infnmr);
  a.n_kernel = n_kernel;
  a.sea_depth = depth;
  BASEFL(a);
  Jou3Record r;
  std::string msg;
  EXPECT_EQ(fio::REWIND(u.jou3), 0);
  EXPECT_EQ(read_jou3_record(u.jou3, a.N, r, msg), 0) << msg;
  u.close();
  return r;
}

// Flat panels in a plane x = const see nothing of each other or of their z-mirrors: the
// system is 2 pi times the identity exactly, and the right-hand side the weight times n_x.
TEST(BasisFlowMatrix, PanelsInOnePlaneGiveTwoPiTimesIdentity) {
  basefl_state = {};
  Model m;
  test::build_model(m, {{2, 2, 2, [](int a, int b) { return Vec3{0.3, 0.5 * (a - 1), -2.0 + 0.7 * (b - 1)}; }}}, 0,
                    false);
  std::vector<int> body = body_panel_list(*m.g, 1);
  ASSERT_EQ(body.size(), 4u);
  InfluenceGrid view = grid_influence_view(*m.g, m.panel_ref);
  BasisFlowModel bm;
  bm.grid = m.g;
  bm.view = &view;
  bm.body = &body;
  bm.M = m.g->ntot;
  bm.npatch = 1;
  FArray<float, 1> w(m.g->ntot);
  w.fill(0.5f);
  float a[16], s[4];
  bfmatrix(bm, w, a, s);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[j + 4 * i], i == j ? 6.2831855f : 0.0f) << j << " " << i;
    EXPECT_EQ(std::fabs(s[j]), 0.5f);
    EXPECT_EQ(s[j], 0.5f * m.g->nvec(1, body[j]));
  }
}

// Both methods solve the same double-body problem: on the hemisphere, in deep water and with
// sea-bottom images, they give the same flow on the hull and on the free surface, and in deep
// water the flow of the sphere.
TEST(BasisFlowMethods, QuadratureAgreesWithPanelVelocities) {
  struct Case {
    bool half;
    int n_kernel;
    float depth;
    const char* tag;
  };
  for (const Case c : {Case{true, 0, -1.0f, "deep"}, Case{false, 1, 3.0f, "bottom"}}) {
    SCOPED_TRACE(c.tag);
    Model m;
    test::build_model(m, test::hemisphere(6, c.half, 3), c.half ? 1 : 0, false);
    const Jou3Record r1 = run_steady(m, (std::string(c.tag) + "_n1").c_str(), 1, c.n_kernel, c.depth);
    const Jou3Record r0 = run_steady(m, (std::string(c.tag) + "_n0").c_str(), 0, c.n_kernel, c.depth);
    double dv = 0, dphi = 0, dsphere = 0;
    for (int k = 1; k <= m.g->ntot; ++k) {
      if (m.g->indom(k) == 0) continue;
      const std::size_t i = static_cast<std::size_t>(k - 1);
      dv = std::fmax(dv, std::hypot(r0.vx[i] - r1.vx[i], r0.vy[i] - r1.vy[i], r0.vz[i] - r1.vz[i]) / 1.5);
      dphi = std::fmax(dphi, std::fabs(r0.phi[i] - r1.phi[i]) / 0.5);
      const double p[3] = {m.g->xct(1, k), m.g->xct(2, k), m.g->xct(3, k)};
      double phi, v[3];
      test::dipole_flow(p, phi, v);
      dsphere = std::fmax(dsphere, std::hypot(r0.vx[i] - v[0], r0.vy[i] - v[1], r0.vz[i] - v[2]) / 1.5);
      EXPECT_EQ(r0.wflux[i], r1.wflux[i]);
    }
    // the quadrature integrates the bilinear surface, the panel velocities its flat
    // projection: they differ by the twist of the panels of this coarse sphere
    EXPECT_LT(dv, 0.005);
    EXPECT_LT(dphi, 0.008);
    if (c.n_kernel == 0) {
      EXPECT_LT(dsphere, 0.06);
    }
  }
}

// Close to a panel's sample points the quadrature switches to adaptive integration of every
// image term: with two hull plates 0.05 apart and a sheet of grid points 0.05 above them, the
// system and the flow of given sources agree with the panel velocities, which are exact for
// flat panels.
TEST(BasisFlowMethods, NearFieldAgreesWithPanelVelocities) {
  struct Case {
    int isym, n_kernel;
    float depth;
  };
  for (const Case c : {Case{0, 0, -1.0f}, Case{1, 1, 1.5f}}) {
    SCOPED_TRACE(c.isym);
    basefl_state = {};
    Model m;
    std::vector<PatchSpec> p = {
        {2, 2, 2, [](int a, int b) { return Vec3{0.7 * (a - 1), 0.2 + 0.7 * (b - 1), -1.0}; }},
        {2, 2, 2, [](int a, int b) { return Vec3{0.7 * (a - 1), 0.2 + 0.7 * (b - 1), -1.05}; }},
        {2, 2, 3, [](int a, int b) { return Vec3{0.7 * (a - 1), 0.2 + 0.7 * (b - 1), -0.95}; }}};
    test::build_model(m, p, c.isym, false);
    std::vector<int> body = body_panel_list(*m.g, 3);
    const int nb = static_cast<int>(body.size());
    InfluenceGrid view = grid_influence_view(*m.g, m.panel_ref);
    BasisFlowModel bm;
    bm.isym = c.isym;
    bm.grid = m.g;
    bm.view = &view;
    bm.body = &body;
    bm.M = m.g->ntot;
    bm.npatch = 3;
    bm.n_kernel = c.n_kernel;
    bm.sea_depth = c.depth;
    FArray<float, 1> w(m.g->ntot);
    w.fill(1.0f);
    std::vector<float> a0(nb * nb), a1(nb * nb), s0(nb), s1(nb);
    bfmatrix(bm, w, a0.data(), s0.data());
    bfmatrix_n1(bm, w, a1.data(), s1.data());
    for (int k = 0; k < nb * nb; ++k) EXPECT_NEAR(a0[k], a1[k], 2e-3f * 6.2831855f) << k % nb << " " << k / nb;
    for (int k = 0; k < nb; ++k) EXPECT_FLOAT_EQ(s0[k], s1[k]) << k;
    std::vector<float> sigma(nb);
    for (int k = 0; k < nb; ++k) sigma[k] = 1.0f + 0.25f * static_cast<float>(k % 3) - 0.1f * static_cast<float>(k);
    const int M = m.g->ntot;
    FArray<float, 1> f0[4] = {FArray<float, 1>(M), FArray<float, 1>(M), FArray<float, 1>(M), FArray<float, 1>(M)};
    FArray<float, 1> f1[4] = {FArray<float, 1>(M), FArray<float, 1>(M), FArray<float, 1>(M), FArray<float, 1>(M)};
    fstgrd1(bm, sigma.data(), f0[0], f0[1], f0[2], f0[3]);
    bfgrid_n1(bm, sigma.data(), f1[0], f1[1], f1[2], f1[3]);
    double scale = 0;
    for (int q = 0; q < 4; ++q)
      for (int k = 1; k <= M; ++k) scale = std::fmax(scale, std::fabs(f1[q](k)));
    for (int q = 0; q < 4; ++q)
      for (int k = 1; k <= M; ++k) EXPECT_NEAR(f0[q](k), f1[q](k), 2e-3 * scale) << "value " << q << " point " << k;
  }
}

// The mode step starts at 0.05 and halves while a displaced centroid off the calm-water plane
// would reach it; corners in the plane stay in it and submerged ones are held below it.
TEST(ModeStep, StepHalvingAndDisplacedCorners) {
  Model m;
  // nodes a = 1..3 at z = 0, -0.0002, -0.0198: centroids z = -0.0001 (in the plane band) and -0.01
  const double zn[3] = {0.0, -0.0002, -0.0198};
  test::build_model(m, {{2, 1, 2, [&](int a, int b) { return Vec3{double(a - 1), double(b - 1), zn[a - 1]}; }}}, 0,
                    false);
  pm::Grid& g = *m.g;
  const int n = g.ntot;
  FArray<float, 2> saved(12, n);
  for (int k = 1; k <= n; ++k)
    for (int c = 1; c <= 12; ++c) saved(c, k) = g.panel_corners(c, k);
  const int e2 = 3 + 4;  // element (2, 1): coefficient (3, 2)
  struct Case {
    int mode;
    float step;
    float z_corner1, z_corner3;  // displaced z of element 2's corners at a = 2 and a = 3
    float x_corner3;
  };
  const Case cases[] = {
      {3, 0.00625f, 0.0f, -0.0198f + 0.00625f, 2.0f},               // 0.05, 0.025, 0.0125 reach z >= 0
      {5, 0.05f, -0.0002f - 0.05f * 1.0f, -0.0198f - 0.1f, 2.0f + 0.05f * -0.0198f},  // pitch: x > 0 goes down
      {4, 0.0125f, -0.0002f, -0.0198f, 2.0f},  // roll: the centroid at y = 0.5 rises; corners at y = 0 stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    float step = 0;
    ModeStepFault fault;
    ASSERT_EQ(mode_step(g, n, c.mode, saved, step, fault), 0);
    EXPECT_EQ(step, c.step);
    EXPECT_FLOAT_EQ(g.panel_corners(8 + 3, e2), c.z_corner1);  // corner 3 = node (2, 1)
    EXPECT_FLOAT_EQ(g.panel_corners(8 + 2, e2), c.z_corner3);  // corner 2 = node (3, 1)
    EXPECT_FLOAT_EQ(g.panel_corners(2, e2), c.x_corner3);
    // the waterline corner of element (1, 1) stays in the plane
    EXPECT_EQ(g.panel_corners(8 + 3, 2 + 4), 0.0f);
    EXPECT_FLOAT_EQ(g.xct(3, e2), -0.01f);  // collocation points at the saved centroids
  }
  // every centroid in the plane band: the first step stands
  Model flat;
  test::build_model(flat, {{2, 1, 2, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), -0.0005}; }}}, 0,
                    false);
  FArray<float, 2> fsaved(12, flat.g->ntot);
  for (int k = 1; k <= flat.g->ntot; ++k)
    for (int c = 1; c <= 12; ++c) fsaved(c, k) = flat.g->panel_corners(c, k);
  float step = 0;
  ModeStepFault fault;
  ASSERT_EQ(mode_step(*flat.g, flat.g->ntot, 3, fsaved, step, fault), 0);
  EXPECT_EQ(step, 0.05f);
}

// A collocation point above the calm-water plane never comes below it: the search ends and
// names the element, and BASEFL stops the run with that message instead of hanging.
TEST(ModeStep, PointAboveThePlaneIsNamedNotSearchedForEver) {
  Model m;
  // element (2, 1) lies at z = 0.004, above the band of the calm-water plane
  const double zn[3] = {-0.3, 0.004, 0.004};
  test::build_model(m, {{2, 1, 2, [&](int a, int b) { return Vec3{double(a - 1), double(b - 1), zn[a - 1]}; }}}, 0,
                    false);
  pm::Grid& g = *m.g;
  FArray<float, 2> saved(12, g.ntot);
  for (int k = 1; k <= g.ntot; ++k)
    for (int c = 1; c <= 12; ++c) saved(c, k) = g.panel_corners(c, k);
  const float before = g.panel_corners(9, 3 + 4);
  float step = 0;
  ModeStepFault fault;
  EXPECT_EQ(mode_step(g, g.ntot, 3, saved, step, fault), 1);
  EXPECT_EQ(fault.element, 3 + 4);
  EXPECT_FLOAT_EQ(fault.x, 1.5f);
  EXPECT_FLOAT_EQ(fault.z, 0.004f);
  EXPECT_EQ(g.panel_corners(9, 3 + 4), before);  // nothing displaced

  // beside the hemisphere a hull plate at z = 0.05, above the calm-water plane
  Model lifted;
  auto patches = test::hemisphere(4, true);
  patches.push_back({2, 2, 2, [](int a, int b) { return Vec3{3.0 + 0.5 * (a - 1), 0.5 * (b - 1), 0.05}; }});
  test::build_model(lifted, patches, 1, true);
  basefl_state = {};
  RunUnits u;
  u.open("lifted");
  BaseflArgs a = test::run_args(lifted, u, 1);
  a.ifsbc = 3;
  EXPECT_THROW(BASEFL(a), ProgramStop);
  u.close();
  const std::string lis = test::read_text("lifted.lis");
  EXPECT_NE(lis.find("ERROR: Detected in mode_step"), std::string::npos) << lis;
  EXPECT_NE(lis.find("The collocation point of element"), std::string::npos) << lis;
  EXPECT_EQ(lis.find(" mode           3"), std::string::npos) << lis;
}

// With IFSBC = 3 .jou4 holds exactly the records of modes 3, 4 and 5, each 3 N values, each
// announced in the listing; the half model, extended by its mirror image, gives the records
// of the whole body.
struct ModeRun {
  std::vector<std::array<float, 3>> xct;  // collocation points of the model as read
  std::vector<bool> hull;                 // hull panels
  std::vector<float> rec[3][3];           // modes 3, 4, 5; dvx, dvy, dvz per unknown
  std::string lis;
};
struct Flux {
  int k, i, j;
  float f;
};
ModeRun mode_run(bool half, const char* tag, const std::vector<Flux>& fluxes = {}) {
  ModeRun r;
  Model m;
  test::build_model(m, test::hemisphere(6, half, 2), half ? 1 : 0, half);
  const pm::Grid& g = *m.g;
  const int N = g.ntot;
  for (int p = 1, off = 0; p <= g.npatch; off += g.NP(p), ++p)
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      r.xct.push_back({g.xct(1, k), g.xct(2, k), g.xct(3, k)});
      r.hull.push_back(g.KP(p) == 2 && g.indom(k) != 0);
    }
  basefl_state = {};
  RunUnits u;
  u.open(tag);
  BaseflArgs a = test::run_args(m, u, 1);
  a.ifsbc = 3;
  FArray<int, 1> K(200), I(200), J(200);
  FArray<float, 1> F(200);
  for (std::size_t e = 0; e < fluxes.size(); ++e) {
    K(e + 1) = fluxes[e].k;
    I(e + 1) = fluxes[e].i;
    J(e + 1) = fluxes[e].j;
    F(e + 1) = fluxes[e].f;
  }
  a.fluxes = {static_cast<int>(fluxes.size()), &K, &I, &J, &F};
  BASEFL(a);
  EXPECT_EQ(g.ntot, N);  // the counts of the model as read
  EXPECT_EQ(fio::REWIND(u.jou4), 0);
  std::string msg;
  for (int q = 0; q < 3; ++q)
    EXPECT_EQ(read_mode_record(u.jou4, N, r.rec[q][0], r.rec[q][1], r.rec[q][2], msg), 0) << msg;
  std::vector<float> x, y, z;
  EXPECT_EQ(read_mode_record(u.jou4, N, x, y, z, msg), fio::IOSTAT_END);
  u.close();
  r.lis = test::read_text(std::string(tag) + ".lis");
  return r;
}

// A prescribed flux on a bottom panel of the half applies to its mirror panel as well: the
// whole body gets it on both.
TEST(ModeRecords, HalfModelGivesTheRecordsOfTheWholeBody) {
  struct Case {
    const char* tag;
    std::vector<Flux> half, whole;
  };
  const Case cases[] = {{"modes", {}, {}},
                        {"modes_flux", {{1, 2, 1, 0.3f}}, {{1, 2, 1 + 3, 0.3f}, {1, 2, 3 - 1 + 1, 0.3f}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const ModeRun whole = mode_run(false, (std::string(c.tag) + "_whole").c_str(), c.whole);
    const ModeRun half = mode_run(true, (std::string(c.tag) + "_half").c_str(), c.half);
    for (const std::string& lis : {whole.lis, half.lis}) {
      const auto a3 = lis.find(" mode           3"), a4 = lis.find(" mode           4");
      const auto a5 = lis.find(" mode           5");
      EXPECT_NE(a3, std::string::npos) << lis;
      EXPECT_LT(a3, a4);
      EXPECT_LT(a4, a5);
      EXPECT_NE(a5, std::string::npos);
      EXPECT_EQ(lis.find(" mode           6"), std::string::npos);
    }
    for (int q = 0; q < 3; ++q) {
      double scale = 0;
      for (int c = 0; c < 3; ++c)
        for (std::size_t k = 0; k < whole.xct.size(); ++k)
          if (whole.hull[k]) scale = std::fmax(scale, std::fabs(whole.rec[q][c][k]));
      ASSERT_GT(scale, 0.0);
      int matched = 0;
      for (std::size_t k = 0; k < half.xct.size(); ++k) {
        if (!half.hull[k]) continue;
        std::size_t w = whole.xct.size();
        for (std::size_t j = 0; j < whole.xct.size(); ++j)
          if (whole.hull[j] && std::fabs(whole.xct[j][0] - half.xct[k][0]) < 1e-5f &&
              std::fabs(whole.xct[j][1] - half.xct[k][1]) < 1e-5f && std::fabs(whole.xct[j][2] - half.xct[k][2]) < 1e-5f)
            w = j;
        ASSERT_LT(w, whole.xct.size()) << k;
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(half.rec[q][c][k], whole.rec[q][c][w], 2e-3 * scale) << "mode " << q + 3 << " unknown " << k + 1;
        ++matched;
      }
      EXPECT_EQ(matched, 6 * 3 + 2 * 3 * 3 + 6 * 3);  // hull panels of the half
    }
  }
}

}  // namespace
}  // namespace kelvo::setup
