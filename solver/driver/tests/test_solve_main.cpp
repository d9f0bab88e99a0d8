// The solver's input phase as a whole: every stop of its failure table (the message, nothing
// written after it, exit status 1), and a half and a full model through to the load files with
// the listing, the namelist echo, debug.log and time.info.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "solver/regulators/regulators.hpp"
#include "solver/core/messages.hpp"
#include "solver/driver/tests/solve_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The listing line of a run whose input phase is complete (the set-up sequence that follows
// stops at the fixture's empty journals).
const std::string kLastLine(kInputPhaseEnd);

// Makes the working directory a new folder whose path has exactly n characters.
void enter_dir_of_length(std::size_t n) {
  fs::path p = fs::current_path();
  std::string s = p.string();
  ASSERT_LT(s.size() + 2, n) << "the scratch folder is too deep for this case";
  while (s.size() < n) {
    const std::size_t room = n - s.size() - 1;  // after the separator
    const std::size_t part = room > 200 ? (room - 200 < 2 ? room - 2 : 200) : room;
    s += '/';
    s.append(part, 'd');
  }
  fs::create_directories(s);
  fs::current_path(s);
  ASSERT_EQ(fs::current_path().string().size(), n);
}

// "..." in the pattern stands for any text (a path, a reason); the rest must match in order.
bool matches(const std::string& line, const std::string& pattern) {
  std::size_t at = 0, from = 0;
  bool open_start = false;
  while (true) {
    const std::size_t dots = pattern.find("...", from);
    const std::string piece = pattern.substr(from, dots == std::string::npos ? std::string::npos : dots - from);
    const std::size_t found = open_start ? line.find(piece, at) : (line.compare(at, piece.size(), piece) == 0 ? at : std::string::npos);
    if (found == std::string::npos) return false;
    at = found + piece.size();
    if (dots == std::string::npos) return at == line.size();
    from = dots + 3;
    open_start = true;
    if (from == pattern.size()) return true;
  }
}

enum class Where { Listing, Stdout, Stderr };

struct FailureCase {
  const char* name;
  std::function<void()> prepare;  // runs in the case's folder (and may move into another)
  Where where;
  std::vector<std::string> message;   // the last lines written there
  std::vector<std::string> absent;    // files the run must not have written
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SolveFailure : public SolveRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SolveFailure, MessageThenStop) {
  const FailureCase& c = GetParam();
  panel_fixture::write("hull.tvg", half_model());
  c.prepare();
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1) << o.err;
  std::vector<std::string> got;
  switch (c.where) {
    case Where::Listing:
      got = lines_to_last_text("run.LIS");
      break;
    case Where::Stdout:
    case Where::Stderr: {
      std::istringstream in(c.where == Where::Stdout ? o.out : o.err);
      for (std::string l; std::getline(in, l);) got.push_back(l);
      while (!got.empty() && got.back().empty()) got.pop_back();
      break;
    }
  }
  ASSERT_GE(got.size(), c.message.size()) << o.out << o.err;
  for (std::size_t i = 0; i < c.message.size(); ++i)
    EXPECT_TRUE(matches(got[got.size() - c.message.size() + i], c.message[i]))
        << got[got.size() - c.message.size() + i] << "\n  expected: " << c.message[i];
  for (const std::string& f : c.absent) EXPECT_FALSE(fs::exists(f)) << f;
  // time.info has its start lines whatever happened after them (unless it is the failure).
  if (std::string(c.name) != "ProgressFileCannotBeOpened") {
    EXPECT_EQ(lines_of("time.info").size(), 8u);
  }
}

const char* kBase = "FILE_FS = '0'";

INSTANTIATE_TEST_SUITE_P(
    Table, SolveFailure,
    ::testing::Values(
        FailureCase{"ProgressFileCannotBeOpened", [] { fs::create_directories("time.info/inside"); }, Where::Stderr,
                    {"ERROR: Unable to open the progress file time.info..."}, {"run.LIS"}},
        FailureCase{"WorkingDirectoryTooLong", [] { enter_dir_of_length(259); }, Where::Stderr,
                    {"ERROR: The path of the working directory /...exceeds the limit of 259 characters."},
                    {"run.LIS"}},
        FailureCase{"InputPathTooLong",
                    [] {
                      enter_dir_of_length(252);  // 252 + 1 + 7 = 260
                      write_input("run", kBase);
                    },
                    Where::Stderr, {"ERROR: The path of the input file /..."}, {"run.LIS"}},
        FailureCase{"ListingBackupTooLong",
                    [] {
                      enter_dir_of_length(248);  // 248 + 1 + 11 = 260, the listing itself fits
                      write_input("run", kBase);
                      spit("run.LIS", "old listing\n");
                    },
                    Where::Stdout, {" ERROR: Too long file name of .LIS.bak"}, {"run.LIS.bak"}},
        FailureCase{"InputFileMissing", [] {}, Where::Listing,
                    {"ERROR: The input file run.inp does not exist!!!"}, {"run.log_nml"}},
        FailureCase{"InputFileCannotBeOpened", [] { fs::create_directories("run.inp"); }, Where::Listing,
                    {" ERROR: Unable to open rundata file"}, {"run.log_nml"}},
        FailureCase{"NamelistLogPathTooLong",
                    [] {
                      enter_dir_of_length(248);
                      write_input("run", kBase);
                    },
                    Where::Listing, {" ERROR: Too long file name of .log_nml"}, {"run.log_nml"}},
        FailureCase{"NamelistLogBackupTooLong",
                    [] {
                      enter_dir_of_length(244);  // 244 + 1 + 15 = 260 for run.log_nml.bak
                      write_input("run", kBase);
                      spit("run.log_nml", "old echo\n");
                    },
                    Where::Listing, {" ERROR: Too long file name of .log_nml.bak"}, {"run.log_nml.bak"}},
        FailureCase{"NamelistLogCannotBeOpened",
                    [] {
                      write_input("run", kBase);
                      fs::create_symlink("no-such-dir/echo", "run.log_nml");
                    },
                    Where::Listing, {" ERROR: Unable to open log_nml file."}, {"debug.log"}},
        FailureCase{"DragFileMissing", [] { write_input("run", "FILE_DRAG = 'nodrag.nml'"); }, Where::Listing,
                    {" ERROR: Unable to open file: nodrag.nml", "...nodrag.nml..."}, {"debug.log"}},
        FailureCase{"DebugLogCannotBeOpened",
                    [] {
                      write_input("run", kBase);
                      fs::create_directories("debug.log/inside");
                    },
                    Where::Listing, {" ERROR: Unable to debug.log file."}, {}},
        FailureCase{"WetSheetWithFourElements",
                    [] {
                      write_input("run", kBase);
                      panel_fixture::write("hull.tvg", half_model(4));
                    },
                    Where::Listing,
                    {"ERROR: Too few elements on some wet patches.",
                     "       The minimum number of elements on each wet patch is 5."},
                    {}},
        FailureCase{"RegulatorFileMissing", [] { write_input("run", "FILE_REG = 'noreg.dat'"); }, Where::Listing,
                    {" ERROR: Unable to open file: noreg.dat", "...noreg.dat..."}, {}}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// Panel-type counts of a model, from its patches: panels and coefficients of the hull patches
// (of those that are wet) and of the free-surface patches.
panel_model::PanelTypes counts_of(const panel_fixture::Model& m) {
  panel_model::PanelTypes t;
  for (const auto& p : m.patches) {
    const int pan = p.n1 * p.n2, tot = (p.n1 + 2) * (p.n2 + 2);
    if (p.kp == 2) {
      t.nkp2pan += pan;
      t.nkp2tot += tot;
      if (p.mp == 1) {
        t.nbodpan += pan;
        t.nbodtot += tot;
      }
    } else if (p.kp == 3) {
      t.nfspan += pan;
      t.nfstot += tot;
    }
  }
  return t;
}

int unknowns_of(const panel_fixture::Model& m) {
  int n = 0;
  for (const auto& p : m.patches) n += (p.n1 + 2) * (p.n2 + 2);
  return n;
}

// The values of a dump line after its 20-character label.
std::vector<float> dump_values(const std::string& line, std::size_t from) {
  std::vector<float> v;
  for (std::size_t at = from; at + 14 <= line.size(); at += 14) v.push_back(std::stof(line.substr(at, 14)));
  return v;
}

class SolvePhase : public SolveRun {};

TEST_F(SolvePhase, HalfModelThroughToTheLoadFiles) {
  const panel_fixture::Model model = half_model();
  panel_fixture::write("hull.tvg", model);
  write_input("run", "IJET = 2, IRUD = 3, JET_VL = 1.5, 2.5, RUD_CL = 3*0.5, NPROP = 1");
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1) << o.err;
  // stderr holds only the failed run's repeat of the listing's stop line
  EXPECT_EQ(o.err.rfind("kelvo_solve: the run failed (exit status 1); see run.LIS\n", 0), 0u) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;

  // The listing: banner, then the phase, ending with the stop after it.
  const auto lis = lines_to_last_text("run.LIS");
  ASSERT_GT(lis.size(), 20u);
  EXPECT_EQ(lis[17], std::string(24, ' ') + "*   K E L V O _ S O L V E      *");
  EXPECT_EQ(input_phase_end(lis), kLastLine);
  // The namelist log names the input file (the reader's echo of the group is its "2" twin);
  // debug.log has replaced it on unit 123.
  EXPECT_EQ(lines_of("run.log_nml").at(0), "Reading namelist data from: run.inp");
  EXPECT_NE(slurp("run.log_nml2").find("&KELVO_INP"), std::string::npos);
  const auto dbg = lines_of("debug.log");

  // Panel types: the pre-scan's values, which match those of the model.
  const panel_model::PanelTypes t = counts_of(model);
  const std::pair<std::string, int> types[] = {{" nbodpan: ", t.nbodpan}, {" nbodtot: ", t.nbodtot},
                                               {" nkp2pan: ", t.nkp2pan}, {" nkp2tot: ", t.nkp2tot},
                                               {" nfspan: ", t.nfspan},   {" nfstot: ", t.nfstot}};
  auto at = std::find_if(dbg.begin(), dbg.end(), [](const std::string& l) { return l.rfind(" nbodpan: ", 0) == 0; });
  ASSERT_NE(at, dbg.end());
  for (const auto& [label, value] : types) {
    ASSERT_NE(at, dbg.end());
    EXPECT_EQ(at->rfind(label, 0), 0u) << *at;
    EXPECT_EQ(std::stoi(at->substr(label.size())), value) << label;
    ++at;
  }
  EXPECT_EQ(panel_model::grid.types.nfstot, t.nfstot);

  // The exact mirror image: the symmetry check finds nothing.
  const char* sym[] = {" SUM(veldif)              = ", " MAXVAL(abs(veldif(1,:))) = ", " MAXVAL(abs(veldif(2,:))) = ",
                       " MAXVAL(abs(veldif(3,:))) = "};
  for (const char* label : sym) {
    auto l = std::find_if(dbg.begin(), dbg.end(), [&](const std::string& x) { return x.rfind(label, 0) == 0; });
    ASSERT_NE(l, dbg.end()) << label;
    EXPECT_EQ(std::stof(l->substr(std::string(label).size())), 0.0f) << *l;
  }
  EXPECT_TRUE(arrays.veldif.empty());

  // The result files' trace line, then two dumps of rcij: the label right-justified in 20
  // characters and its 36 values in fields of 14; the input phase ends there, the set-up
  // sequence's trace follows.
  auto files = std::find(dbg.begin(), dbg.end(), " Enter FILES...");
  ASSERT_NE(files, dbg.end());
  ASSERT_GT(dbg.end() - files, 3);
  EXPECT_EQ(files[3].rfind(" Enter ", 0), 0u) << files[3];
  for (int k = 1; k <= 2; ++k) {
    const std::string& d = files[k];
    EXPECT_EQ(d.substr(0, 20), " rcij from *****    ");
    EXPECT_EQ(d.size(), 20u + 36u * 14u);
    EXPECT_EQ(dump_values(d, 20), std::vector<float>(36, 0.0f));
  }

  // The values of the phase.
  const SolveMainModule& st = solve_main_state;
  EXPECT_EQ(st.nstep, 13);
  EXPECT_EQ(st.n_boundary_panel, unknowns_of(model));
  EXPECT_EQ(st.n_boundary_panel_asym, unknowns_of(model));
  EXPECT_EQ(st.sheet_count_output, 2 * static_cast<int>(model.patches.size()));
  EXPECT_EQ(st.total_panel_count, 2 * (t.nkp2pan + t.nfspan));
  EXPECT_EQ(st.items->IRUD, 5);
  EXPECT_EQ(st.items->RUD_CL(3), 0.5f);
  EXPECT_EQ(st.items->RUD_CL(4), 1.5f);
  EXPECT_EQ(st.items->RUD_CL(5), 2.5f);
  EXPECT_EQ(st.device_count, 1 + 5);  // NPROP + IRUD, no fins, no auxiliary modes, no springs
  EXPECT_EQ(st.anim_step_count, 13);
  EXPECT_EQ(st.anim_last_step, 13);
  EXPECT_EQ(st.reg_input_unit, 0);
  EXPECT_EQ(st.reg_output_unit, 0);
  EXPECT_EQ(st.items->ANIMTYPE, "vtf");
  EXPECT_EQ(st.dry_node_count_output, 0);

  // time.info: its start lines, nothing else yet.
  const auto ti = lines_of("time.info");
  ASSERT_EQ(ti.size(), 8u);
  EXPECT_EQ(ti[0].rfind(" START:  date yyyymmdd = ", 0), 0u);
}

TEST_F(SolvePhase, FullModelHasNoSymmetryCheck) {
  const panel_fixture::Model model = full_model();
  panel_fixture::write("hull.tvg", model);
  write_input("run", "FILE_FS = '0'");
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine);
  EXPECT_EQ(slurp("debug.log").find("veldif"), std::string::npos);
  EXPECT_EQ(solve_main_state.n_boundary_panel_asym, 1);
  EXPECT_EQ(solve_main_state.total_panel_count, counts_of(model).nkp2pan);
}

// The number of steps from the input's span and step (in the input's units; the input
// processing makes both nondimensional by the same factor).
TEST_F(SolvePhase, NumberOfStepsFromTheInput) {
  const struct {
    const char* tmax;
    int nstep;
  } cases[] = {{"1.3", 13}, {"1.34", 13}, {"1.39", 14}, {"0.095", 1}};  // a run of no step is refused
  panel_fixture::write("hull.tvg", half_model());
  for (const auto& c : cases) {
    write_input("run", std::string("TMAX = ") + c.tmax);
    const RunOutcome o = run({"/INPUT=run"});
    ASSERT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine) << o.err;
    EXPECT_EQ(solve_main_state.nstep, c.nstep) << c.tmax;
  }
}

// The animation format: the key ANIM when it is a usable value, else "vtf"; the namelist item
// overrides either.
TEST_F(SolvePhase, AnimationFormatFromTheKey) {
  const struct {
    std::vector<std::string> args;
    const char* item;
    const char* animtype;
  } cases[] = {{{"/INPUT=run", "/ANIM=byu"}, "", "byu"},
               {{"/INPUT=run", "/ANIM=abcd"}, "", "vtf"},
               {{"/INPUT=run"}, "", "vtf"},
               {{"/INPUT=run", "/ANIM=byu"}, "ANIMTYPE = 'xyz'", "xyz"}};
  panel_fixture::write("hull.tvg", half_model());
  for (const auto& c : cases) {
    write_input("run", c.item);
    const RunOutcome o = run(c.args);
    ASSERT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine) << o.err;
    EXPECT_EQ(solve_main_state.items->ANIMTYPE, c.animtype) << c.args.back();
  }
}

// Without the key INPUT every name comes from "solve"; a prefix that names a file is read as
// the input file, though <prefix>.inp must exist too.
TEST_F(SolvePhase, PrefixAndInputFile) {
  panel_fixture::write("hull.tvg", half_model());
  write_input("solve", "");
  RunOutcome o = run({});
  EXPECT_EQ(input_phase_end(lines_to_last_text("solve.LIS")), kLastLine) << o.err;
  EXPECT_TRUE(fs::exists("solve.log_nml"));

  write_input("run", "TMAX = 1.39");
  fs::rename("run.inp", "run");
  spit("run.inp", "not a namelist\n");
  o = run({"/INPUT=run"});
  EXPECT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine) << o.err;
  EXPECT_EQ(solve_main_state.nstep, 14);
}

// The drag boxes land in the namelist log after the lines of KELVO_INP, and nowhere on the listing.
TEST_F(SolvePhase, DragBoxesEchoedAfterTheInput) {
  panel_fixture::write("hull.tvg", half_model());
  spit("drag.nml", "&DRAG_INP NDRAGBOX = 1, DB(1)%CDX = 1.25 /\n");
  write_input("run", "FILE_DRAG = 'drag.nml'");
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine) << o.err;
  const std::string echo = slurp("run.log_nml");
  const auto input = echo.find("Reading namelist data from: run.inp"), drag = echo.find(" Reading namelist data from: drag.nml");
  ASSERT_NE(drag, std::string::npos);
  EXPECT_LT(input, drag);
  EXPECT_NE(echo.find("&DRAG_INP", drag), std::string::npos);
  EXPECT_EQ(slurp("run.LIS").find("DRAG_INP"), std::string::npos);
  EXPECT_EQ(drag_inp.DB(1).CDX, 1.25f);
}

// The dry-part geometry of a linear run: the grid keeps the wet plus dry node count, the output
// takes the dry count, the reader adds no sheets, and the trace lines and dump frame it.
TEST_F(SolvePhase, DryGeometryCounts) {
  panel_fixture::write("hull.tvg", half_model());
  // A box of 8 nodes and 6 faces above the hull.
  std::string dry = " 1 8 6 24\n 1 6\n";
  for (int iz = 0; iz <= 1; ++iz)
    for (int iy = 0; iy <= 1; ++iy)
      for (int ix = 0; ix <= 1; ++ix)
        dry.append(" ").append(std::to_string(2 + 4 * ix)).append(" ").append(std::to_string(iy)).append(" ")
            .append(std::to_string(1 + iz)).append("\n");
  dry += " 1 3 4 -2\n 2 4 8 -6\n 1 5 7 -3\n 3 7 8 -4\n 1 2 6 -5\n 5 6 8 -7\n";
  spit("dry.geo", dry);
  write_input("run", "FILE_DRYGEO = 'dry.geo'");
  const RunOutcome o = run({"/INPUT=run"});
  ASSERT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine) << o.err << slurp("run.LIS");
  EXPECT_EQ(solve_main_state.dry_node_count_output, 8);
  EXPECT_EQ(arrays.nnodes, arrays.nnodes_tvg + 8);
  EXPECT_EQ(solve_main_state.sheet_count_output, 2 * 5);
  const auto dbg = lines_of("debug.log");
  auto enter = std::find(dbg.begin(), dbg.end(), " Enter READRYGEO...");
  ASSERT_NE(enter, dbg.end());
  EXPECT_EQ(enter[1].substr(0, 20), "       rcij *****   ");
  EXPECT_NE(std::find(enter, dbg.end(), " Exit READRYGEO..."), dbg.end());
}

// ---------------------------------------------------------------------------------------------
// Regulators: the regulator file read by the run's reader, the output file it names opened on
// unit 18 when the file has intermediate variables, with the title on its first line.

// A global foil (model 441) without intermediate variables and a hull fin (model 452, member 1)
// with `vars` of them.
std::string regulator_file(const std::string& output, int vars) {
  std::string text = "Fin regulators of the test\n2 0\n" + output +
                     "\n441 1 8\n1 1 1 1 90 45 3 180\n0\n452 1 13\n0 0 0 1 0 0 1 1 0 180 90 5 -90\n" +
                     std::to_string(vars) + "\n";
  for (int k = 0; k < vars; ++k) text += k == 0 ? "57" : " 59";
  return text + "\n";
}

struct RegulatorCase {
  const char* name;
  const char* file_reg;
  std::string text;   // of reg.dat
  int nrs;            // regulation systems read
  const char* output;
  bool stops;         // the run stops at the output file
  bool unit18;
};

void PrintTo(const RegulatorCase& c, std::ostream* os) { *os << c.name; }

class Regulators : public SolveRun, public ::testing::WithParamInterface<RegulatorCase> {
 protected:
  void SetUp() override {
    SolveRun::SetUp();
    regulators = {};
  }
  void TearDown() override {
    regulators = {};
    SolveRun::TearDown();
  }
};

TEST_P(Regulators, FilesAndUnits) {
  const RegulatorCase& c = GetParam();
  panel_fixture::write("hull.tvg", half_model());
  spit("reg.dat", c.text);
  write_input("run", std::string("FILE_REG = '") + c.file_reg + "'");
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1);
  const auto lis = lines_to_last_text("run.LIS");
  if (c.stops) {
    // The message, then the reason naming the file.
    ASSERT_GE(lis.size(), 2u);
    EXPECT_EQ(lis[lis.size() - 2], std::string(" ERROR: Unable to open file: ") + c.output);
    EXPECT_NE(lis.back().find(c.output), std::string::npos) << lis.back();
  } else {
    EXPECT_EQ(input_phase_end(lis), kLastLine) << o.err << slurp("run.LIS");
  }
  const SolveMainModule& st = solve_main_state;
  const bool none = c.file_reg[0] == '0';
  EXPECT_EQ(regulators.NRS, c.nrs);
  EXPECT_EQ(st.reg_input_unit, none ? 0 : 17);
  EXPECT_EQ(st.reg_unit2, 0);
  EXPECT_EQ(st.reg_output_unit, c.unit18 ? 18 : 0);
  EXPECT_EQ(regulators.iv_unit, c.unit18 ? 18 : 0);  // the unit of the nearest-panel table
  if (none) return;
  EXPECT_NE(std::find(lis.begin(), lis.end(), std::string(" Regulation Systems Input:  ") + c.file_reg), lis.end());
  if (c.unit18) {
    EXPECT_EQ(lines_of(c.output).at(0), std::string(" ").append(fit("Fin regulators of the test", 80)));
    EXPECT_EQ(st.fin_count, 1);
    EXPECT_EQ(st.device_count, 1 + input::inslv.ndof_aux + input::inslv.spring_flag);  // the hull fin
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Regulators,
    ::testing::Values(RegulatorCase{"FileNamedZero", "0", regulator_file("reg.out", 1), 0, "reg.out", false, false},
                      RegulatorCase{"FileBeginningWithZero", "0abc", regulator_file("reg.out", 1), 0, "reg.out", false,
                                    false},
                      RegulatorCase{"NoModels", "reg.dat", "Fin regulators of the test\n0 0\nreg.out\n", 0, "reg.out",
                                    false, false},
                      RegulatorCase{"NoIntermediateVariables", "reg.dat", regulator_file("reg.out", 0), 2, "reg.out",
                                    false, false},
                      RegulatorCase{"OutputFile", "reg.dat", regulator_file("reg.out", 2), 2, "reg.out", false, true},
                      RegulatorCase{"OutputFileCannotBeOpened", "reg.dat", regulator_file("no-such-dir/reg.out", 1), 2,
                                    "no-such-dir/reg.out", true, false}),
    [](const ::testing::TestParamInfo<RegulatorCase>& i) { return std::string(i.param.name); });

// A regulator file that the reader of this build cannot read stops the run naming the file.
TEST_F(SolvePhase, RegulatorFileThatCannotBeRead) {
  panel_fixture::write("hull.tvg", half_model());
  spit("reg.dat", "regulator input\n");
  write_input("run", "FILE_REG = 'reg.dat'");
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1);
  const std::string lis = slurp("run.LIS");
  EXPECT_NE(lis.find("reg.dat"), std::string::npos) << lis;
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// With cuts the phase ends by opening the load files: the x family's total file and the plot
// file named after the viewer file.
TEST_F(SolveRun, LoadFilesOfTheCuts) {
  panel_fixture::write("hull.tvg", half_model());
  write_input("run", "IFORM = 0, NLOAD1 = 1, XLOAD1 = 5, 0, 0, FILLD = 'run', FILEWP = 'anim', FILESTATUS = 'UNKNOWN'");
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1);
  ASSERT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kLastLine) << o.err << slurp("run.LIS");
  const auto total = lines_of("run_x_total.ld");
  ASSERT_EQ(total.size(), 3u);
  EXPECT_EQ(total[0], "TITLE= \"run_x_total.ld\"");
  EXPECT_NE(total[2].find(" J="), std::string::npos);
  EXPECT_EQ(std::stoi(total[2].substr(total[2].find("J=") + 2)), solve_main_state.nstep);
  const auto plot = lines_of("anim.vtf_loads345.plt");
  ASSERT_EQ(plot.size(), 4u);
  EXPECT_FALSE(fs::exists("run_y_total.ld"));
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// A free-surface sheet with 4 elements in a direction: the warning, and the run goes on.
TEST_F(SolveRun, SmallFreeSurfaceSheetIsAWarning) {
  panel_fixture::Model m = half_model();
  m.patches.back() = panel_fixture::plane(4, 5, 3, 0, {0, 1, 0}, {2.5, 0, 0}, {0, 0.4, 0});
  panel_fixture::write("hull.tvg", m);
  write_input("run", "");
  const RunOutcome o = run({"/INPUT=run"});
  const auto lis = lines_to_last_text("run.LIS");
  ASSERT_FALSE(lis.empty());
  EXPECT_EQ(input_phase_end(lis), kLastLine) << o.err;
  const auto w = std::find(lis.begin(), lis.end(), "WARNING: Too few elements on some free surface patches.");
  ASSERT_NE(w, lis.end());
  ASSERT_LT(w + 2, lis.end());
  EXPECT_EQ(w[1], "         The recommended minimum element number is 5.");
  EXPECT_EQ(w[2], std::string(39, ' '));
}

}  // namespace
}  // namespace kelvo::solver::test
