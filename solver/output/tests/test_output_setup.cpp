// The result files on a real model: the shipped Wigley hull (coarse mesh) meshed by kelvo_mesh
// and set up by kelvo_setup, the solver's run with its default items (the series with their
// headers and a record at time 0 and after every step), then the records of time 0 through the
// entry of the output step.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "solver/driver/open_result_files.hpp"
#include "solver/files/force_records.hpp"
#include "solver/output/output_step.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/series_reader.hpp"
#include "solver/driver/tests/solve_fixture.hpp"

namespace kelvo::solver::test {
namespace {

std::string read_text(const fs::path& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SolveRun, WigleyResultFilesFromTimeZero) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f, fs::copy_options::overwrite_existing);
  std::string mesh = read_text(ex / "defaults.inp");
  mesh = std::regex_replace(mesh, std::regex("NBX = 40"), "NBX = 10");
  mesh = std::regex_replace(mesh, std::regex("NBZ = 12"), "NBZ = 5");
  spit("defaults.inp", mesh);
  ASSERT_EQ(run_program(KELVO_MESH_PROGRAM, {"/INPUT=defaults.inp", "/MODE=BATCH"}), 0);
  ASSERT_EQ(run_program(KELVO_SETUP_PROGRAM, {"/INPUT=setup"}), 0) << read_text("setup.LIS");
  spit("solve.inp",
       "&KELVO_INP\n ALENGTH = 100.0, GRAV = 9.81, DENSITY = 1025.0,\n"
       " FILE_TVG = 'wigley.tvg', FILE_FS = '0', FILE_DRYGEO = '0', FILEJOU = 'wigley', FILESTATUS = 'replace',\n"
       " SPEEDX = 0.0, TSTEP = 0.1, TMAX = 20.0, MODE = 3, LOUTGLO = F,\n"
       " NOMEGA = 1, PERIOD = 8.0, AMPLTD = 1.0, BETA = 180.0, PHASE = 0.0,\n"
       " FILEFRC = 'wigley.frc', FILEMOT = 'wigley.mot', SHIPPAR = 'wigley.par'\n/\n");

  // the input phase opens the journals of the set-up run and makes the series with their headers;
  // the run writes a record at time 0 and one after every step
  const RunOutcome o = run({"/INPUT=solve"});
  const std::string lis = read_text("solve.LIS");
  EXPECT_EQ(o.status, 0) << lis;
  EXPECT_EQ(lis.find("does not exist"), std::string::npos) << lis;
  auto header = [](const std::string& file) {
    std::vector<std::string> l = lines_of(file);
    EXPECT_EQ(l.size(), 3u + 201u) << file;
    l.resize(std::min<std::size_t>(l.size(), 3));
    return l;
  };
  EXPECT_EQ(header("wigley.frc"),
            (std::vector<std::string>{"title=\"wave force and moment\"", variables_line('f', 6), "zone"}));
  for (const char* m : {"wigley.mot", "wigley.mot_vel", "wigley.mot_acc"})
    EXPECT_EQ(header(m), (std::vector<std::string>{"title=\"response\"", variables_line('d', 6), "zone"})) << m;
  EXPECT_TRUE(fs::exists("wigley.par"));
  ASSERT_EQ(solve_main_state.nstep, 200);

  // the records of time 0 on the model of that run: forced heave of 1 cm at rest
  MotionHistories h;
  h.allocate(6);
  BodyAttitude att(6);
  PressureForces p;
  p.resize(6);
  p.f_mem(3) = 0.002f;  // FM: with the default D3_OSCILLATION_MOMENTS the force less the local-flow terms
  h.sdis(4, 3) = 0.01f;
  force_module.allocate(6, 0);
  input::KelvoInp& in = *solve_main_state.items;
  RunControl rc;
  const int status = run_with_listing("again.LIS", [&] {
    ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
    ResultFilesArgs a;
    a.items = &in;
    a.anim_first_step = &solve_main_state.anim_first_step;
    FILES(a);
    output_state = {};
    output_state.sources.motion = &h;
    output_state.sources.attitude = &att;
    output_state.sources.pressure_forces = &p;
    output_main_call(in, rc);
  });
  EXPECT_EQ(status, -1) << read_text("again.LIS");
  const FortranRead frc = fortran_read("wigley.frc", 3, 8), mot = fortran_read("wigley.mot", 3, 8);
  ASSERT_EQ(frc.records, 1);
  ASSERT_EQ(mot.records, 1);
  EXPECT_EQ(frc.values[0], 0.0);
  EXPECT_NEAR(frc.values[3], 0.002 * 1025.0 * 9.81 * 1e6, 1.0);  // the oscillation force in N
  EXPECT_NEAR(frc.values[7], 1.0, 1e-6);                         // wav: the heave in m
  EXPECT_NEAR(mot.values[3], 1.0, 1e-6);
  EXPECT_EQ(mot.values[7], 0.0);
  output_state = {};
  force_module = {};
  (void)o;
}

}  // namespace
}  // namespace kelvo::solver::test
