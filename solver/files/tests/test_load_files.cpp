// The load files: which files a run opens, their units and headers in both layouts, the plot
// file's curve labels, and a restart that continues the files it finds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "input/kelvo_inp_items.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/files/load_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class LoadFiles : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    load_files = {};
    file_helpers_detail::reset_unit_counter();
    in_ = std::make_unique<input::KelvoInp>();
    in_->FILLD = fit("run", 200);
    in_->FILEWP = fit("anim", 200);
    in_->FILESTATUS = fit("UNKNOWN", 200);
  }
  void TearDown() override {
    fio::close_all_units();
    InScratchDir::TearDown();
  }
  // Opens the files with the listing on open.LIS; the stop status or -1.
  int open(int nstep = 13, int first = 1, int last = 13, const std::string& viewer = "anim.vtf") {
    const int s = run_with_listing("open.LIS", [&] {
      LoadFileArgs a;
      a.nstep = nstep;
      a.anim_first_step = first;
      a.anim_last_step = last;
      a.viewer_name = viewer;
      a.items = in_.get();
      OPEN_LOAD_FILES(a);
    });
    fio::close_all_units();
    return s;
  }
  std::unique_ptr<input::KelvoInp> in_;
};

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> v;
  for (std::string t; s >> t;) v.push_back(t);
  return v;
}

TEST_F(LoadFiles, FamiliesKindsAndHeadersOfTheColumnLayout) {
  in_->IFORM = 0;
  in_->NLOAD1 = 2;
  in_->NLOAD3 = 1;
  in_->ILOUT(1) = 1;
  in_->ILOUT(14) = 2;
  in_->ILOUT(40) = 1;
  in_->ILOUT(5) = 0;
  ASSERT_EQ(open(), -1) << slurp("open.LIS");
  const std::vector<std::string> expected = {"run_x_total.ld", "run_x_inertia.ld", "run_x_froudek.ld", "run_x_fdll.ld",
                                             "run_z_total.ld", "run_z_inertia.ld", "run_z_froudek.ld", "run_z_fdll.ld"};
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(".")) found.insert(e.path().filename().string());
  for (const auto& f : expected) {
    EXPECT_TRUE(found.count(f)) << f;
    const auto lines = lines_of(f);
    ASSERT_EQ(lines.size(), 3u) << f;
    EXPECT_EQ(lines[0], "TITLE= \"" + f + "\"");
    EXPECT_EQ(tokens(lines[1]), (std::vector<std::string>{"VARIABLES=", "TIME", "X", "Y", "Z", "F1", "F2", "F3", "F4",
                                                         "F5", "F6"}));
    const int cuts = f[4] == 'x' ? 2 : 1;
    EXPECT_EQ(tokens(lines[2]), (std::vector<std::string>{"ZONE", "I=", std::to_string(cuts), "J=", "13"})) << lines[2];
  }
  for (const auto& f : found) EXPECT_EQ(f.find("run_y"), std::string::npos) << f;  // no y cuts
  EXPECT_FALSE(found.count("run_x_viscous.ld"));
  // The plot file: three curves per x cut, none for the z cuts; one point per animation step.
  const auto plot = lines_of("anim.vtf_loads345.plt");
  const std::vector<std::string> labels = {"t_vert.shearforce_1", "torsionmoment_1", "bendingmoment_1",
                                           "t_vert.shearforce_2", "torsionmoment_2", "bendingmoment_2"};
  ASSERT_EQ(plot.size(), 1 + labels.size());
  EXPECT_EQ(tokens(plot[0]), (std::vector<std::string>{"6", "13"}));
  EXPECT_EQ(std::vector<std::string>(plot.begin() + 1, plot.end()), labels);
  // Units: 31 to 33 for the totals, 120 distinct kind units from the free-unit counter.
  const LoadFilesModule& lf = load_files;
  EXPECT_EQ(lf.total_units, (std::array<int, 3>{31, 32, 33}));
  std::set<int> units;
  for (const auto& row : lf.kind_units)
    for (int u : row) units.insert(u);
  EXPECT_EQ(units.size(), 120u);
  EXPECT_EQ(*units.begin(), 130);
  EXPECT_EQ(lf.plot_unit, 30);
}

TEST_F(LoadFiles, CompactLayoutAndTwoDigitLabels) {
  in_->IFORM = 1;
  in_->NLOAD2 = 10;
  ASSERT_EQ(open(20, 5, 17), -1) << slurp("open.LIS");
  const auto total = lines_of("run_y_total.ld");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(total[0], "TITLE= \"" + fit("run_y_total.ld", 200) + "\"");
  const auto plot = lines_of("anim.vtf_loads345.plt");
  ASSERT_EQ(plot.size(), 31u);
  EXPECT_EQ(tokens(plot[0]), (std::vector<std::string>{"30", "13"}));
  EXPECT_EQ(plot[1], "l_vert.shearforce_1");
  EXPECT_EQ(plot[29], "splitmoment_10");
  EXPECT_EQ(plot[30], "p-conn.moment_10");
}

TEST_F(LoadFiles, NoPlotFileWithoutAnimationName) {
  in_->NLOAD1 = 1;
  in_->FILEWP = fit("0", 200);
  ASSERT_EQ(open(), -1);
  EXPECT_TRUE(fs::exists("run_x_total.ld"));
  EXPECT_EQ(load_files.plot_file, "");
  for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().string().find(".plt"), std::string::npos);
}

// A restart continues the files it finds (after their header and complete steps, no new
// header) and opens a missing one new with its header.
TEST_F(LoadFiles, RestartContinuesExistingFiles) {
  in_->NLOAD1 = 2;
  in_->ILOUT(2) = 1;
  in_->ISTART = 1;
  in_->FILEWP = fit("0", 200);
  const std::string old = "TITLE= \"run_x_total.ld\"\n VARIABLES= TIME X Y Z F1 F2 F3 F4 F5 F6\n ZONE I= 2 J= 13\n"
                          "step 1 cut 1\nstep 1 cut 2\nstep 2 cut 1\n";
  spit("run_x_total.ld", old);
  ASSERT_EQ(open(), -1) << slurp("open.LIS");
  EXPECT_EQ(lines_of("run_x_total.ld").size(), 6u);  // untouched: nothing written yet
  const auto gravity = lines_of("run_x_gravity.ld");
  ASSERT_EQ(gravity.size(), 3u);
  EXPECT_EQ(gravity[0], "TITLE= \"run_x_gravity.ld\"");
  EXPECT_NE(slurp("open.LIS").find("did not exist"), std::string::npos);
}

TEST(LoadFileSuffixes, FirstLastAndTheOddOne) {
  EXPECT_EQ(load_file_suffix(1), "_inertia.ld");
  EXPECT_EQ(load_file_suffix(13), "_local_flow_added_mass.ld");
  EXPECT_EQ(load_file_suffix(33), "_Morison.ld");
  EXPECT_EQ(load_file_suffix(39), "_wline.ld");
  EXPECT_EQ(load_file_suffix(40), "_fdll.ld");
  std::set<std::string_view> all;
  for (int k = 1; k <= FORCE_KINDS; ++k) {
    const std::string_view s = load_file_suffix(k);
    EXPECT_EQ(s.substr(s.size() - 3), ".ld") << k;
    all.insert(s);
  }
  EXPECT_EQ(all.size(), 40u);
}

// One output step of the load files, with the files open as OPEN_LOAD_FILES leaves them.
class WriteLoads : public LoadFiles {
 protected:
  void SetUp() override {
    LoadFiles::SetUp();
    in_->ALENGTH = 2;
    in_->GRAV = 1;
    in_->DENSITY = 1;
    for (int d = 0; d < 3; ++d) {
      totals_[d].resize(6, 9);
      kinds_[d].resize(6, 9, 40);
      for (int m = 1; m <= 9; ++m)
        for (int e = 1; e <= 6; ++e) {
          totals_[d](e, m) = static_cast<float>(e + 10 * m + 100 * d);
          for (int k = 1; k <= 40; ++k) kinds_[d](e, m, k) = static_cast<float>(k) + 0.5f * static_cast<float>(e);
        }
    }
    for (int m = 1; m <= 9; ++m) {
      in_->XLOAD1(1, m) = static_cast<float>(m);
      in_->XLOAD2(2, m) = -static_cast<float>(m);
    }
  }
  // Opens the files (a new run unless ISTART is set) and writes the steps at the given times;
  // the units are closed at the end.
  void run(std::initializer_list<float> times, bool in_window = true, int restart_step = 0) {
    ASSERT_EQ(run_with_listing("run.LIS", [&] {
      LoadFileArgs o;
      o.nstep = 10;
      o.istep0 = restart_step;
      o.anim_last_step = 10;
      o.viewer_name = "anim.vtf";
      o.items = in_.get();
      OPEN_LOAD_FILES(o);
      for (const float t : times) {
        WriteLoadsArgs a;
        a.items = in_.get();
        a.t = t;
        a.in_window = in_window;
        a.frame = frame_;
        for (int d = 0; d < 3; ++d) {
          a.point[d] = d == 0 ? &in_->XLOAD1 : d == 1 ? &in_->XLOAD2 : &in_->XLOAD3;
          a.totals[d] = &totals_[d];
          a.kinds[d] = &kinds_[d];
        }
        WRITE_LOADS(a);
      }
    }), -1) << slurp("run.LIS");
    fio::close_all_units();
  }
  FArray<float, 2> totals_[3];
  FArray<float, 3> kinds_[3];
  panel_model::MeshTransform frame_;
};

std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  for (const auto& t : tokens(line)) v.push_back(std::stod(t));
  return v;
}

// Five cuts in the compact layout: time and cuts 1-2, then 14 blanks and cuts 3-4, then 14
// blanks and cut 5, each value in 20 columns; forces times rho g L^3, moments times rho g L^4.
TEST_F(WriteLoads, CompactLayoutWithFiveCutsWritesThreeLinesAStep) {
  in_->IFORM = 1;
  in_->NLOAD1 = 5;
  in_->ILOUT(8) = 1;
  in_->FILEWP = fit("0", 200);
  run({0.5f, 1.0f});
  for (const std::string f : {"run_x_total.ld", "run_x_fpress.ld"}) {
    const auto lines = lines_of(f);
    ASSERT_EQ(lines.size(), 7u) << f;
    for (int s = 0; s < 2; ++s) {
      const auto& a = lines[1 + 3 * s];
      EXPECT_EQ(a.size(), 14u + 12 * 20) << a;
      EXPECT_EQ(lines[2 + 3 * s].substr(0, 14), std::string(14, ' '));
      EXPECT_EQ(lines[2 + 3 * s].size(), 14u + 12 * 20);
      EXPECT_EQ(lines[3 + 3 * s].size(), 14u + 6 * 20);
      EXPECT_NEAR(std::stod(a.substr(0, 14)), (s + 1) * 0.5 * std::sqrt(2.0), 1e-6);
    }
  }
  const auto lines = lines_of("run_x_total.ld");
  std::vector<double> v;
  for (int l = 1; l <= 3; ++l)
    for (double x : numbers(lines[static_cast<std::size_t>(l)])) v.push_back(x);
  ASSERT_EQ(v.size(), 31u);
  for (int m = 1; m <= 5; ++m)
    for (int e = 1; e <= 6; ++e)
      EXPECT_NEAR(v[static_cast<std::size_t>(6 * (m - 1) + e)], (e + 10 * m) * (e <= 3 ? 8.0 : 16.0), 1e-6) << m;
  EXPECT_EQ(lines[1].substr(14, 20), "    8.8000000000E+01");  // 1P: one digit before the point
  EXPECT_EQ(lines[2].substr(14, 20), "    2.4800000000E+02");  // also on the continuation lines
  EXPECT_EQ(numbers(lines_of("run_x_fpress.ld")[1])[1], 8.5 * 8);
}

// The compact layout turns forces and moments into the input frame, in place; the column
// layout writes the cut point in the input frame and the loads as they are.
TEST_F(WriteLoads, InputFrameOfBothLayouts) {
  frame_.angle_z = 0.5f;
  frame_.x0 = 1.0f;
  in_->FILEWP = fit("0", 200);
  in_->NLOAD1 = 1;
  in_->IFORM = 0;
  run({1.0f});
  const auto column = numbers(lines_of("run_x_total.ld")[3]);
  ASSERT_EQ(column.size(), 10u);
  float x = 1, y = 0, z = 0;
  panel_model::TRANSFORM_POINT_INV(x, y, z, 1, 0, 0, 0, 0, 0.5f, false);
  EXPECT_NEAR(column[1], 2 * x, 1e-3);
  EXPECT_NEAR(column[2], 2 * y, 1e-3);
  EXPECT_NEAR(column[4], 11 * 8, 1e-6);  // the loads unrotated
  EXPECT_EQ(totals_[0](1, 1), 11.0f);

  load_files = {};
  in_->IFORM = 1;
  run({1.0f});
  const float f0 = 11, f1 = 12;
  EXPECT_NE(totals_[0](1, 1), f0);  // left rotated
  EXPECT_NEAR(std::hypot(totals_[0](1, 1), totals_[0](2, 1)), std::hypot(f0, f1), 1e-5);
  EXPECT_EQ(totals_[0](3, 1), 13.0f);  // a turn about z keeps Fz and Mz
  EXPECT_EQ(totals_[0](6, 1), 16.0f);
  const auto compact = numbers(lines_of("run_x_total.ld")[1]);
  EXPECT_NEAR(compact[1], totals_[0](1, 1) * 8, 1e-5);
}

// A restart from the save of step 2 continues after the header and the records of steps 1 and
// 2, without a new header; the lines of a step cut short after them are written over.
TEST_F(WriteLoads, ARestartContinuesTheFilesWithoutANewHeader) {
  in_->IFORM = 1;
  in_->NLOAD1 = 3;  // two lines a step
  in_->FILEWP = fit("0", 200);
  run({0.5f, 1.0f});
  {
    std::ofstream f("run_x_total.ld", std::ios::app);
    f << "      1.500000  a step cut short\n";
  }
  load_files = {};
  in_->ISTART = 1;
  in_->NSTEP_OUTPUT = 1;
  run({1.5f, 2.0f}, true, 2);  // from the save of step 2
  const auto lines = lines_of("run_x_total.ld");
  ASSERT_EQ(lines.size(), 9u);
  int titles = 0;
  for (const auto& l : lines) titles += l.rfind("TITLE=", 0) == 0 ? 1 : 0;
  EXPECT_EQ(titles, 1);
  const double dt = 0.5 * std::sqrt(2.0);
  for (int s = 0; s < 4; ++s) EXPECT_NEAR(std::stod(lines[static_cast<std::size_t>(1 + 2 * s)].substr(0, 14)), (s + 1) * dt, 1e-6);
}

// The plot file: a record of the x cuts with the time, a record of the y cuts without it; only
// in the animation window.
TEST_F(WriteLoads, PlotRecordsOfTheXAndYCuts) {
  struct Case {
    int nx, ny;
    bool window;
    std::vector<std::size_t> sizes;  // values of each record
  } cases[] = {{2, 1, true, {7, 3}}, {0, 2, true, {7}}, {2, 1, false, {}}};
  for (const Case& c : cases) {
    load_files = {};
    fio::close_all_units();
    std::filesystem::remove("anim.vtf_loads345.plt");
    in_->NLOAD1 = c.nx;
    in_->NLOAD2 = c.ny;
    in_->NLOAD3 = 1;
    run({1.0f}, c.window);
    const auto plot = lines_of("anim.vtf_loads345.plt");
    const std::size_t header = 1 + 3 * static_cast<std::size_t>(c.nx + c.ny);
    ASSERT_EQ(plot.size(), header + c.sizes.size()) << c.nx << " " << c.ny;
    for (std::size_t r = 0; r < c.sizes.size(); ++r) {
      const auto v = numbers(plot[header + r]);
      ASSERT_EQ(v.size(), c.sizes[r]);
      if (r == 0) {
        EXPECT_NEAR(v[0], std::sqrt(2.0), 1e-6);
      }
    }
    if (c.nx == 2 && c.window) {
      const auto x = numbers(plot[header]);
      // Fz of cuts 1 and 2, then Mx, then My
      const std::vector<double> expected = {13 * 8.0, 23 * 8.0, 14 * 16.0, 24 * 16.0, 15 * 16.0,
                                            25 * 16.0};
      for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(x[i + 1], expected[i], 1e-3) << i;
      const auto y = numbers(plot[header + 1]);
      EXPECT_NEAR(y[0], 113 * 8.0, 1e-3);
    }
  }
}

// WRITE_LOADS as the loop calls it writes the cut loads of the working arrays at the stage time, with the plot
// records only inside the animation window of the run.
TEST_F(WriteLoads, TheTableEntryWritesTheWorkingArrays) {
  in_->NLOAD1 = 1;
  arrays = {};
  arrays.cut_loads_x.resize(6, 1);
  arrays.cut_loads_kind_x.resize(6, 1, 40);
  for (int e = 1; e <= 6; ++e) arrays.cut_loads_x(e, 1) = static_cast<float>(e);
  solve_main_state.anim_first_step = 3;
  solve_main_state.anim_last_step = 4;
  ASSERT_EQ(run_with_listing("run.LIS", [&] {
    LoadFileArgs o;
    o.nstep = 10;
    o.anim_first_step = 3;
    o.anim_last_step = 4;
    o.items = in_.get();
    OPEN_LOAD_FILES(o);
    RunControl rc;
    for (int it = 2; it <= 5; ++it) {
      rc.it = it;
      rc.t = 0.5f * static_cast<float>(it);
      write_loads_main_call(*in_, rc);
    }
  }), -1) << slurp("run.LIS");
  fio::close_all_units();
  const auto total = lines_of("run_x_total.ld");
  ASSERT_EQ(total.size(), 3u + 4u);
  const auto v = numbers(total[3]);
  EXPECT_NEAR(v[0], 1.0 * std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(v[4], 1 * 8.0, 1e-6);
  EXPECT_NEAR(v[9], 6 * 16.0, 1e-6);
  const auto plot = lines_of("anim_loads345.plt");
  ASSERT_EQ(plot.size(), 4u + 2u);  // steps 3 and 4
  EXPECT_NEAR(numbers(plot[4])[0], 1.5 * std::sqrt(2.0), 1e-6);
  solve_main_state.anim_first_step = 1;
  solve_main_state.anim_last_step = 0;
  arrays = {};
}

}  // namespace
}  // namespace kelvo::solver::test
