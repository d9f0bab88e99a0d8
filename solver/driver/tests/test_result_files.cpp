// FILES: every result file of a run with its header, the forms that open nothing, the names
// derived from other items, the journals, the continuation on a restart and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/waterline.hpp"
#include "platform/stop.hpp"
#include "services/vtf.hpp"
#include "solver/core/arrays.hpp"
#include "solver/files/force_records.hpp"
#include "solver/driver/open_result_files.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

using Lines = std::vector<std::string>;

class Files : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    file_helpers_detail::reset_unit_counter();
    result_files = {};
    arrays = {};
    offbody_arrays = {};
    in.FILESTATUS = fit("replace", 80);
    in.FILEJOU = fit("run", 200);
    in.IFSBC = 1;
    for (const char* ext : {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"}) spit(std::string("run") + ext, "");
    counts.nsteps = 150;
    counts.npan_wet = 40;
    counts.npan_dry = 7;
    counts.n_point_force = 3;
  }
  void TearDown() override {
    fio::close_all_units();
    result_files = {};
    InScratchDir::TearDown();
  }
  // FILES with the listing on a file, then `then` while the units are open: -1 when both
  // returned, else the stop status.
  int files(const std::function<void()>& then = {}) {
    ResultFilesArgs a;
    a.items = &in;
    a.counts = &counts;
    a.anim_first_step = &first_step;
    return run_with_listing("listing", [&] {
      FILES(a);
      if (then) then();
    });
  }
  const ResultUnits& units() const { return result_files.RESULT_UNITS; }
  input::KelvoInp in;
  FilesCounts counts;
  int first_step = 1;
};

// The point-series families in both forms; IFORM 2 opens none of them, only the rudder file.
TEST_F(Files, PointSeriesHeadersByForm) {
  struct Case {
    int IFORM;
    Lines rel, press, press2, grn, accel, wel, pf, rud;
  };
  const Lines rud = {" title=\"rudder_angle\"", " variables=t,angle1,d2,d6,force1",
                     " zone i=           2  j=         150"};
  const Case cases[] = {
      {0,
       {" title=\"relative motions\"", " variables=t,x,y,zrel,zeta,zeta0,zdisp,zvel,zacc",
        " zone i=           4  j=         150"},
       {" title=\"selected pressures\"", " variables=t,x,y,z,pressure", " zone i=           5  j=         150"},
       {" title=\"detailed selected pressures\"", " variables=t,x,y,z,p1,p2,...,p15",
        " zone i=           5  j=         150"},
       {" title=\"selected pressures on deck\"", " variables=t,x,y,z,pressure,water height",
        " zone i=           6  j=         150"},
       {" title=\"selected accelerations\"", " variables=t,x,y,z,accelerations",
        " zone i=           7  j=         150"},
       {" title=\"selected FS wave elevations\"", " variables=t,x,y,z,elevations",
        " zone i=           8  j=         150"},
       {" title=\"point forces\"", " variables=t,x,y,z,Fx,Fy,Fz", " zone i=           3  j=         150"},
       rud},
      {1,
       {" relative motions"},
       {" selected pressures"},
       {" detailed selected pressures"},
       {" selected pressures on deck"},
       {" selected accelerations"},
       {" Time,incoming and total wave elevations at each wave elevation point defined"},
       {" point forces"},
       rud},
      {2, {}, {}, {}, {}, {}, {}, {}, rud},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.IFORM);
    result_files = {};
    for (const char* f : {"rel", "press", "press2", "grn", "accel", "wel", "pf", "rud"}) fs::remove(f);
    in.IFORM = c.IFORM;
    in.FILEREL = fit("rel", 200);
    in.NREL = 4;
    in.FILEPRESS = fit("press", 200);
    in.NPRESS = 5;
    in.TDPRS1 = 1.0f;
    in.TDPRS2 = 2.0f;
    in.FILEPRESS_GRN = fit("grn", 200);
    in.NPRESS_GRN = 6;
    in.FILEACCEL = fit("accel", 200);
    in.NACCEL = 7;
    in.FILEWEL = fit("wel", 200);
    in.NWEL = 8;
    in.FILEPF = fit("pf", 200);
    in.FILERUD = fit("rud", 200);
    in.IRUD = 2;
    ASSERT_EQ(files(), -1) << slurp("listing");
    const std::pair<const char*, const Lines*> expected[] = {{"rel", &c.rel},     {"press", &c.press},
                                                            {"press2", &c.press2}, {"grn", &c.grn},
                                                            {"accel", &c.accel}, {"wel", &c.wel},
                                                            {"pf", &c.pf},       {"rud", &c.rud}};
    for (const auto& [name, lines] : expected) {
      EXPECT_EQ(fs::exists(name), !lines->empty()) << name;
      if (!lines->empty()) {
        EXPECT_EQ(lines_of(name), *lines) << name;
      }
    }
    const ResultUnits& u = units();
    const bool open = c.IFORM <= 1;
    EXPECT_EQ(u.relmot != 0, open);
    EXPECT_EQ(u.point_force != 0, open);
    EXPECT_EQ(u.greenwater, 0);  // linear run: no water heights on deck
    EXPECT_NE(u.rudder, 0);
    fio::close_all_units();
  }
}

// Files that are not named clear their counts; the rudder file needs rudders; the detailed
// pressures need a window.
TEST_F(Files, UnnamedFilesAndTheirCounts) {
  in.NREL = 4;
  in.NPRESS = 5;
  in.NPRESS_GRN = 6;
  in.NACCEL = 7;
  in.NWEL = 8;
  for (auto* name : {&in.FILEREL, &in.FILEPRESS, &in.FILEPRESS_GRN, &in.FILEACCEL, &in.FILEWEL})
    *name = fit("0", 200);
  in.IRUD = 0;
  in.FILERUD = fit("rud", 200);
  ASSERT_EQ(files(), -1);
  EXPECT_EQ(in.NREL + in.NPRESS + in.NPRESS_GRN + in.NACCEL + in.NWEL, 0);
  EXPECT_EQ(trimmed(in.FILERUD), "0");
  EXPECT_FALSE(fs::exists("rud"));
  fio::close_all_units();
  result_files = {};

  in.FILEPRESS = fit("press", 200);
  for (const auto& [t1, t2] : {std::pair{2.0f, 2.0f}, std::pair{-2.0f, 0.0f}}) {
    in.TDPRS1 = t1;
    in.TDPRS2 = t2;
    ASSERT_EQ(files(), -1);
    EXPECT_TRUE(fs::exists("press"));
    EXPECT_FALSE(fs::exists("press2"));
    EXPECT_EQ(units().press2, 0);
    fio::close_all_units();
  }
}

// The names formed from FILEREL and FILEFRC, with the cuts at their limits.
// The panel count of the panel-pressure header is that of its records and of the _geo file:
// only the modelled half of a mirrored model.
TEST_F(Files, PanelCountOfTheRunIsTheWrittenHalf) {
  const panel_model::Grid kept = panel_model::grid;
  struct Case {
    int isym, nbody, npan_wet;
  };
  for (const Case c : {Case{1, 100, 50}, Case{0, 100, 100}}) {
    SCOPED_TRACE(c.isym);
    panel_model::grid.isym = c.isym;
    panel_model::grid.nbody = c.nbody;
    EXPECT_EQ(files_counts_of_run(in).npan_wet, c.npan_wet);
  }
  panel_model::grid = kept;
}

TEST(FileNames, WaterHeightsAndOffBodyNames) {
  const std::string rel195(195, 'r');
  EXPECT_EQ(greenwater_file_name(rel195), std::string(189, 'r') + "_greenwater");
  EXPECT_EQ(greenwater_file_name("run.rel   "), "run.rel_greenwater");
  EXPECT_EQ(greenwater_file_name(std::string(189, 'q')), std::string(189, 'q') + "_greenwater");
  EXPECT_EQ(offbody_file_name("run.frc"), "run.off");
  EXPECT_EQ(offbody_file_name("0"), ".off");
  EXPECT_EQ(offbody_file_name("abcd"), ".off");
  EXPECT_EQ(offbody_file_name("abcde"), "a.off");
}

// A nonlinear run with FILEREL has the water heights on deck; FILEFRC "0" names the off-body,
// wave-added and auxiliary files all the same.
TEST_F(Files, DerivedFilesOfANonlinearRun) {
  in.ILIN = 3;
  in.IFORM = 0;
  in.FILEREL = fit("rel", 200);
  in.NREL = 2;
  in.FILEFRC = fit("0", 200);
  in.NOFFUDF = 1;
  in.INFWADD = 1;
  counts.aux_points = FArray<float, 2>(3, 1);
  ASSERT_EQ(files(), -1) << slurp("listing");
  EXPECT_EQ(lines_of("rel_greenwater"), (Lines{" title=\"water heights on deck\"", " variables=t,x,y,h2",
                                                " zone i=           2  j=         150"}));
  EXPECT_EQ(lines_of(".off"), (Lines{"title=\"Offbody kinematics\"", "varables=t,vxi,vyi,vzi,pi,..,(i=1,n)", "zone"}));
  EXPECT_TRUE(fs::exists("0_wadd"));
  EXPECT_TRUE(fs::exists("0_faux"));
  EXPECT_FALSE(fs::exists("0"));
  EXPECT_NE(units().greenwater, 0);
  EXPECT_NE(units().offbody, 0);
}

// The panel-pressure header counts the dry panels in a body-exact run only; the slender-element
// header follows it; strip forces, the ship track and the two stream files are replaced; the
// waterline segments are built for the waterline-data or the drift file.
TEST_F(Files, PressureStripTrackAndStreamFiles) {
  for (const int ILIN : {0, 3}) {
    SCOPED_TRACE(ILIN);
    result_files = {};
    panel_model::waterline.wline.nseg = 7;  // left by an earlier model
    in.ILIN = ILIN;
    in.FILEPR = fit("run.pr", 200);
    in.MOR_TOPSEL = 1;
    counts.mor_2d_elements = 12;
    counts.mor_other_elements = 3;
    in.STRIP_LOAD = true;
    in.FILE_XY0 = fit("track", 200);
    in.FILE_PANDAT = fit("pan.dat", 200);
    in.FILE_WLDAT = fit(ILIN == 0 ? "wl.dat" : "0", 200);
    in.FILEDRF = fit(ILIN == 0 ? "0" : "run.drf", 200);
    spit("pan.dat", "old contents");
    ASSERT_EQ(files(), -1) << slurp("listing");
    EXPECT_EQ(lines_of("run.pr"),
              (Lines{ILIN == 3 ? "Panels and steps:    47    150" : "Panels and steps:    40    150"}));
    EXPECT_EQ(lines_of("run.prMorison"),
              (Lines{"2D Morison Elements, Pressure Area Elements and steps:    12     3    150"}));
    EXPECT_EQ(lines_of("strip_force"),
              (Lines{" title=\"strip forces\"", " varables=t Fx1 Fy1 Fz1 ... Fxn Fyn Fzn", " zone"}));
    EXPECT_EQ(lines_of("track"), (Lines{"#  time    x0_tvg     y0_tvg"}));
    EXPECT_EQ(fs::file_size("pan.dat"), 0u);
    EXPECT_EQ(units().wldat != 0, ILIN == 0);
    EXPECT_EQ(panel_model::waterline.wline.nseg, 0) << "built anew on the (empty) panel model";
    fio::close_all_units();
  }
}

// The journals: three without the free-surface conditions, five with; a missing one stops the
// run; without off-body journals their slots stay 0.
TEST_F(Files, JournalsOfTheSetUpProgram) {
  in.IFSBC = 0;
  ASSERT_EQ(files([] {
              EXPECT_TRUE(fio::unit_is_open(JOU_UNITS[0]));
              EXPECT_TRUE(fio::unit_is_open(JOU_UNITS[2]));
              EXPECT_FALSE(fio::unit_is_open(JOU_UNITS[3]));
            }),
            -1);
  EXPECT_EQ(units().jou[2], JOU_UNITS[2]);
  EXPECT_EQ(units().jou[3], 0);
  EXPECT_EQ(units().jou[4], 0);
  EXPECT_EQ(result_files.offbody_flag, 0);
  fio::close_all_units();

  in.IFSBC = 1;
  fs::remove("run.jou4");
  EXPECT_EQ(files(), 0);
  EXPECT_NE(slurp("listing").find("The following input file does not exist!!!"), std::string::npos);
  // the stop ends the run with a non-zero exit status
  ResultFilesArgs a;
  a.items = &in;
  a.counts = &counts;
  EXPECT_EQ(run_to_exit_status([&] {
              ASSERT_EQ(open_text(6, "listing"), 0);
              FILES(a);
            }),
            1);
}

// The constant-memory flow file that cannot be opened: the message of FILES and the stop.
TEST_F(Files, MemoryFlowFileThatCannotBeOpened) {
  in.FILE_CSTMF = fit("no-such-dir/flow.cst", 200);
  EXPECT_EQ(files(), 0);
  const Lines lis = lines_of("listing");
  EXPECT_NE(std::find(lis.begin(), lis.end(), " ERROR: Error detected in FILES "), lis.end());
  EXPECT_NE(std::find(lis.begin(), lis.end(), " Not able to to open: no-such-dir/flow.cst"), lis.end());
}

// A restart continues the point series with the step-0 record in the group and the panel
// pressures with one record a step: the header and the records up to the restart step stay.
TEST_F(Files, RestartKeepsTheRecordsUpToTheRestartStep) {
  struct Case {
    const char* name;
    int header;
    int first_step;  // the step of the first record after the header
  };
  in.IFORM = 0;
  in.FILEREL = fit("rel", 200);
  in.NREL = 1;
  in.FILEPR = fit("run.pr", 200);
  for (const Case c : {Case{"rel", 3, 0}, Case{"run.pr", 1, 1}}) {
    std::string text;
    for (int h = 1; h <= c.header; ++h) text += "header " + std::to_string(h) + "\n";
    for (int step = c.first_step; step <= 150; ++step) text += "step " + std::to_string(step) + "\n";
    spit(c.name, text);
  }
  in.ISTART = 1;
  counts.restart_step = 100;
  ASSERT_EQ(files([this] {
              ASSERT_EQ(fio::write_line(units().relmot, "new"), 0);
              ASSERT_EQ(fio::write_line(units().panel_pressure, "new"), 0);
            }),
            -1)
      << slurp("listing");
  for (const Case c : {Case{"rel", 3, 0}, Case{"run.pr", 1, 1}}) {
    SCOPED_TRACE(c.name);
    const Lines l = lines_of(c.name);
    ASSERT_EQ(l.size(), static_cast<std::size_t>(c.header + 100 - c.first_step + 1 + 1));
    EXPECT_EQ(l[static_cast<std::size_t>(c.header - 1)], "header " + std::to_string(c.header));
    EXPECT_EQ(l[l.size() - 2], "step 100");
    EXPECT_EQ(l.back(), "new");
  }
}

// Output every third step, and files of more than one line a step: a restart at step 100
// keeps the records of the output steps up to 99 (33 after the step-0 record), and of the
// rigid-body responses nine lines a step from step 3 on.
TEST_F(Files, RestartWithOutputEveryThirdStep) {
  in.FILEFRC = fit("run.frc", 200);
  in.FILEAVD = fit("run.avd", 200);
  {
    std::string frc = "h1\nh2\nh3\n", avd = "          12         150\n";
    for (int step = 0; step <= 150; step += 3) {
      frc += "step " + std::to_string(step) + "\n";
      if (step == 0) continue;
      for (int line = 1; line <= 9; ++line)
        avd += "step " + std::to_string(step) + " line " + std::to_string(line) + "\n";
    }
    spit("run.frc", frc);
    spit("run.avd", avd);
  }
  in.ISTART = 1;
  counts.restart_step = 100;
  counts.nstep_output = 3;
  ASSERT_EQ(files([this] {
              ASSERT_EQ(fio::write_line(units().series.total_force, "new"), 0);
              ASSERT_EQ(fio::write_line(units().series.avd, "new"), 0);
            }),
            -1)
      << slurp("listing");
  const Lines frc = lines_of("run.frc"), avd = lines_of("run.avd");
  ASSERT_EQ(frc.size(), 3u + 1 + 33 + 1);
  EXPECT_EQ(frc[frc.size() - 2], "step 99");
  ASSERT_EQ(avd.size(), 1u + 9 * 33 + 1);
  EXPECT_EQ(avd[avd.size() - 2], "step 99 line 9");
  EXPECT_EQ(avd.back(), "new");
}

// Records of several lines after a restart at step 100 with output every second step: the
// relative motions (a line a point and output step from step 0), the panel pressures of 250
// panels (three lines a record), the slender-element pressures (the time line, a line a strip
// and a line a point record) and the rudder log of eight rudders (two lines a record, every
// step): each keeps its header and every line of the records up to step 100.
TEST_F(Files, RestartKeepsEveryLineOfTheRecordsUpToTheRestartStep) {
  struct Case {
    const char* name;
    int header, lines, first_step, every;
    int ResultUnits::*unit;
  };
  const Case cases[] = {{"rel", 3, 3, 0, 2, &ResultUnits::relmot},
                        {"run.pr", 1, 3, 2, 2, &ResultUnits::panel_pressure},
                        {"run.prMorison", 1, 1 + 2 + 3, 2, 2, &ResultUnits::morison_pressure},
                        {"rud", 3, 2, 1, 1, &ResultUnits::rudder}};
  in.IFORM = 0;
  in.FILEREL = fit("rel", 200);
  in.NREL = 3;
  in.FILEPR = fit("run.pr", 200);
  counts.npan_wet = 250;
  in.MOR_TOPSEL = 1;
  counts.mor_2d_elements = 2;
  counts.mor_other_elements = 3;
  in.FILERUD = fit("rud", 200);
  in.IRUD = 8;
  for (const Case& c : cases) {
    std::string text;
    for (int h = 1; h <= c.header; ++h) text += "header " + std::to_string(h) + "\n";
    for (int step = c.first_step; step <= 150; step += c.every)
      for (int l = 1; l <= c.lines; ++l) text += "step " + std::to_string(step) + " line " + std::to_string(l) + "\n";
    spit(c.name, text);
  }
  in.ISTART = 1;
  counts.restart_step = 100;
  counts.nstep_output = 2;
  ASSERT_EQ(files([&] {
              for (const Case& c : cases) ASSERT_EQ(fio::write_line(units().*c.unit, "new"), 0) << c.name;
            }),
            -1)
      << slurp("listing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines l = lines_of(c.name);
    const int records = (100 - c.first_step) / c.every + 1;
    ASSERT_EQ(l.size(), static_cast<std::size_t>(c.header + records * c.lines + 1));
    EXPECT_EQ(l[static_cast<std::size_t>(c.header - 1)], "header " + std::to_string(c.header));
    EXPECT_EQ(l[l.size() - 2], "step 100 line " + std::to_string(c.lines));
    EXPECT_EQ(l.back(), "new");
  }
}

// The detailed panel: a free-surface sheet first (its panels counted, its points not tested),
// then a hull sheet of 2 x 2 panels with two points at the same smallest distance: the first
// in point order is reported, with its panel count, coordinates, normal and mirror point.
TEST_F(Files, DetailedPanelNearestToThePoint) {
  panel_model::Grid g;
  g.npatch = 2;
  for (auto* a : {&g.NP1, &g.NP2, &g.NP, &g.KP, &g.MP}) *a = FArray<int, 1>(2);
  g.NP1(1) = 5, g.NP2(1) = 4, g.KP(1) = 3, g.MP(1) = 1;  // 3 x 2 free-surface panels
  g.NP1(2) = 4, g.NP2(2) = 4, g.KP(2) = 1, g.MP(2) = 1;
  g.NP(1) = 20, g.NP(2) = 16;
  g.ntot = 36;
  g.xct = FArray<float, 2>(3, 36);
  g.nvec = FArray<float, 2>(6, 36);
  g.indom = FArray<int, 1>(36);
  for (int q = 1; q <= 36; ++q) {
    g.indom(q) = 1;
    g.xct(1, q) = 100.0f;  // far away unless set below
  }
  g.xct(1, 8) = 0.0f;  // a free-surface point on the target: not a candidate
  // hull interior points: unknowns 20 + (2,2) = 26, (3,2) = 27, (2,3) = 30, (3,3) = 31
  g.xct(1, 27) = 1.0f, g.xct(1, 30) = -1.0f, g.xct(1, 31) = 0.5f;
  g.indom(31) = 0;  // not a collocation point
  g.nvec(1, 27) = 0.6f, g.nvec(2, 27) = 0.8f;
  counts.grid = &g;
  counts.isym = 1;
  in.ALENGTH = 2.0f;
  in.NTIME_PDET = 5;
  ASSERT_EQ(files(), -1) << slurp("listing");
  EXPECT_EQ(result_files.detail_point, 27);
  EXPECT_EQ(result_files.detail_panel, 6 + 2);
  const Lines l = lines_of("detail.pan");
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], " Detailed panel data at ntime =            5");
  EXPECT_EQ(l[1], " Panel: k  =           27");
  EXPECT_EQ(l[2], " Panel: j  =            8");
  EXPECT_NE(l[3].find("2.00000000"), std::string::npos) << l[3];
  EXPECT_EQ(l[3].find("-"), std::string::npos) << l[3];  // the second candidate, at x = -1, is not reported
  EXPECT_NE(l[4].find("0.800000012"), std::string::npos) << l[4];
  EXPECT_EQ(l[5], " Symmetric panel: k2 =           63");
  fio::close_all_units();

  // a model without wet hull points: point 0, its coordinates 0
  const panel_model::Grid empty;
  counts.grid = &empty;
  result_files = {};
  ASSERT_EQ(files(), -1);
  EXPECT_EQ(result_files.detail_point, 0);
  EXPECT_EQ(lines_of("detail.pan").at(1), " Panel: k  =            0");
  fio::close_all_units();

  in.NTIME_PDET = -1;
  fs::remove("detail.pan");
  result_files = {};
  ASSERT_EQ(files(), -1);
  EXPECT_FALSE(fs::exists("detail.pan"));
  EXPECT_EQ(units().detail_pan, 0);
}

// The animation output: FILEWP gets ".vtf" and the viewer file of that name is created.
TEST_F(Files, AnimationOutput) {
  in.FILEWP = fit("anim", 200);
  in.ANIMTYPE = "vtf";
  ASSERT_EQ(files(), -1);
  EXPECT_EQ(slurp("listing").find("WARNING"), std::string::npos);
  EXPECT_TRUE(fs::exists("anim.vtf"));
  EXPECT_NE(units().anim[0], 0);
  fio::close_all_units();
  services::vtf_close();
}

}  // namespace
}  // namespace kelvo::solver::test
