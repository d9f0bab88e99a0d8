// BASEFL with panel velocities: the double-body flow of the unit hemisphere against the flow of
// the sphere, the journal records, the flux weights, the free-surface gradients, the
// prescribed fluxes, the solve and the method check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/basefl.hpp"
#include "setup/tests/basefl_fixture.hpp"

namespace kelvo::setup {
namespace {

using test::Model;
using test::PatchSpec;
using test::RunUnits;
using test::Vec3;
namespace pm = panel_model;

// Largest velocity error at the body panels and at the free-surface points, relative to the
// largest exact speed there (1.5 on the sphere).
struct FlowErrors {
  double body = 0, fs = 0, phi = 0, speed = 0;
};
FlowErrors errors_against_sphere(const pm::Grid& g, int N, const Jou3Record& r) {
  FlowErrors e;
  for (int k = 1; k <= N; ++k) {
    if (g.indom(k) == 0) continue;
    const double p[3] = {g.xct(1, k), g.xct(2, k), g.xct(3, k)};
    double phi, v[3];
    test::dipole_flow(p, phi, v);
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const double dv = std::hypot(r.vx[i] - v[0], r.vy[i] - v[1], r.vz[i] - v[2]) / 1.5;
    const bool body = std::fabs(p[2]) > 1e-6 || std::hypot(p[0], p[1]) < 1.01;
    (body ? e.body : e.fs) = std::fmax(body ? e.body : e.fs, dv);
    e.phi = std::fmax(e.phi, std::fabs(r.phi[i] - phi) / 0.5);
    if (body) {
      // speed of the stream past the fixed sphere, 1.5 sin(theta) from the x axis
      const double rr = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      const double sin_t = std::hypot(p[1], p[2]) / rr;
      const double speed = std::hypot(r.vx[i] - 1.0, r.vy[i], r.vz[i]);
      e.speed = std::fmax(e.speed, std::fabs(speed - 1.5 * sin_t) / 1.5);
    }
  }
  return e;
}

Jou3Record read_back_jou3(int unit, int N) {
  Jou3Record r;
  std::string msg;
  EXPECT_EQ(fio::REWIND(unit), 0);
  EXPECT_EQ(read_jou3_record(unit, N, r, msg), 0) << msg;
  return r;
}

// The hemisphere's double body is the sphere: the same flow from the whole body and from the
// half model with its y-mirror images, on the hull and on the free surface beside it.
TEST(BaseFlowSphere, PanelVelocitiesGiveTheFlowOfTheSphere) {
  struct Case {
    bool half;
    const char* tag;
  };
  for (const Case c : {Case{false, "whole"}, Case{true, "half"}}) {
    SCOPED_TRACE(c.tag);
    basefl_state = {};
    Model m;
    test::build_model(m, test::hemisphere(8, c.half, 4), c.half ? 1 : 0, false);
    RunUnits u;
    u.open(std::string("sphere_") + c.tag);
    BaseflArgs a = test::run_args(m, u, 1);
    BASEFL(a);
    const Jou3Record r = read_back_jou3(u.jou3, a.N);
    u.close();
    const FlowErrors e = errors_against_sphere(*m.g, a.N, r);
    // flat constant-source panels, 8 elements over a half great circle: 2 per cent in the
    // velocity on the hull (0.3 per cent in the speed of the stream), 4 in the potential,
    // less than 1 per cent on the free surface away from it
    EXPECT_LT(e.body, 0.03);
    EXPECT_LT(e.speed, 0.01);
    EXPECT_LT(e.fs, 0.012);
    EXPECT_LT(e.phi, 0.05);
    // border coefficients carry no flow, and only hull interior nodes a flux weight
    for (int k = 1; k <= a.N; ++k) {
      const std::size_t i = static_cast<std::size_t>(k - 1);
      if (m.g->indom(k) == 0) {
        EXPECT_EQ(r.phi[i], 0.0f) << k;
        EXPECT_EQ(r.vx[i], 0.0f) << k;
      }
    }
  }
}

// The off-body points get the same flow through .jou3off, and no .jou4 record is written
// without IFSBC = 3.
TEST(BaseFlowSphere, OffBodyPointsAndNoModeRecords) {
  basefl_state = {};
  Model m;
  test::build_model(m, test::hemisphere(8, true), 1, false);
  RunUnits u;
  u.open("offbody");
  BaseflArgs a = test::run_args(m, u, 1);
  FArray<float, 2> pts(3, 3);
  const float xyz[3][3] = {{2.0f, 0.0f, -0.5f}, {0.0f, -1.5f, -0.3f}, {-1.5f, 0.5f, 0.0f}};
  for (int i = 1; i <= 3; ++i)
    for (int d = 1; d <= 3; ++d) pts(d, i) = xyz[i - 1][d - 1];
  a.noff = 3;
  a.xyzoff = &pts;
  BASEFL(a);
  std::vector<float> phi, vx, vy, vz;
  std::string msg;
  ASSERT_EQ(fio::REWIND(u.jou3off), 0);
  ASSERT_EQ(read_jou3off_record(u.jou3off, 3, phi, vx, vy, vz, msg), 0) << msg;
  for (int i = 0; i < 3; ++i) {
    const double p[3] = {xyz[i][0], xyz[i][1], xyz[i][2]};
    double ephi, ev[3];
    test::dipole_flow(p, ephi, ev);
    EXPECT_NEAR(phi[i], ephi, 0.01) << i;
    EXPECT_NEAR(vx[i], ev[0], 0.01) << i;
    EXPECT_NEAR(vy[i], ev[1], 0.01) << i;
    EXPECT_NEAR(vz[i], ev[2], 0.01) << i;
  }
  EXPECT_EQ(fio::INQUIRE_UNIT(u.jou4).size, 0);
  u.close();
  EXPECT_EQ(basefl_state.phi_off.size(), 0u);  // freed once written
}

// .jou3 holds per unknown phi, vx, vy, vz, dvxdx, dvydy, wflux in one record; a record of the
// wrong length is refused.
TEST(BaseFlowJournal, Jou3RecordLayoutAndLengthCheck) {
  const int N = 3, unit = 71;
  FArray<float, 1> c[7];
  for (int q = 0; q < 7; ++q) {
    c[q].resize(Bounds(N));
    for (int l = 1; l <= N; ++l) c[q](l) = static_cast<float>(10 * l + q) + 0.25f;
  }
  c[0](2) = -0.0f;
  c[6](3) = 3.4028235e38f;
  test::open_unit(unit, "layout.jou3");
  ASSERT_EQ(write_jou3_record(unit, N, c[0], c[1], c[2], c[3], c[4], c[5], c[6]), 0);
  ASSERT_EQ(fio::REWIND(unit), 0);
  {
    std::vector<float> raw(7 * N);
    fio::UReader r(unit);
    r >> raw;
    EXPECT_EQ(r.remaining(), 0);
    ASSERT_EQ(r.finish(), 0);
    for (int l = 1; l <= N; ++l)
      for (int q = 0; q < 7; ++q)
        EXPECT_EQ(std::signbit(raw[7 * (l - 1) + q]) , std::signbit(c[q](l)));
    for (int l = 1; l <= N; ++l)
      for (int q = 0; q < 7; ++q) EXPECT_EQ(raw[7 * (l - 1) + q], c[q](l)) << l << " " << q;
  }
  // the reader of a model with another unknown count refuses the record
  for (int n : {N - 1, N + 1}) {
    ASSERT_EQ(fio::REWIND(unit), 0);
    Jou3Record r;
    std::string msg;
    EXPECT_EQ(read_jou3_record(unit, n, r, msg), -3) << n;
    EXPECT_NE(msg.find(".jou3"), std::string::npos) << msg;
  }
  (void)fio::CLOSE(unit);
}

// Flux weights: 1 everywhere with IFLUX_DB = 1; otherwise 1 at the hull interior nodes, or the
// ramp over the first half of the x-extent of the patch's interior corner nodes.
TEST(BaseFlowFlux, WeightsByOptionAndRamp) {
  basefl_state = {};
  Model m;
  // hull plate x = 0..4 (centroids 0.5 .. 3.5), then a free-surface sheet
  std::vector<PatchSpec> p = {
      {4, 2, 2, [](int a, int b) { return Vec3{double(a - 1), 0.5 * (b - 1), -1.0 - 0.1 * (a - 1)}; }},
      {2, 2, 3, [](int a, int b) { return Vec3{5.0 + (a - 1), double(b - 1), 0.0}; }}};
  test::build_model(m, p, 0, false);
  const pm::Grid& g = *m.g;
  const int N = g.ntot;
  FArray<float, 1> w(N);
  auto hull_interior = [&](int k) { return k <= g.NP(1) && g.indom(k) != 0; };
  bfflux(g, g.npatch, N, w, 0, 1);
  for (int k = 1; k <= N; ++k) EXPECT_EQ(w(k), 1.0f) << k;
  bfflux(g, g.npatch, N, w, 0, 0);
  for (int k = 1; k <= N; ++k) EXPECT_EQ(w(k), hull_interior(k) ? 1.0f : 0.0f) << k;
  bfflux(g, g.npatch, N, w, 1, 0);
  const float h = 1.5f;  // (3.5 - 0.5) / 2
  for (int k = 1; k <= N; ++k) {
    if (!hull_interior(k)) {
      EXPECT_EQ(w(k), 0.0f) << k;
      continue;
    }
    const float dx = g.xct(1, k) - 0.5f;
    const float expect = dx >= h ? 1.0f : 1.0f - std::exp(-4.6052f * (dx / h) * (dx / h));
    EXPECT_FLOAT_EQ(w(k), expect) << k;
  }
  EXPECT_EQ(w(2 + 6), 0.0f);            // x = xmin
  EXPECT_NEAR(w(3 + 6), 0.87084f, 1e-5);  // x = xmin + 1: 1 - exp(-4.6052 / 2.25)
  EXPECT_EQ(w(4 + 6), 1.0f);            // x = xmin + 2 >= xmin + h
}

// Free-surface gradients from the sheet differences and the grid metric: exact for a linear
// field on a uniform sheared sheet (one-sided differences at its first and last interior
// nodes included), 0 on hull sheets and on border nodes.
TEST(BaseFlowGradients, LinearFieldOnAShearedSheet) {
  basefl_state = {};
  Model m;
  std::vector<PatchSpec> p = {
      {2, 2, 2, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), -1.0}; }},
      {5, 4, 3, [](int a, int b) { return Vec3{2.0 + 0.7 * (a - 1) + 0.3 * (b - 1), 0.5 * (b - 1), 0.0}; }}};
  test::build_model(m, p, 0, false);
  const pm::Grid& g = *m.g;
  const int N = g.ntot;
  FArray<float, 1> vx(N), vy(N), gx(N), gy(N);
  for (int k = 1; k <= N; ++k) {
    if (g.indom(k) == 0) continue;  // as the base flow leaves them
    vx(k) = 2.0f * g.xct(1, k) + 3.0f * g.xct(2, k);
    vy(k) = -g.xct(1, k) + 5.0f * g.xct(2, k);
  }
  bfgrad(g, g.npatch, N, vx, vy, gx, gy);
  int checked = 0;
  for (int k = 1; k <= N; ++k) {
    if (k > g.NP(1) && g.indom(k) != 0) {
      EXPECT_NEAR(gx(k), 2.0f, 1e-4f) << k;
      EXPECT_NEAR(gy(k), 5.0f, 1e-4f) << k;
      ++checked;
    } else {
      EXPECT_EQ(gx(k), 0.0f) << k;
      EXPECT_EQ(gy(k), 0.0f) << k;
    }
  }
  EXPECT_EQ(checked, 20);
}

// Each prescribed flux goes to the panel of its own patch, counted from the body panels of
// the hull patches before it; entries naming no hull panel add nothing and are reported; an
// extended model gives the mirror panel the same flux.
TEST(BaseFlowFlux, PrescribedFluxesMapToTheirOwnPatch) {
  basefl_state = {};
  Model m;
  auto plate = [](double x0, double z) {
    return [=](int a, int b) { return Vec3{x0 + (a - 1), double(b - 1), z}; };
  };
  // patch 1 free surface (2 x 2), patch 2 hull (2 x 2 panels), patch 3 hull (3 x 2 panels);
  // patches 4..6 repeat them as the mirror half of an extended model
  std::vector<PatchSpec> p = {{2, 2, 3, plate(0, 0)}, {2, 2, 2, plate(5, -1)}, {3, 2, 2, plate(9, -1)}};
  for (int q = 0; q < 3; ++q) p.push_back(p[q]);
  test::build_model(m, p, 0, false);
  const pm::Grid& g = *m.g;
  std::vector<int> body = body_panel_list(g, 6);
  ASSERT_EQ(body.size(), 20u);  // 4 + 6 in each half
  struct Entry {
    int k, i, j;
    float f;
    int row, mirror_row;  // 0: no panel
  };
  const Entry entries[] = {
      {3, 2, 1, 1.0f, 4 + 2, 10 + 4 + 2},     // second hull patch: after the 4 panels of patch 2
      {2, 1, 2, 10.0f, 2 + 1, 10 + 2 + 1},    // first hull patch, second row
      {3, 3, 2, 100.0f, 4 + 3 + 3, 20},       // last panel of the half
      {1, 1, 1, 1000.0f, 0, 0},               // a free-surface patch has no body panel
      {3, 4, 1, 1e4f, 0, 0},                  // beyond the row of 3 panels
      {7, 1, 1, 1e5f, 0, 0},                  // no such patch in the model as read
  };
  const int n = static_cast<int>(std::size(entries));
  FArray<int, 1> K(200), I(200), J(200);
  FArray<float, 1> F(200);
  for (int e = 1; e <= n; ++e) {
    K(e) = entries[e - 1].k;
    I(e) = entries[e - 1].i;
    J(e) = entries[e - 1].j;
    F(e) = entries[e - 1].f;
  }
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended" : "half");
    test::RunUnits u;
    test::open_unit(u.lis, extended ? "flux_ext.lis" : "flux.lis", "FORMATTED");
    BasisFlowModel bm;
    bm.lis = u.lis;
    bm.grid = &g;
    bm.M = g.ntot;
    bm.npatch = extended ? 6 : 3;
    bm.mirror_npatch = extended ? 3 : 0;
    std::vector<int> list = extended ? body : body_panel_list(g, 3);
    bm.body = &list;
    bm.fluxes = {n, &K, &I, &J, &F};
    std::vector<float> sigma(list.size(), 0.0f), expect(list.size(), 0.0f);
    for (const Entry& e : entries) {
      if (e.row) expect[e.row - 1] += e.f;
      if (extended && e.mirror_row) expect[e.mirror_row - 1] += e.f;
    }
    add_panel_fluxes(bm, sigma.data());
    EXPECT_EQ(sigma, expect);
    (void)fio::CLOSE(u.lis);
    const std::string lis = test::read_text(extended ? "flux_ext.lis" : "flux.lis");
    int warnings = 0;
    for (std::size_t at = lis.find("WARNING"); at != std::string::npos; at = lis.find("WARNING", at + 1)) ++warnings;
    EXPECT_EQ(warnings, 3) << lis;
  }
}

// The dense solve: the solution of a small system, and the stop of a singular one.
TEST(BaseFlowSolve, SolvesAndStopsOnASingularSystem) {
  const int lis = 72;
  test::open_unit(lis, "sleqbf.lis", "FORMATTED");
  float a[9] = {4, 1, 0, 2, 5, 1, 0, 3, 6};  // column by column
  const float x[3] = {1, -2, 3};
  float b[3];
  for (int r = 0; r < 3; ++r) b[r] = a[r] * x[0] + a[r + 3] * x[1] + a[r + 6] * x[2];
  sleqbf(lis, 3, a, b);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(b[r], x[r], 1e-5f);
  float s[4] = {1, 2, 2, 4};
  float sb[2] = {1, 1};
  EXPECT_THROW(sleqbf(lis, 2, s, sb), ProgramStop);
  (void)fio::CLOSE(lis);
  EXPECT_NE(test::read_text("sleqbf.lis").find("ERROR: Error decomposing matrix in sleqbf"), std::string::npos);
}

// INFNMR names the method: 0 and 1 pass the input check, any other value is refused, and
// BASEFL refuses it before anything is written.
TEST(BaseFlowMethod, OnlyZeroAndOneAreMethods) {
  struct Case {
    int infnmr, status;
  };
  test::open_unit(73, "infnmr.lis", "FORMATTED");
  for (const Case c : {Case{-1, 1}, Case{0, 0}, Case{1, 0}, Case{2, 1}})
    EXPECT_EQ(check_infnmr(73, c.infnmr), c.status) << c.infnmr;
  (void)fio::CLOSE(73);
  const std::string lis = test::read_text("infnmr.lis");
  EXPECT_NE(lis.find("ERROR: Invalid option for INFNMR, INFNMR =           -1"), std::string::npos) << lis;
  EXPECT_NE(lis.find("ERROR: Invalid option for INFNMR, INFNMR =            2"), std::string::npos) << lis;

  basefl_state = {};
  Model m;
  test::build_model(m, test::hemisphere(4, true), 1, false);
  RunUnits u;
  u.open("method2");
  BaseflArgs a = test::run_args(m, u, 2);
  EXPECT_THROW(BASEFL(a), ProgramStop);
  EXPECT_EQ(fio::INQUIRE_UNIT(u.jou3).size, 0);
  u.close();
}

// A steady record that cannot be written stops the run with the routine and the unit named.
TEST(BaseFlowJournal, FailedWriteStopsTheRun) {
  basefl_state = {};
  Model m;
  test::build_model(m, test::hemisphere(4, true), 1, false);
  RunUnits u;
  u.open("readonly");
  (void)fio::CLOSE(u.jou3);
  fio::OpenSpec spec;
  spec.file = (test::work_dir() / "readonly.jou3").string();
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(u.jou3, spec), 0);
  BaseflArgs a = test::run_args(m, u, 1);
  EXPECT_THROW(BASEFL(a), ProgramStop);
  u.close();
  const std::string lis = test::read_text("readonly.lis");
  EXPECT_NE(lis.find(" BASEFL\n ERROR: Not able to write data to unit:           62"), std::string::npos) << lis;
}

// gfortran reads both base-flow journals as the solver's runtime does: the steady record with
// its seven quantities per unknown and the three mode records, nothing after them.
TEST(BaseFlowJournal, GfortranReadsTheSteadyAndModeRecords) {
  basefl_state = {};
  Model m;
  test::build_model(m, test::hemisphere(4, true, 2), 1, true);
  const int N = m.g->ntot;
  RunUnits u;
  u.open("fortran");
  BaseflArgs a = test::run_args(m, u, 1);
  a.ifsbc = 3;
  BASEFL(a);
  // the expected report, from the records as this runtime reads them
  std::vector<std::string> expect;
  auto bits = [](const std::vector<float>& v) {
    long long s = 0;
    for (float x : v) {
      std::int32_t i;
      std::memcpy(&i, &x, 4);
      s += i;
    }
    return std::to_string(s);
  };
  Jou3Record r;
  std::string msg;
  ASSERT_EQ(fio::REWIND(u.jou3), 0);
  ASSERT_EQ(read_jou3_record(u.jou3, N, r, msg), 0) << msg;
  int q = 0;
  for (const auto* c : {&r.phi, &r.vx, &r.vy, &r.vz, &r.dvxdx, &r.dvydy, &r.wflux})
    expect.push_back("jou3 " + std::to_string(++q) + " " + bits(*c));
  expect.push_back("jou3 end -1");
  ASSERT_EQ(fio::REWIND(u.jou4), 0);
  for (int mode = 1; mode <= 3; ++mode) {
    std::vector<float> d[3];
    ASSERT_EQ(read_mode_record(u.jou4, N, d[0], d[1], d[2], msg), 0) << msg;
    for (int c = 0; c < 3; ++c)
      expect.push_back("jou4 " + std::to_string(mode) + " " + std::to_string(c + 1) + " " + bits(d[c]));
  }
  expect.push_back("jou4 end -1");
  u.close();
  const std::string prefix = (test::work_dir() / "fortran").string();
  const std::string out = (test::work_dir() / "fortran.out").string();
  const std::string command =
      std::string(BASEFL_JOURNAL_READER_F) + " " + prefix + " " + std::to_string(N) + " 3 > " + out + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << test::read_text("fortran.out");
  std::vector<std::string> got;
  std::istringstream in(test::read_text("fortran.out"));
  for (std::string line; std::getline(in, line);) got.push_back(line);
  EXPECT_EQ(got, expect);
}

}  // namespace
}  // namespace kelvo::setup
