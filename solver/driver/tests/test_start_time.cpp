// The parts of the start-time evaluation of a new run that need no panel model: the start step,
// the load imbalance of the start level and the start of the flow histories from a stored
// constant-memory flow. The evaluation as a whole runs in the whole-run tests (the output of
// time 0 in their series).
#include <cmath>

#include "solver/driver/start_time.hpp"
#include "solver/driver/tests/sequence_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// istep0 from TPRESCRIBE_START / TSTEP, rounded half away from zero, minus one; 0 without a
// prescribed-motion file.
TEST(StartStep, FromThePrescribedMotionWindow) {
  const struct {
    const char* file;  // which file item is given ("" none)
    float start, tstep;
    int istep0;
  } cases[] = {{"", 5.0f, 0.5f, 0},       {"FILEPMOT", 0.0f, 0.5f, 0},  {"FILEPMOT", 0.2f, 0.5f, 0},
               {"FILEPMOT", 0.25f, 0.5f, 0}, {"FILEPMOT", 0.75f, 0.5f, 1}, {"FILEPMOT", 1.25f, 0.5f, 2},
               {"FILEPMOT_TAVI", 10.0f, 0.1f, 99}, {"FILEPMOT_VANTOR", 0.7f, 0.5f, 0}};
  for (const auto& c : cases) {
    auto in = std::make_unique<input::KelvoInp>();
    for (std::string* name : {&in->FILEPMOT, &in->FILEPMOT_TAVI, &in->FILEPMOT_VANTOR}) name->assign(1, '0');
    const std::string f = c.file;
    const std::pair<std::string*, std::string_view> given[] = {
        {&in->FILEPMOT, "m.mot"}, {&in->FILEPMOT_TAVI, "m.tavi"}, {&in->FILEPMOT_VANTOR, "m"}};
    const char* items[] = {"FILEPMOT", "FILEPMOT_TAVI", "FILEPMOT_VANTOR"};
    for (int k = 0; k < 3; ++k)
      if (f == items[k]) given[k].first->assign(given[k].second);
    in->TPRESCRIBE_START = c.start;
    in->TSTEP = c.tstep;
    EXPECT_EQ(start_step(*in), c.istep0) << c.file << " " << c.start << " / " << c.tstep;
  }
}

// The load imbalance of the start level against a double-precision reference, and the towing
// force: EUL times the force and moment parts.
TEST_F(SequenceRun, LoadImbalanceOfTheStartLevel) {
  const int n = 6;
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= n; ++i) {
      input::inslv.body.mass(i, k) = static_cast<float>(i == k ? 2.0 + k : 0.1 * (i + k));
      arrays.local_added_mass(i, k) = static_cast<float>(0.05 * i - 0.02 * k);
    }
    main_loop_state.motion.sacc(4, k) = static_cast<float>(0.3 * k - 1.0);
    main_loop_state.motion.sacc(5, k) = 1000.0f;  // the newest level is not the start level
    arrays.force_total(k) = static_cast<float>(0.7 * k);
  }
  arrays.force_ftowing.resize(8);
  arrays.force_ftowing.fill(-5.0f);
  ASSERT_EQ(run([&] { load_imbalance(4); }), -1);
  double lmv[7];
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int k = 1; k <= n; ++k)
      s += (static_cast<double>(input::inslv.body.mass(i, k)) + arrays.local_added_mass(i, k)) * main_loop_state.motion.sacc(4, k);
    lmv[i] = s - arrays.force_total(i);
    EXPECT_NEAR(arrays.loads_mode_vector(i), lmv[i], 1e-5 * (1 + std::fabs(lmv[i]))) << i;
  }
  const auto& e = main_loop_state.attitude.EUL;
  for (int b = 0; b <= 3; b += 3)
    for (int i = 1; i <= 3; ++i) {
      double s = 0;
      for (int j = 1; j <= 3; ++j) s += e(i, j) * lmv[b + j];
      EXPECT_NEAR(arrays.force_ftowing(b + i), s, 1e-5 * (1 + std::fabs(s))) << b + i;
    }
  EXPECT_EQ(arrays.force_ftowing(7), -5.0f);
}

// The stored constant-memory flow starts every level of the flow histories, only with a
// steady flow, a file that existed and IFSBC = 1; with off-body points their histories start too.
TEST_F(SequenceRun, MemoryFlowStart) {
  const struct {
    int MSTEADY, existed, IFSBC;
    bool started, offbody;
  } cases[] = {{1, 1, 1, true, false}, {0, 1, 1, false, false}, {1, 0, 1, false, false}, {1, 1, 3, false, false},
               {1, 1, 1, true, true}};
  const int ntot = 3, noff = 2, nev = 2;
  for (const auto& c : cases) {
    SolverArraysModule& a = arrays;
    a.ntot = ntot;
    a.memflow_file_existed = c.existed;
    a.phi_hist.resize({1, 5}, {1, ntot});
    a.POT_HISTORY.resize({1, 5}, {1, 3}, {1, ntot});
    for (FArray<float, 2>* h : {&a.fs_hist_a, &a.bvp_hist_b, &a.bvp_hist_a, &a.bvp_hist_c, &a.fs_hist_c, &a.fs_hist_b})
      h->resize({3, 5}, {1, ntot});
    for (FArray<float, 1>* m : {&a.memflow_sum1, &a.memflow_sum2, &a.memflow_sum3, &a.memflow_sum4, &a.memflow_sum5, &a.memflow_sum6})
      m->resize(ntot);
    a.memflow_vec.resize(3, ntot);
    for (int j = 1; j <= ntot; ++j) {
      a.memflow_sum1(j) = 1.0f * j, a.memflow_sum2(j) = 2.0f * j, a.memflow_sum3(j) = 3.0f * j, a.memflow_sum4(j) = 4.0f * j;
      a.memflow_sum5(j) = 5.0f * j, a.memflow_sum6(j) = 6.0f * j;
      for (int k = 1; k <= 3; ++k) a.memflow_vec(k, j) = 10.0f * k + j;
    }
    for (FArray<float, 2>* h : {&a.phi_hist, &a.fs_hist_a, &a.bvp_hist_b, &a.bvp_hist_a, &a.bvp_hist_c, &a.fs_hist_c, &a.fs_hist_b})
      h->fill(-1.0f);
    a.POT_HISTORY.fill(-1.0f);
    OffBodyArraysModule& o = offbody_arrays;
    o.file.NOFF = noff;
    o.file.NEV = nev;
    o.off_dist_press.resize({3, 5}, {1, noff});
    o.offvel_hist.resize({1, 5}, {1, 3}, {1, 2 * noff});
    o.offbern_hist.resize({1, 5}, {1, 2 * noff});
    o.phi_off.resize({1, 5}, {1, nev});
    o.offbern_sum.resize(noff), o.off_memflow_point.resize(noff), o.phioff_mem.resize(nev);
    o.offvel_mem.resize(3, noff);
    for (int i = 1; i <= noff; ++i) {
      o.offbern_sum(i) = 7.0f * i, o.off_memflow_point(i) = 8.0f * i, o.phioff_mem(i) = 9.0f * i;
      for (int k = 1; k <= 3; ++k) o.offvel_mem(k, i) = 20.0f * k + i;
    }
    o.off_dist_press.fill(-1.0f), o.offvel_hist.fill(-1.0f), o.offbern_hist.fill(-1.0f), o.phi_off.fill(-1.0f);
    in->MSTEADY = c.MSTEADY;
    in->IFSBC = c.IFSBC;
    if (!c.offbody) o.file.NOFF = 0;
    EXPECT_EQ(starts_from_memflow(*in), c.started);
    if (starts_from_memflow(*in)) {
      ASSERT_EQ(run([&] { memflow_start(); }), -1);
    }
    o.file.NOFF = noff;
    auto want = [&](float v) { return c.started ? v : -1.0f; };
    for (int j = 1; j <= ntot; ++j) {
      for (int l = 1; l <= 5; ++l) {
        EXPECT_EQ(a.phi_hist(l, j), want(1.0f * j)) << l << " " << j;
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(a.POT_HISTORY(l, k, j), want(10.0f * k + j));
      }
      for (int l = 3; l <= 5; ++l) {
        EXPECT_EQ(a.bvp_hist_b(l, j), want(2.0f * j));
        EXPECT_EQ(a.bvp_hist_a(l, j), want(3.0f * j));
        EXPECT_EQ(a.bvp_hist_c(l, j), want(4.0f * j));
        EXPECT_EQ(a.fs_hist_a(l, j), want(5.0f * j));
        EXPECT_EQ(a.fs_hist_c(l, j), -1.0f);  // not started from a stored mean
        EXPECT_EQ(a.fs_hist_b(l, j), -1.0f);
      }
    }
    if (!c.offbody) continue;
    for (int i = 1; i <= noff; ++i) {
      for (int l = 3; l <= 5; ++l) EXPECT_EQ(o.off_dist_press(l, i), want(7.0f * i));
      for (int l = 1; l <= 5; ++l) {
        // the source slots 1 to 3 start from the stored solution; the steady slots 4 and 5 keep
        // the base flow and the steady memory flow of the set-up
        const bool source = l <= 3;
        EXPECT_EQ(o.offbern_hist(l, i), source ? want(8.0f * i) : -1.0f);
        EXPECT_EQ(o.phi_off(l, i), want(9.0f * i));
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(o.offvel_hist(l, k, i), source ? want(20.0f * k + i) : -1.0f);
      }
      // the mirror points are not started
      EXPECT_EQ(o.offbern_hist(1, noff + i), -1.0f);
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
