// The pressure step of a pass: a box at rest, the trace and force lines of output steps, the
// forced-oscillation line, the refusal of slamming outside a body-exact run and the dump file of
// the dump alone (the slamming step itself runs in the whole slamming runs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/pressure/pressures.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"
#include "solver/pressure/tests/pressures_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Drives PRESSURES over the panels of a small box and checks forces, pressure terms, log lines and
// dump bytes. Pass owns the arrays and the sampled wave; its parts() bundles them into one
// argument struct per sub-step, and args() ties those structs to the top-level arguments. Each
// case builds a fresh Pass, adjusts the wave or pass flag, opens the units PRESSURES writes to,
// runs it, closes the units and only then reads the files back. The first test covers cases with
// slamming off, the second the slamming options.
constexpr int kNmot = 6;

// Every array of one pass over the wetted panels of a box, no motion, no flow.
struct Pass {
  std::vector<Panel> panels;
  // Must stay declared after panels: members initialise in declaration order, and n is taken from
  // panels.size().
  int n;
  FArray<int, 1> point, colloc, dryflag, near, node_lists_1;
  FArray<float, 1> area, bf_vx, bf_vy, bf_vz, fvx, fvy, now_d, now_v, pgrw, phyd, pfk, pslam, ptot, dtot, pstat, depth;
  FArray<float, 2> xct, centroid, normal, pot1, pot2, sdis, svel, sacc, aslam, vtot, phs, pha, pvec, rla, body, slam,
      dry, dry_row, geometry, nodes;
  FArray<int, 2> node_lists;
  FArray<float, 3> v1, v2, shape, pterm;
  FArray<bool, 1> is_sym;
  FArray<float, 1> comp[5] = {FArray<float, 1>(1), FArray<float, 1>(1), FArray<float, 1>(1), FArray<float, 1>(1),
                              FArray<float, 1>(1)};
  PressureForces f;
  // the wave object's sampling at the panels: calm water unless a case raises it
  waves::IWave wave;
  const waves::lin_components comps{};
  // Declared after the wave, comps and point arrays it is built from. The constructor body sizes
  // and fills these later, and a test may still change wave.vel just before the call.
  IncidentWaveAtPanels wave_at{wave, comps, 0.0f, false, centroid, xct, point};

  Pass() : panels(box(1.5, 0.5, 0.2, 0.1, 0.0, 2)), n(static_cast<int>(panels.size())) {
    for (auto* a : {&point, &colloc, &dryflag, &near}) a->resize(n);
    for (auto* a : {&area, &bf_vx, &bf_vy, &bf_vz, &fvx, &fvy, &pgrw, &phyd, &pfk, &pslam, &ptot, &dtot, &pstat, &depth})
      a->resize(n);
    for (auto* a : {&now_d, &now_v}) a->resize(kNmot);
    for (auto* a : {&xct, &centroid, &normal, &vtot, &nodes}) a->resize(3, n);
    for (auto* a : {&pot1, &pot2, &aslam, &pvec}) a->resize(kNmot, n);
    // First index is the time level, 1 to 5, second the motion mode.
    for (auto* a : {&sdis, &svel, &sacc}) a->resize({1, 5}, kNmot);
    for (auto* a : {&phs, &pha}) a->resize(3, n);
    for (auto* a : {&rla, &body, &slam, &dry}) a->resize(kNmot, kNmot);
    dry_row.resize(kNmot, 1);
    geometry.resize(15, n);
    node_lists.resize(4, n);
    for (auto* a : {&v1, &v2, &shape}) a->resize(3, kNmot, n);
    pterm.resize(5, n, 15);
    is_sym.resize(kNmot);
    f.resize(kNmot);
    for (int i = 1; i <= n; ++i) {
      // The panel vector counts from 0, the solver arrays from 1.
      const Panel& q = panels[i - 1];
      // Point, collocation and nearest-point maps are all the identity, so panel i uses entry i in
      // each table.
      point(i) = i;
      colloc(i) = i;
      near(i) = i;
      // The geometry is computed in double and stored as float, which is why the force checks need
      // a tolerance.
      area(i) = static_cast<float>(q.area);
      double g[6];
      rigid_normal(q, g);
      for (int d = 1; d <= 3; ++d) {
        xct(d, i) = centroid(d, i) = static_cast<float>(q.c[d - 1]);
        normal(d, i) = static_cast<float>(q.n[d - 1]);
      }
      // The six components of the generalised normal turn a panel pressure into a force for modes
      // 1 to 3 and a moment for modes 4 to 6.
      for (int m = 1; m <= kNmot; ++m) pvec(m, i) = static_cast<float>(g[m - 1]);
    }
    // Modes 1, 3 and 5 (surge, heave, pitch) are symmetric about the centreplane, modes 2, 4 and 6
    // are not.
    for (int m = 1; m <= kNmot; ++m) is_sym(m) = m % 2 == 1;
    // Non-zero on purpose: the tests later expect 0, which then shows that the pass itself did the
    // clearing.
    pslam.fill(4.0f);  // left over from an earlier pass
    aslam.fill(4.0f);
    wave.model = 3;
    wave.eta.resize(n);
    wave.vel.resize(3, n);
    wave.dphidt.resize(n);
  }

  // Holds the argument structs of the sub-steps. args() stores their addresses, so a Parts object
  // must outlive the PRESSURES call that uses it.
  struct Parts {
    PressureTermsArgs terms;
    AccelerationMatrixArgs accel;
    ForceIntegrationArgs forces;
    OscillationForceArgs osc;
    WetTestArgs wet;
    IncidentRecordArgs incident;
    SlamDumpArgs dump;
  };

  // ilin and pass_flag go into several structs at once, so the sub-steps agree on them. The
  // slamming file name is set to "0" (off) here and replaced by args().
  Parts parts(int ilin, int pass_flag) {
    return Parts{
        PressureTermsArgs{kNmot, pass_flag, n, n, 0, 0, 0, ilin, 0, 0, false, false, "0", point, colloc, xct,
                          centroid, normal, is_sym, bf_vx, bf_vy, bf_vz, fvx, fvy, v1, v2, pot1, pot2, shape, nullptr, now_d,
                          now_v, sdis, sacc, pgrw, DryPanelArrays{}, pterm, phyd, pfk, pslam, aslam, dryflag, ptot,
                          vtot, dtot, pstat, phs, pha, 0.0f, 1, 1, SelectedPoints{}},
        AccelerationMatrixArgs{kNmot, n, n, 0, 0, point, colloc, is_sym, area, pvec, pot1, rla, aslam, ptot, false,
                               dry_row, body, slam, dry, "0", 0},
        ForceIntegrationArgs{kNmot, n, n, 0, 0, ilin, 0, pass_flag + 3, false, point, area, pvec, ptot, vtot, phyd,
                             pfk, pterm, rla, sacc},
        OscillationForceArgs{kNmot, ilin, n, 0, n, 0, 0, ptot, area, pvec, centroid, point, pterm, f.f_osc},
        WetTestArgs{n, 0, 0, pass_flag + 1, centroid, centroid, near, phs, pha, wave_at, dryflag, depth},
        IncidentRecordArgs{1, n, false, 0.0f, wave_at, pterm},
        SlamDumpArgs{pass_flag, pass_flag + 2, n, 0, n, n, n, kNmot, nodes, point, colloc, node_lists, xct, geometry,
                     pvec, 0.0f, 0, 1, {&comp[0], &comp[1], &comp[2], &comp[3], &comp[4]}, sdis, svel, sacc, "",
                     "", "", 0.1f, 1, 1, {}, 9.81f, 1025.0f}};
  }

  // The 5 after step matches the output interval the cases rely on: steps 5, 10 and 15 write
  // lines, step 11 does not.
  PressuresArgs args(Parts& p, int ilin, int mode, int step, const char* slam) {
    PressuresArgs a{2, ilin, mode, kNmot, n, step, 5, 0.5f, 0.1f, 9.81f, 1025.0f, 0.0f, slam, false, false, pslam,
                    aslam};
    a.wet = &p.wet;
    a.incident = &p.incident;
    a.terms = &p.terms;
    a.accel = &p.accel;
    a.forces = &p.forces;
    a.osc = &p.osc;
    a.f = &f;
    a.dump = &p.dump;
    // Has to match the unit on which the second test opens the dump file.
    a.dump_unit = 77;
    // The name is repeated in the sub-step structs, since parts() left "0" there and they must
    // agree with the top-level choice.
    p.terms.FILE_SLAM = slam;
    p.accel.FILE_SLAM = slam;
    return a;
  }
};

class PressuresPass : public InScratchDir {};

TEST_F(PressuresPass, BoxAtRestCarriesItsBuoyancyAndOutputStepsWriteTheirLines) {
  struct Case {
    int ilin, mode, step;
    bool output;
  };
  // The cases vary one thing at a time from the first: a step without output, ilin 3, and a forced
  // oscillation (mode 2).
  const Case cases[] = {{0, 0, 10, true}, {0, 0, 11, false}, {3, 0, 5, true}, {0, 2, 15, true}};
  int k = 0;
  for (const auto& c : cases) {
    Pass p;
    auto parts = p.parts(c.ilin, 2);
    auto a = p.args(parts, c.ilin, c.mode, c.step, "0");
    // a current along x at every sampled point: no pressure at rest without base flow, but the
    // incident records show it (none in a forced oscillation in calm water)
    for (int q = 1; q <= p.n; ++q) p.wave.vel(1, q) = 0.3f;
    const std::string log = "debug" + std::to_string(++k) + ".log";
    ASSERT_EQ(open_text(123, log), 0);
    PRESSURES(a);
    // Closed before lines_of reads the log, so that all of its text is in the file.
    EXPECT_EQ(fio::CLOSE(123), 0);
    const double V = 1.5 * 0.5 * 0.2;
    // V = 0.15 is the displaced volume, giving a heave force of 0.15. The box is centred at x =
    // 0.1, so the pitch moment is -0.1 * 0.15 = -0.015; the other modes cancel by symmetry.
    const double want[6] = {0, 0, V, 0, -0.1 * V, 0};
    for (int m = 1; m <= kNmot; ++m) {
      EXPECT_NEAR(p.f.f_hs(m), want[m - 1], 2e-6) << k << " mode " << m;
      // With no flow or motion the total equals the hydrostatic part, and the other contributions
      // must be exactly 0.
      EXPECT_NEAR(p.f.f_press(m), want[m - 1], 2e-6) << k << " mode " << m;
      for (const auto* v : {&p.f.f_fk, &p.f.f_loc1, &p.f.f_loc2, &p.f.f_loc3, &p.f.f_mem, &p.f.f_base, &p.f.f_osc})
        EXPECT_EQ((*v)(m), 0.0f) << k << " mode " << m;
    }
    for (int i = 1; i <= p.n; ++i)
      for (int j = 1; j <= 7; ++j) EXPECT_EQ(p.pterm(5, i, j), 0.0f) << k;
    // slamming off: the pressures left by an earlier pass are cleared
    for (float x : p.pslam) EXPECT_EQ(x, 0.0f);
    for (float x : p.aslam) EXPECT_EQ(x, 0.0f);
    // Term 6 holds the sampled x velocity in its first component: 0.3 from the current, but 0 in a
    // forced oscillation.
    for (int i = 1; i <= p.n; ++i) EXPECT_EQ(p.pterm(1, i, 6), c.mode >= 1 ? 0.0f : 0.3f) << k << " panel " << i;
    if (c.ilin != 0) {
      for (int i = 1; i <= p.n; ++i) EXPECT_EQ(p.dryflag(i), 0) << "every panel lies below the calm surface";
    }
    const auto lines = lines_of(log);
    if (!c.output) {
      EXPECT_TRUE(lines.empty()) << k;
      continue;
    }
    // An ASSERT, because the indexing below needs these lines to exist. A forced oscillation
    // writes one line more.
    ASSERT_EQ(lines.size(), c.mode >= 1 ? 11u : 10u) << k;
    EXPECT_NE(lines[0].find("Set slamming pressures to zero..."), std::string::npos);
    // Comparing eight characters includes the blank padding, so "FM_OSC" cannot pass for "FM".
    EXPECT_EQ(lines[1].substr(0, 8), c.mode >= 1 ? "FM_OSC  " : "FM      ");
    EXPECT_EQ(lines.back().substr(0, 8), "fgrw    ");
  }
}

TEST_F(PressuresPass, SlammingOptionsAndTheDumpFile) {
  struct Case {
    const char* slam;
    int ilin, pass_flag;
    int status;        // -1: the pass completes
    bool dump;         // the dump file gets records
  };
  // Slamming needs ilin 3: the first two cases are refused with ilin 0 and 1, the last two run on
  // a first and a later pass.
  const Case cases[] = {
      {"slam", 0, 2, 0, false},
      {"DumpNoCalc", 1, 2, 0, false},
      {"DumpNoCalc", 3, 1, -1, true},
      {"DumpNoCalc", 3, 2, -1, true},
  };
  int k = 0;
  for (const auto& c : cases) {
    Pass p;
    auto parts = p.parts(c.ilin, c.pass_flag);
    auto a = p.args(parts, c.ilin, 0, 10, c.slam);
    // args() has no pass-flag parameter, so the flag given to parts() is repeated here to keep
    // both in step.
    a.pass_flag = c.pass_flag;
    const std::string dump = "torv2slam" + std::to_string(++k), log = "debug" + std::to_string(k) + ".log";
    const int status = run_with_listing("listing" + std::to_string(k), [&] {
      ASSERT_EQ(open_text(123, log), 0);
      fio::OpenSpec s;
      s.file = dump;
      // REPLACE starts from an empty file, so any byte found later was written by this pass.
      s.status = "REPLACE";
      s.form = "UNFORMATTED";
      ASSERT_EQ(fio::OPEN(77, s), 0);
      // A refused pass does not return here, hence the units are closed outside the lambda.
      PRESSURES(a);
    });
    (void)fio::CLOSE(123);
    (void)fio::CLOSE(77);
    EXPECT_EQ(status, c.status) << c.slam;
    const std::string bytes = slurp(dump), text = slurp(log);
    if (c.status == 0) {
      EXPECT_NE(text.find("ERROR: Error detected in PRESSURES."), std::string::npos) << text;
      EXPECT_NE(text.find("ilin should be 3 if you want slamming."), std::string::npos) << text;
      EXPECT_NE(text.find("ilin =            " + std::to_string(c.ilin)), std::string::npos) << text;
      EXPECT_TRUE(bytes.empty()) << "no dump before the refusal";
      continue;
    }
    EXPECT_EQ(!bytes.empty(), c.dump) << c.slam;
    if (c.dump) {
      // the header of five counts only on the first pass
      std::int32_t first = 0;
      // An unformatted record starts with its length in bytes as a 4-byte integer, so this reads
      // the size of the first record.
      std::memcpy(&first, bytes.data(), 4);
      // Five 4-byte counts make 20 on the first pass. Otherwise the first record holds 4 bytes
      // plus three 4-byte values per panel, 4 + 12 n.
      EXPECT_EQ(first, c.pass_flag == 1 ? 20 : 4 + 12 * p.n) << c.slam;
    }
    EXPECT_EQ(text.find("Enter GET_SLAMMING..."), std::string::npos) << "the dump alone calculates nothing";
    // The dump alone also clears the old 4.0 values, although a slamming file name is set.
    for (float x : p.pslam) EXPECT_EQ(x, 0.0f);
    for (float x : p.aslam) EXPECT_EQ(x, 0.0f);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
