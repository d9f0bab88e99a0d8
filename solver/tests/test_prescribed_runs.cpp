// Two runs through the time loop with the real motion step: run A, a forced heave and pitch,
// writes its motion series; run B, a free body whose motions inside the window come from run
// A's motion files, writes them again. From step 6 on (where the files take over) B's records
// give A's times and values again, the values to within what one unit in the last place of the
// step time moves them (the step time it * TSTEP and the record's time differ by that much).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "solver/motion_series.hpp"
#include "solver/prescribed_motion_files.hpp"
#include "solver/series_files.hpp"
#include "solver/tests/loop_fixture.hpp"

namespace kelvo::solver::test {
namespace {

std::vector<double> values(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

class PrescribedRuns : public LoopRun {
 protected:
  // The motion series of the run prefix, with a record at t = 0 and one after every step; `first`
  // runs before, in the same run (a run closes every unit at its end).
  void run(const std::string& prefix, int nstep, const std::function<void()>& first = {}) {
    items_->FILEMOT = prefix + ".mot";
    items_->FILESTATUS = "new";
    main_loop_state.values.istep0 = 0;
    solve_main_state.nstep = nstep;
    main_loop_state.calls.MOTION = motion_main_call;
    main_loop_state.calls.SETEUL = seteul_main_call;  // the body-axis velocities of the series
    const int status = run_until_stop([&] {
      if (first) first();
      SeriesUnits units;
      SeriesFilesArgs sa;
      sa.items = items_.get();
      sa.nsteps = nstep;
      open_series_files(sa, units);
      MotionSeriesArgs ma;
      ma.unit_dis = units.motion, ma.unit_vel = units.motion_vel, ma.unit_acc = units.motion_acc;
      ma.L = items_->ALENGTH, ma.g = items_->GRAV, ma.MODE = items_->MODE;
      ma.MFFB = &items_->MFFB, ma.SDIS0 = &items_->SDIS0, ma.EUL = &main_loop_state.attitude.EUL;
      auto write = [&](float t) {
        ma.t = t;
        write_motion_series(ma, main_loop_state.motion);
      };
      main_loop_state.calls.OUTPUT = [&](input::KelvoInp&, RunControl& rc) { write(rc.t); };
      write(0.0f);
      TIME_LOOP(*items_, main_loop_state.runctl);
    });
    ASSERT_EQ(status, 0) << slurp("run.LIS");
  }
};

TEST_F(PrescribedRuns, RunBDrivenByRunAsFilesWritesTheSameMotions) {
  const int nstep = 30;
  // one second of solver time is one second: the record times of the files are the step times
  items_->ALENGTH = 9.81f;
  // run A: heave and pitch forced by two components of the input
  items_->MODE = 3;
  main_loop_state.values.motion_solver_on = 0;
  items_->NOMEGA = 1;
  items_->AMPLTD(1) = 0.05f;
  main_loop_state.values.amplitude_saved(1) = 0.05f;  // the loop restores the amplitudes every stage
  items_->PHASE(1) = 0.3f;
  input::inslv.wave_omega(1) = 2.0f;
  run("runA", nstep);

  // run B: a free body inside the window [0, TMAX] of A's files
  reset();
  rigid_body(6);
  record_every_routine();
  reopen();
  items_->ALENGTH = 9.81f;
  items_->MODE = 0;
  items_->NOMEGA = 0;
  main_loop_state.values.motion_solver_on = 1;
  items_->FILEPMOT = "runA";
  items_->TPRESCRIBE_START = 0.0f;
  items_->TPRESCRIBE = 3.0f;
  PrescribedFilesArgs pa;
  pa.items = items_.get();
  pa.TMAX = 3.0f;
  pa.TSTEP = 0.1f;
  pa.GRAV = items_->GRAV;
  pa.ALENGTH = items_->ALENGTH;
  int ilout3 = 0;
  pa.ILOUT3 = &ilout3;
  run("runB", nstep, [&] {
    open_prescribed_motion_files(pa);
    for (int i = 0; i < 3; ++i) prescribed_source_files.units[i] = pa.units[i];
  });

  // Every record from step 6 on: the same time, and values that differ at most by what one unit
  // in the last place of a step time (it * TSTEP against the record's time) moves them.
  for (const char* suffix : {"", "_vel", "_acc"}) {
    SCOPED_TRACE(suffix);
    const std::vector<std::string> ra = lines_of(std::string("runA.mot") + suffix);
    const std::vector<std::string> rb = lines_of(std::string("runB.mot") + suffix);
    ASSERT_EQ(rb.size(), ra.size());
    const std::size_t head = ra.size() - static_cast<std::size_t>(nstep) - 1;  // header lines
    double top = 0;
    for (std::size_t i = head; i < ra.size(); ++i)
      for (double v : values(ra[i])) top = std::max(top, std::fabs(v));
    ASSERT_GT(top, 0.01);
    int moving = 0;
    for (std::size_t i = head + 6; i < ra.size(); ++i) {
      EXPECT_EQ(rb[i].substr(0, 14), ra[i].substr(0, 14)) << "record " << i - head;
      const std::vector<double> va = values(ra[i]), vb = values(rb[i]);
      ASSERT_EQ(va.size(), vb.size());
      for (std::size_t k = 1; k < va.size(); ++k) {
        EXPECT_NEAR(vb[k], va[k], 2e-6 * top) << "record " << i - head << " column " << k;
        moving += va[k] != 0.0 ? 1 : 0;
      }
    }
    EXPECT_GT(moving, 20);
    EXPECT_NE(rb[head + 2], ra[head + 2]);  // before step 6 the free body stays at rest
  }
}

}  // namespace
}  // namespace kelvo::solver::test
