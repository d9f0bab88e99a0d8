// Steps of the input phase on their own: the number of steps, the animation window, the jets,
// the panel-type check against the pre-scan, the mirror check of the normals, the dumps on
// debug.log and the files opened besides the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/stop.hpp"
#include "services/vtf.hpp"

#include "solver/driver/open_result_files.hpp"
#include "solver/driver/solve_steps.hpp"
#include "solver/driver/tests/solve_fixture.hpp"

namespace kelvo::solver::test {
namespace {

TEST(SolveSteps, NumberOfSteps) {
  const struct {
    float tmax, tstep;
    int nstep;
  } cases[] = {{1.3f, 0.1f, 13}, {1.34f, 0.1f, 13}, {1.39f, 0.1f, 14}, {1.4f, 0.1f, 14},
               {0.04f, 0.1f, 0},  {100.0f, 0.5f, 200}, {0.0f, 0.1f, 0}};
  for (const auto& c : cases) EXPECT_EQ(step_count(c.tmax, c.tstep), c.nstep) << c.tmax << " / " << c.tstep;
  // The tenth of a step matters: the plain single-precision quotient falls short.
  EXPECT_EQ(static_cast<int>(1.3f / 0.1f), 12);
}

TEST(SolveSteps, AnimationWindow) {
  const struct {
    int nstep, first, interval, count, last;
  } cases[] = {{13, 1, 1, 13, 13}, {13, 3, 4, 3, 11}, {13, 13, 5, 1, 13}, {13, 14, 1, 0, 13}, {13, 20, 3, 0, 17}};
  for (const auto& c : cases) {
    int count = -1, last = -1;
    animation_window(c.nstep, c.first, c.interval, count, last);
    EXPECT_EQ(count, c.count) << c.first << " " << c.interval;
    EXPECT_EQ(last, c.last) << c.first << " " << c.interval;
  }
}

TEST(SolveSteps, JetsAreTheLastRudders) {
  auto in = std::make_unique<input::KelvoInp>();
  in->IRUD = 5;  // three rudders and the two jets, as the input reader leaves it
  in->IJET = 2;
  for (int i = 1; i <= 5; ++i) {
    in->RUD_CL(i) = 10.0f + i;
    in->RUD_DRMAX(i) = 35.0f;
    in->RUD_RATEMAX(i) = 7.0f;
  }
  for (int i = 1; i <= 2; ++i) {
    in->JET_VL(i) = 1.0f * i;
    in->JET_AR(i) = 2.0f * i;
    in->JET_XR(i) = 3.0f * i;
    in->JET_YR(i) = 4.0f * i;
    in->JET_ZR(i) = 5.0f * i;
    in->JET_K1(i) = 6.0f * i;
    in->JET_K2(i) = 7.0f * i;
    in->JET_K3(i) = 8.0f * i;
    in->JET_K4(i) = 9.0f * i;
    in->JET_K5(i) = 10.0f * i;
  }
  place_jets(*in);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(in->RUD_CL(i), 10.0f + i);
    EXPECT_EQ(in->RUD_DRMAX(i), 35.0f);
    EXPECT_EQ(in->RUD_RATEMAX(i), 7.0f);
  }
  for (int i = 1; i <= 2; ++i) {
    const int r = 3 + i;
    EXPECT_EQ(in->RUD_CL(r), in->JET_VL(i));
    EXPECT_EQ(in->RUD_AR(r), in->JET_AR(i));
    EXPECT_EQ(in->RUD_XR(r), in->JET_XR(i));
    EXPECT_EQ(in->RUD_YR(r), in->JET_YR(i));
    EXPECT_EQ(in->RUD_ZR(r), in->JET_ZR(i));
    EXPECT_EQ(in->RUD_K1(r), in->JET_K1(i));
    EXPECT_EQ(in->RUD_K2(r), in->JET_K2(i));
    EXPECT_EQ(in->RUD_K3(r), in->JET_K3(i));
    EXPECT_EQ(in->RUD_K4(r), in->JET_K4(i));
    EXPECT_EQ(in->RUD_K5(r), in->JET_K5(i));
    EXPECT_EQ(in->RUD_DRMAX(r), 0.0f);
    EXPECT_EQ(in->RUD_RATEMAX(r), 3.0f);
  }
  EXPECT_EQ(in->RUD_CL(6), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Steps that write on the listing and on debug.log.

class SolveStepRun : public SolveRun {
 protected:
  // Runs body with the listing on step.LIS and debug.log open (for reading only when
  // unwritable); the stop status or -1.
  int run_step(const std::function<void()>& body, bool unwritable = false) {
    return run_with_listing("step.LIS", [&] {
      if (unwritable) spit("debug.log", "");
      ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log", unwritable), 0);
      body();
    });
  }
};

// The panel-type counts of the model against the pre-scan: each count patched in turn.
TEST_F(SolveStepRun, PanelTypesAgainstThePreScan) {
  panel_model::PanelTypes t;
  t.nbodpan = 100;
  t.nbodtot = 196;
  t.nkp2pan = 120;
  t.nkp2tot = 240;
  t.nfspan = 25;
  t.nfstot = 49;
  auto prescan = [&] {
    arrays.nbodpan = t.nbodpan;
    arrays.nbodtot = t.nbodtot;
    arrays.nkp2pan = t.nkp2pan;
    arrays.nkp2tot = t.nkp2tot;
    arrays.nfspan = t.nfspan;
    arrays.nfstot = t.nfstot;
  };
  const struct {
    const char* name;
    int SolverArraysModule::*count;
  } counts[] = {{"nbodpan", &SolverArraysModule::nbodpan}, {"nbodtot", &SolverArraysModule::nbodtot},
                {"nkp2pan", &SolverArraysModule::nkp2pan}, {"nkp2tot", &SolverArraysModule::nkp2tot},
                {"nfspan", &SolverArraysModule::nfspan},   {"nfstot", &SolverArraysModule::nfstot}};
  prescan();
  ASSERT_EQ(run_step([&] { check_panel_types(t); }), -1);
  const std::vector<std::string> traces = {" nbodpan:          100", " nbodtot:          196", " nkp2pan:          120",
                                           " nkp2tot:          240", " nfspan:           25", " nfstot:           49"};
  EXPECT_EQ(lines_of("debug.log"), traces);
  EXPECT_EQ(slurp("step.LIS"), "");
  for (const auto& c : counts) {
    prescan();
    arrays.*c.count += 1;
    const int model = arrays.*c.count - 1;
    EXPECT_EQ(run_step([&] { check_panel_types(t); }), 0) << c.name;
    const std::vector<std::string> message = {"",
                                              " ERROR: Error in computation of panel types",
                                              " or input error",
                                              " " + std::string("       ") + c.name + " = " + std::to_string(model) +
                                                  " in the panel model, " + std::to_string(model + 1) + " in the pre-scan",
                                              ""};
    EXPECT_EQ(lines_of("step.LIS"), message) << c.name;
    // The trace lines show the pre-scan's values.
    const auto dbg = lines_of("debug.log");
    ASSERT_EQ(dbg.size(), 6u);
    const auto at = std::find_if(dbg.begin(), dbg.end(), [&](const std::string& l) {
      return l.rfind(std::string(" ").append(c.name).append(":"), 0) == 0;
    });
    ASSERT_NE(at, dbg.end());
    EXPECT_EQ(std::stoi(at->substr(at->find(':') + 1)), model + 1) << c.name;
  }
}

// The mirror check: an exact mirror image gives zeros; a point whose mirror normal is off shows
// in the sum and in the largest magnitude of its row.
TEST_F(SolveStepRun, MirrorCheckOfTheNormals) {
  const int n = 7;
  FArray<float, 2> nvec(6, 2 * n);
  for (int i = 1; i <= n; ++i) {
    const float a = 0.1f * i, b = -0.3f + 0.05f * i, c = 0.7f - 0.02f * i;
    nvec(1, i) = a, nvec(2, i) = b, nvec(3, i) = c;
    nvec(1, i + n) = a, nvec(2, i + n) = -b, nvec(3, i + n) = c;  // mirrored in y = 0
  }
  struct Fault {
    int row, point;
    float delta;
  };
  const Fault faults[] = {{0, 0, 0.0f}, {1, 3, 0.25f}, {2, 5, -0.125f}, {3, 7, 0.5f}};
  for (const Fault& f : faults) {
    FArray<float, 2> v = nvec;
    if (f.row > 0) v(f.row, f.point + n) += f.delta;
    FArray<float, 2> veldif;
    ASSERT_EQ(run_step([&] { symmetry_diagnostics(v, n, veldif); }), -1);
    // References in double: the three rows over the first n points.
    double sum = 0, largest[3] = {0, 0, 0};
    for (int i = 1; i <= n; ++i) {
      const double d[3] = {static_cast<double>(v(1, i)) - v(1, i + n), static_cast<double>(v(2, i)) + v(2, i + n),
                           static_cast<double>(v(3, i)) - v(3, i + n)};
      for (int k = 0; k < 3; ++k) {
        sum += d[k];
        largest[k] = std::max(largest[k], std::fabs(d[k]));
        EXPECT_NEAR(veldif(k + 1, i), d[k], 1e-6) << k + 1 << ", " << i;
      }
    }
    const auto dbg = lines_of("debug.log");
    ASSERT_EQ(dbg.size(), 4u);
    const std::string labels[] = {" SUM(veldif)              = ", " MAXVAL(abs(veldif(1,:))) = ",
                                  " MAXVAL(abs(veldif(2,:))) = ", " MAXVAL(abs(veldif(3,:))) = "};
    const double want[] = {sum, largest[0], largest[1], largest[2]};
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(dbg[k].rfind(labels[k], 0), 0u) << dbg[k];
      EXPECT_NEAR(std::stod(dbg[k].substr(labels[k].size())), want[k], 1e-6) << dbg[k];
    }
    if (f.row > 0) {
      EXPECT_NEAR(largest[f.row - 1], std::fabs(f.delta), 1e-6);
    }
  }
}

// The dump: the label right-justified in 20 characters, the values in storage order in fields
// of 14, 100 to a record (nmot = 12 gives 100 and 44).
TEST_F(SolveStepRun, DumpOfTheModeMatrix) {
  for (int nmot : {6, 12}) {
    FArray<float, 2> m(nmot, nmot);
    for (int j = 1; j <= nmot; ++j)
      for (int i = 1; i <= nmot; ++i) m(i, j) = 0.5f * static_cast<float>(i) - 0.03125f * static_cast<float>(j * j);
    ASSERT_EQ(run_step([&] { dump_matrix("rcij from *****    ", m); }), -1);
    const auto dbg = lines_of("debug.log");
    const std::size_t total = static_cast<std::size_t>(nmot * nmot);
    ASSERT_EQ(dbg.size(), (total + 99) / 100);
    EXPECT_EQ(dbg[0].substr(0, 20), " rcij from *****    ");
    std::vector<float> got;
    for (std::size_t r = 0; r < dbg.size(); ++r) {
      const std::size_t from = r == 0 ? 20 : 0;
      const std::size_t values = std::min<std::size_t>(100, total - 100 * r);
      ASSERT_EQ(dbg[r].size(), from + 14 * values) << r;
      for (std::size_t k = 0; k < values; ++k) got.push_back(std::stof(dbg[r].substr(from + 14 * k, 14)));
    }
    ASSERT_EQ(got.size(), total);
    for (std::size_t k = 0; k < total; ++k) EXPECT_FLOAT_EQ(got[k], m.data()[k]) << nmot << ", value " << k + 1;
  }
}

// A trace write that fails stops the run with the listing line.
TEST_F(SolveStepRun, TraceWriteFailure) {
  FArray<float, 2> m(6, 6);
  m.fill(1.0f);
  const std::function<void()> writes[] = {[&] { dump_matrix("rcij *****   ", m); },
                                          [] { trace_line("Enter FILES..."); },
                                          [] { trace_value("nbodpan: ", 3); }};
  for (const auto& w : writes) {
    EXPECT_EQ(run_step(w, true), 0);
    EXPECT_EQ(lines_of("step.LIS"), std::vector<std::string>{" ERROR: Not able to write into debug.log."});
  }
}

// The files besides the program's own: the ship-parameter file, the constant-memory flow file
// (old or new, and IBERNOULLI forced to 3), the animation names and the off-body journals.
TEST_F(SolveStepRun, FilesBesidesTheProgramsOwn) {
  struct Case {
    const char* name;
    const char* anim;
    bool memflow_exists;
  };
  for (const Case& c : {Case{"vtf", "vtf", false}, Case{"byu", "byu", true}}) {
    fs::remove_all("case");
    fs::create_directories("case");
    fs::current_path("case");
    if (c.memflow_exists) spit("flow.cst", "0.0\n");
    // the text animation files are opened with FILESTATUS ("OLD" here): they must be there
    if (std::string(c.anim) == "byu")
      for (const char* f : {"totwave.vec", "totpres.scl", "incwave.vec", "fkrpres.scl", "radwave.vec", "radpres.scl",
                            "velnormal.scl", "anim.vtf_rigidmt.tra"})
        spit(f, "");
    for (const char* ext : {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"}) spit(std::string("run") + ext, "");
    auto in = std::make_unique<input::KelvoInp>();
    in->SHIPPAR = fit("ship.par", 200);
    in->FILE_CSTMF = fit("flow.cst", 200);
    in->FILEWP = fit("anim", 200);
    in->FILEJOU = fit("run", 200);
    in->FILESTATUS = fit("OLD", 200);
    in->ANIMTYPE = c.anim;
    in->IBERNOULLI = 1;
    result_files = {};
    int first = 1;
    ResultFilesArgs a;
    a.items = in.get();
    a.prefix = "run";
    a.anim_first_step = &first;
    ASSERT_EQ(run_step([&] { FILES(a); }), -1) << c.name;
    const ResultFilesModule& rf = result_files;
    EXPECT_EQ(lines_of("step.LIS"),
              (std::vector<std::string>{" ", " Warning: when constant memory flow is to be",
                                        "          handled, ibernoulli is forced as 3.", " "}));
    EXPECT_EQ(in->IBERNOULLI, 3);
    EXPECT_EQ(rf.memflow_file_existed, c.memflow_exists ? 1 : 0);
    EXPECT_EQ(arrays.memflow_file_existed, rf.memflow_file_existed);
    EXPECT_EQ(rf.cstmf_unit, CSTMF_UNIT);
    EXPECT_EQ(rf.shippar_unit, SHIPPAR_UNIT);
    EXPECT_TRUE(fs::exists("ship.par"));
    EXPECT_TRUE(fs::exists("flow.cst"));
    EXPECT_EQ(rf.offbody_flag, 0);  // no off-body points in this run
    // FILEWP takes ".vtf" for both animation types; the converted "byu" files are named after it
    EXPECT_EQ(trimmed(in->FILEWP), "anim.vtf");
    EXPECT_EQ(rf.viewer_file, "anim.vtf");
    if (std::string(c.anim) == "byu") {
      const std::vector<std::string> names = {"anim.vtf_totwave.vec", "anim.vtf_incwave.vec", "anim.vtf_radwave.vec",
                                              "anim.vtf_totpres.scl", "anim.vtf_fkrpres.scl", "anim.vtf_radpres.scl",
                                              "anim.vtf_velnormal.scl"};
      EXPECT_EQ(rf.animation_files, names);
    } else {
      EXPECT_TRUE(rf.animation_files.empty());
    }
    // the animation files are open: the viewer file, or the text files with their headers
    EXPECT_NE(rf.RESULT_UNITS.anim[0], 0) << c.name;
    fio::close_all_units();
    services::vtf_close();
    if (std::string(c.anim) == "byu") {
      EXPECT_EQ(lines_of("totwave.vec").at(0).size(), 16u);
    } else {
      EXPECT_TRUE(fs::exists("anim.vtf"));
    }
    fs::current_path(dir_);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
