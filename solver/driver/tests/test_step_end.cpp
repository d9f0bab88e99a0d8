// The end of step: the move of every history by its kind (plain, filtered, filtered into its
// lowest level only, antisymmetric twins, off-body points and their mirrors, panel
// displacements, relative-motion points), the constant-memory flow sums, the NaN test of the
// rigid-body motion, the regulators and the restart file of every hundredth step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <limits>

#include "platform/team.hpp"
#include "services/threads.hpp"
#include "solver/driver/step_end.hpp"
#include "solver/driver/tests/loop_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Distinct values in every element: 1000 base + 10 * position + level number order.
template <int R>
void fill_distinct(FArray<float, R>& a, float base) {
  float v = base;
  for (float& x : a) x = (v += 1.0f);
}

// After the move: every lower level of a block holds the old level above it.
template <int R>
bool moved(const FArray<float, R>& now, const FArray<float, R>& old, std::size_t blocks_moved = ~std::size_t{0}) {
  const auto nl = static_cast<std::size_t>(now.extent(1));
  for (std::size_t i = 0; i < now.size(); ++i) {
    const std::size_t b = i / nl, l = i % nl;
    const float expect = b < blocks_moved && l + 1 < nl ? old.data()[i + 1] : old.data()[i];
    if (now.data()[i] != expect) return false;
  }
  return true;
}

template <int R>
bool same(const FArray<float, R>& a, const FArray<float, R>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

template <int R>
bool filtered(const FArray<float, R>& now, const FArray<float, R>& old, float c, bool middle) {
  for (std::size_t i = 0; i < now.size(); i += 3) {
    const float* o = old.data() + i;
    const float* n = now.data() + i;
    if (n[0] != o[1] + c * (o[0] - 2.0f * o[1] + o[2])) return false;
    if (n[1] != (middle ? o[2] : o[1]) || n[2] != o[2]) return false;
  }
  return true;
}

class StepEnd : public LoopRun {
 protected:
  // n unknowns (two unless asked), both problems, one off-body point with its mirror and three
  // evaluation points.
  void histories(int n = 2) {
    SolverArraysModule& m = arrays;
    m.ntot = n;
    for (auto* a : {&m.bvp_hist_a, &m.bvp_hist_b, &m.bvp_hist_c, &m.fs_hist_a, &m.fs_hist_b, &m.fs_hist_c, &m.bvp_hist_a_asym,
                    &m.bvp_hist_b_asym, &m.bvp_hist_c_asym, &m.fs_hist_a_asym, &m.fs_hist_b_asym, &m.fs_hist_c_asym})
      a->resize(Bounds(3, 5), n);
    for (auto* a : {&m.bvp_hist2, &m.bvp_hist2_asym}) a->resize(Bounds(4, 5), n);
    for (auto* a : {&m.phi_hist, &m.phi_hist_asym}) a->resize(5, n);
    for (auto* a : {&m.POT_HISTORY, &m.POT_HISTORY_ASYM}) a->resize(5, 3, n);
    OffBodyArraysModule& o = offbody_arrays;
    o.noff2 = 2;
    o.offvel_hist.resize(5, 3, 2);
    o.offbern_hist.resize(5, 2);
    o.phi_off.resize(5, 3);
    o.phi_off_a.resize(5, 3);
    o.off_phi.resize(5, 1);
    o.off_phi_a.resize(5, 1);
    o.off_vdist.resize(5, 3, 1);
    o.off_vdist_a.resize(5, 3, 1);
    o.off_dist_press.resize(Bounds(3, 5), 1);
    o.off_dist_press_a.resize(Bounds(3, 5), 1);
    float base = 0;
    for (auto* a : {&m.bvp_hist_a, &m.bvp_hist_b, &m.bvp_hist_c, &m.bvp_hist2, &m.phi_hist, &m.fs_hist_a, &m.fs_hist_b,
                    &m.fs_hist_c, &m.bvp_hist_a_asym, &m.bvp_hist_b_asym, &m.bvp_hist_c_asym, &m.bvp_hist2_asym, &m.phi_hist_asym,
                    &m.fs_hist_a_asym, &m.fs_hist_b_asym, &m.fs_hist_c_asym})
      fill_distinct(*a, base += 100);
    for (auto* a : {&m.POT_HISTORY, &m.POT_HISTORY_ASYM, &o.offvel_hist, &o.off_vdist, &o.off_vdist_a})
      fill_distinct(*a, base += 100);
    for (auto* a : {&o.offbern_hist, &o.phi_off, &o.phi_off_a, &o.off_dist_press, &o.off_dist_press_a, &o.off_phi, &o.off_phi_a})
      fill_distinct(*a, base += 100);
    fill_distinct(main_loop_state.motion.sdis, base += 100);
    fill_distinct(main_loop_state.motion.x0tvg, base += 100);
    force_module.mor_added_mass_hist.resize(5, 6, 6);
    fill_distinct(force_module.mor_added_mass_hist, base += 100);
  }
  static std::vector<const FArray<float, 2>*> plain_of(const SolverArraysModule& m, bool twins) {
    if (twins) return {&m.bvp_hist_a_asym, &m.bvp_hist_b_asym, &m.bvp_hist_c_asym, &m.bvp_hist2_asym, &m.phi_hist_asym};
    return {&m.bvp_hist_a, &m.bvp_hist_b, &m.bvp_hist_c, &m.bvp_hist2, &m.phi_hist};
  }
  static std::vector<const FArray<float, 2>*> filtered_of(const SolverArraysModule& m, bool twins) {
    if (twins) return {&m.fs_hist_a_asym, &m.fs_hist_b_asym, &m.fs_hist_c_asym};
    return {&m.fs_hist_a, &m.fs_hist_b, &m.fs_hist_c};
  }
};

// Which histories move on a half model, a half model whose antisymmetric panel count differs,
// a full model, and without off-body points.
TEST_F(StepEnd, MovesOfEveryHistory) {
  struct Case {
    const char* what;
    int isym, nbp_asym, noff;
    bool twins;
  } cases[] = {{"half model", 1, 8, 1, true},
               {"half model, other antisymmetric count", 1, 5, 1, false},
               {"full model", 0, 8, 1, false},
               {"no off-body points", 1, 8, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    histories();
    const SolverArraysModule m0 = arrays;
    const OffBodyArraysModule o0 = offbody_arrays;
    const MotionHistories h0 = main_loop_state.motion;
    const FArray<float, 3> mor0 = force_module.mor_added_mass_hist;
    StepEndInputs in;
    in.time_filter_coef = 0.2f;
    in.isym = c.isym;
    in.n_boundary_panel = 8;
    in.n_boundary_panel_asym = c.nbp_asym;
    in.noff = c.noff;
    RunControl rc;
    rc.it = 7;
    shift_histories(in, rc);
    const SolverArraysModule& m = arrays;
    const OffBodyArraysModule& o = offbody_arrays;
    for (bool twins : {false, true}) {
      const bool move = !twins || c.twins;
      const auto p = plain_of(m, twins), po = plain_of(m0, twins);
      const auto f = filtered_of(m, twins), fo = filtered_of(m0, twins);
      for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(move ? moved(*p[i], *po[i]) : same(*p[i], *po[i]), true) << twins << " plain " << i;
      for (std::size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(move ? filtered(*f[i], *fo[i], 0.2f, true) : same(*f[i], *fo[i]), true) << twins << " filtered " << i;
      const FArray<float, 3>& sv = twins ? m.POT_HISTORY_ASYM : m.POT_HISTORY;
      const FArray<float, 3>& sv0 = twins ? m0.POT_HISTORY_ASYM : m0.POT_HISTORY;
      EXPECT_EQ(move ? moved(sv, sv0) : same(sv, sv0), true) << twins;
    }
    // off-body points: the disturbance histories move with points, their twins on a half model;
    // the steady slots of the velocity and Bernoulli histories never move
    const bool off = c.noff >= 1;
    EXPECT_TRUE(same(o.offvel_hist, o0.offvel_hist));
    EXPECT_TRUE(same(o.offbern_hist, o0.offbern_hist));
    for (auto [a, a0] : {std::pair{&o.off_phi, &o0.off_phi}, std::pair{&o.phi_off, &o0.phi_off}})
      EXPECT_TRUE(off ? moved(*a, *a0) : same(*a, *a0));
    EXPECT_TRUE(off ? moved(o.off_vdist, o0.off_vdist) : same(o.off_vdist, o0.off_vdist));
    EXPECT_TRUE(off && c.twins ? moved(o.off_vdist_a, o0.off_vdist_a) : same(o.off_vdist_a, o0.off_vdist_a));
    EXPECT_TRUE(off && c.twins ? moved(o.off_phi_a, o0.off_phi_a) : same(o.off_phi_a, o0.off_phi_a));
    EXPECT_TRUE(off ? filtered(o.off_dist_press, o0.off_dist_press, 0.2f, false) : same(o.off_dist_press, o0.off_dist_press));
    EXPECT_TRUE(off && c.twins ? moved(o.phi_off_a, o0.phi_off_a) : same(o.phi_off_a, o0.phi_off_a));
    EXPECT_TRUE(off && c.twins ? filtered(o.off_dist_press_a, o0.off_dist_press_a, 0.2f, false)
                               : same(o.off_dist_press_a, o0.off_dist_press_a));
    // motion histories and the slender-element added mass, always
    EXPECT_TRUE(moved(main_loop_state.motion.sdis, h0.sdis));
    EXPECT_TRUE(moved(main_loop_state.motion.x0tvg, h0.x0tvg));
    EXPECT_TRUE(moved(force_module.mor_added_mass_hist, mor0));
  }
}

template <int R>
bool same_bits(const FArray<float, R>& a, const FArray<float, R>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The moves and the constant-memory flow sums of a large half model from a stage, whose team
// shares them out, give the bits of the moves on one thread.
TEST_F(StepEnd, MovesOnTheTeamGiveTheBitsOfOneThread) {
  for (const bool twins : {true, false}) {
    SCOPED_TRACE(twins ? "both problems" : "symmetric problem only");
    SolverArraysModule alone[2];
    OffBodyArraysModule off[2];
    FArray<float, 3> mor[2];
    for (int staged = 0; staged < 2; ++staged) {
      histories(7000);
      SolverArraysModule& m = arrays;
      float base = 0.37f;
      for (auto* a : {&m.memflow_sum1, &m.memflow_sum2, &m.memflow_sum3, &m.memflow_sum4, &m.memflow_sum5,
                      &m.memflow_sum6}) {
        a->resize(m.ntot);
        fill_distinct(*a, base += 0.1f);
      }
      m.memflow_vec.resize(3, m.ntot);
      fill_distinct(m.memflow_vec, base += 0.1f);
      StepEndInputs in;
      in.time_filter_coef = 0.2f;
      in.isym = 1;
      in.n_boundary_panel = 8;
      in.n_boundary_panel_asym = twins ? 8 : 5;
      in.noff = 1;
      in.memflow_building = true;
      in.memflow_start_step = 2;
      RunControl rc;
      rc.it = 7;
      int team_threads = 1;
      if (staged != 0)
        team::run_stage(4, [&] {
          team_threads = team::available(services::thread_counts().loops);
          shift_histories(in, rc);
        });
      else
        shift_histories(in, rc);
      if (staged != 0 && services::usable_cpus() > 1) {
        EXPECT_GT(team_threads, 1) << "the stage has no team";
      }
      alone[staged] = arrays;
      off[staged] = offbody_arrays;
      mor[staged] = force_module.mor_added_mass_hist;
    }
    const SolverArraysModule &a = alone[0], &b = alone[1];
    for (auto [x, y] : {std::pair{&a.bvp_hist_a, &b.bvp_hist_a}, {&a.bvp_hist_b, &b.bvp_hist_b},
                        {&a.bvp_hist_c, &b.bvp_hist_c}, {&a.bvp_hist2, &b.bvp_hist2}, {&a.phi_hist, &b.phi_hist},
                        {&a.fs_hist_a, &b.fs_hist_a}, {&a.fs_hist_b, &b.fs_hist_b}, {&a.fs_hist_c, &b.fs_hist_c},
                        {&a.bvp_hist_a_asym, &b.bvp_hist_a_asym}, {&a.bvp_hist_b_asym, &b.bvp_hist_b_asym},
                        {&a.bvp_hist_c_asym, &b.bvp_hist_c_asym}, {&a.bvp_hist2_asym, &b.bvp_hist2_asym},
                        {&a.phi_hist_asym, &b.phi_hist_asym}, {&a.fs_hist_a_asym, &b.fs_hist_a_asym},
                        {&a.fs_hist_b_asym, &b.fs_hist_b_asym}, {&a.fs_hist_c_asym, &b.fs_hist_c_asym},
                        {&a.memflow_vec, &b.memflow_vec}, {&off[0].phi_off, &off[1].phi_off},
                        {&off[0].off_phi, &off[1].off_phi}, {&off[0].off_dist_press, &off[1].off_dist_press},
                        {&off[0].phi_off_a, &off[1].phi_off_a}})
      EXPECT_TRUE(same_bits(*x, *y));
    for (auto [x, y] : {std::pair{&a.POT_HISTORY, &b.POT_HISTORY}, {&a.POT_HISTORY_ASYM, &b.POT_HISTORY_ASYM},
                        {&off[0].off_vdist, &off[1].off_vdist}, {&off[0].off_vdist_a, &off[1].off_vdist_a},
                        {&mor[0], &mor[1]}})
      EXPECT_TRUE(same_bits(*x, *y));
    for (auto [x, y] : {std::pair{&a.memflow_sum1, &b.memflow_sum1}, {&a.memflow_sum2, &b.memflow_sum2},
                        {&a.memflow_sum3, &b.memflow_sum3}, {&a.memflow_sum4, &b.memflow_sum4},
                        {&a.memflow_sum5, &b.memflow_sum5}, {&a.memflow_sum6, &b.memflow_sum6}})
      EXPECT_TRUE(same_bits(*x, *y));
    // and the moves are those of the histories' definition
    histories(7000);
    const SolverArraysModule m0 = arrays;
    EXPECT_TRUE(moved(b.POT_HISTORY, m0.POT_HISTORY));
    EXPECT_TRUE(moved(b.phi_hist_asym, m0.phi_hist_asym) == twins);
    EXPECT_TRUE(filtered(b.fs_hist_c, m0.fs_hist_c, 0.2f, true));
  }
}

// The filter on given levels: equal levels stay, (0, 1, 0) gives 0.6 with the coefficient 0.2.
TEST(StepEndFilter, ValuesOfTheFilter) {
  const struct {
    float l0, l1, l2, expect;
  } cases[] = {{2.5f, 2.5f, 2.5f, 2.5f}, {0.0f, 1.0f, 0.0f, 0.6f}, {1.0f, 0.0f, 3.0f, 0.8f}};
  for (const auto& c : cases) {
    FArray<float, 2> a(Bounds(3, 5), 1);
    a(3, 1) = c.l0, a(4, 1) = c.l1, a(5, 1) = c.l2;
    filter_levels_down(a, 0.2f);
    EXPECT_FLOAT_EQ(a(3, 1), c.expect);
    EXPECT_EQ(a(4, 1), c.l2);
    EXPECT_EQ(a(5, 1), c.l2);
  }
}

// GEOPRESS: the panel displacements of the stage become the previous ones (in their shape), and
// the dry-panel histories take their newest level; without it all three are kept.
TEST_F(StepEnd, PanelDisplacementsAndRelativePoints) {
  for (bool geopress : {true, false}) {
    SolverArraysModule& m = arrays;
    m.pan_disp_prev.resize(3, 2);
    m.pan_disp_prev.fill(-1.0f);
    panel_model::kinematics.body_pos.resize(3, 4);
    fill_distinct(panel_model::kinematics.body_pos, 0);
    m.dry_a_hist.resize(3, 2, Bounds(4, 5));
    fill_distinct(m.dry_a_hist, 100);
    m.dry_wave_height.resize(2, Bounds(4, 5));
    fill_distinct(m.dry_wave_height, 200);
    const FArray<float, 3> dv0 = m.dry_a_hist;
    const FArray<float, 2> dw0 = m.dry_wave_height;
    time_loop_state.relpt_prev.fill(0.0f);
    fill_distinct(time_loop_state.relpt_curr, 300);
    StepEndInputs in;
    in.GEOPRESS = geopress;
    in.NREL = 2;
    RunControl rc;
    shift_histories(in, rc);
    if (geopress) {
      EXPECT_TRUE(same(m.pan_disp_prev, panel_model::kinematics.body_pos));
      EXPECT_EQ(m.pan_disp_prev.extent(2), 4);
      for (int p = 1; p <= 2; ++p) {
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(m.dry_a_hist(d, p, 4), dv0(d, p, 5));
        EXPECT_EQ(m.dry_wave_height(p, 4), dw0(p, 5));
        EXPECT_EQ(m.dry_wave_height(p, 5), dw0(p, 5));
      }
    } else {
      EXPECT_EQ(m.pan_disp_prev.extent(2), 2);
      EXPECT_EQ(m.pan_disp_prev(1, 1), -1.0f);
      EXPECT_TRUE(same(m.dry_a_hist, dv0));
      EXPECT_TRUE(same(m.dry_wave_height, dw0));
    }
    EXPECT_EQ(time_loop_state.relpt_prev(1), 301.0f);
    EXPECT_EQ(time_loop_state.relpt_prev(2), 302.0f);
    EXPECT_EQ(time_loop_state.relpt_prev(3), 0.0f);
  }
}

// The sums take the steps after the start step of a run that makes the file, from the moved
// levels (the potential at level 1, the filtered elevation at its middle level).
TEST_F(StepEnd, ConstantMemoryFlowSums) {
  const struct {
    const char* file;
    int existed;
    int expect_count;
  } cases[] = {{"flow.cmf", 0, 2}, {"flow.cmf", 1, 0}, {"0", 0, 0}};
  for (const auto& c : cases) {
    histories();
    SolverArraysModule& m = arrays;
    for (auto* a : {&m.memflow_sum1, &m.memflow_sum2, &m.memflow_sum3, &m.memflow_sum4, &m.memflow_sum5, &m.memflow_sum6}) {
      a->resize(2);
      a->fill(0.0f);
    }
    m.memflow_vec.resize(3, 2);
    m.memflow_vec.fill(0.0f);
    items_->FILE_CSTMF = c.file;
    m.memflow_file_existed = c.existed;
    setup_sequence_state.memflow_start_step = 2;
    RunControl rc;
    double phi = 0, zeta = 0, vel = 0;
    for (rc.it = 1; rc.it <= 4; ++rc.it) {
      shift_histories(step_end_inputs(*items_), rc);
      if (rc.it > 2) phi += m.phi_hist(1, 2), zeta += m.fs_hist_a(4, 2), vel += m.POT_HISTORY(1, 3, 2);
    }
    EXPECT_EQ(rc.nmemflow, c.expect_count) << c.file << c.existed;
    EXPECT_FLOAT_EQ(m.memflow_sum1(2), c.expect_count ? static_cast<float>(phi) : 0.0f);
    EXPECT_FLOAT_EQ(m.memflow_sum5(2), c.expect_count ? static_cast<float>(zeta) : 0.0f);
    EXPECT_FLOAT_EQ(m.memflow_vec(3, 2), c.expect_count ? static_cast<float>(vel) : 0.0f);
  }
}

// A NaN in a displacement or the total force of modes 1 to 6 at the newest level stops the
// run before the restart file of the step; a flexible mode, an older level or an infinite value
// does not, and step 100 then writes its restart file.
TEST_F(StepEnd, NanStopsOnlyInTheRigidBodyMotion) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    bool force;
    int level, mode;
    float value;
    bool stops;
  } cases[] = {{"sdis(4, 3)", false, 5, 3, nan, true},   {"sdis(4, 7)", false, 5, 7, nan, false},
               {"force(4, 2)", true, 5, 2, nan, true},   {"force(4, 7)", true, 5, 7, nan, false},
               {"sdis(3, 1)", false, 4, 1, nan, false},  {"sdis(4, 6) infinite", false, 5, 6, inf, false},
               {"sdis(4, 6) -infinite", false, 5, 6, -inf, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fio::close_all_units();
    fs::remove("ship.restar");
    rigid_body(7);
    restart_file_arrays();
    force_module.allocate(7, 0);
    reopen();
    FArray<float, 2>& a = c.force ? main_loop_state.motion.sforce : main_loop_state.motion.sdis;
    a(c.level, c.mode) = c.value;
    RunControl rc;
    rc.it = 100;
    bool returned = false;
    const int status = run_until_stop([&] {
      end_of_step(*items_, rc, 200, 0);
      returned = true;
    });
    EXPECT_EQ(returned, !c.stops);
    const std::vector<std::string> lis = lines_of("run.LIS");
    if (c.stops) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(lis, (std::vector<std::string>{"", " ERROR: NaN encountered, execution stopped"}));
      EXPECT_FALSE(fs::exists("ship.restar"));
      EXPECT_EQ(rc.it, 100);
    } else {
      EXPECT_TRUE(fs::exists("ship.restar"));
      EXPECT_EQ(rc.it, 101);
    }
  }
}

// The restart file at every hundredth absolute step only (a restarted run counts on from its
// restart step): steps 100, 200 and 300 write it, 99 and 150 do not.
TEST_F(StepEnd, RestartFileOnEveryHundredthStep) {
  for (const int it : {99, 100, 150, 200, 300}) {
    SCOPED_TRACE(it);
    fio::close_all_units();
    fs::remove("ship.restar");
    restart_file_arrays();
    force_module.allocate(6, 0);
    reopen();
    RunControl rc;
    rc.it = it;
    ASSERT_EQ(run_until_stop([&] { end_of_step(*items_, rc, 300, 0); }), 0) << slurp("run.LIS");
    EXPECT_EQ(fs::exists("ship.restar"), it % 100 == 0);
    EXPECT_EQ(rc.it, it + 1);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
