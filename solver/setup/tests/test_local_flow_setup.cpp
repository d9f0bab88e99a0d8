// The steady local flow on the journals of real set-up runs: the shipped floating hemisphere
// (radius R, centre on the waterline) meshed by kelvo_mesh and set up by kelvo_setup at zero
// speed, as the port half and as the whole hull. With potential 0 on the free surface the odd
// image of the hemisphere makes a whole sphere in rigid heave, whose added mass is
// half the displaced mass of the sphere and whose flow is a dipole:
//   heave added mass of the hemisphere  rho pi R^3 / 3
//   unit-heave potential                -R^3 z / (2 r^3)
// Also the runner of those programs (how it waits and what it says of a program that failed).
#include <signal.h>
#include <sys/time.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_files.hpp"
#include "panel_model/jouxoff.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/setup/tests/local_flow_fixture.hpp"
#include "solver/core/tests/program_runner.hpp"

namespace kelvo::solver::test {
namespace {

constexpr double kR = 5.0, kL = 10.0, kRho = 1025.0, kG = 9.81;
constexpr int kShipUnit = 24;

// The patch description of the hemisphere: sections x = R cos t from the front to the back,
// each over its half circle from the bottom up to the top; the port patch, and for a whole hull
// the starboard patch after it.
std::string hemisphere_pln(bool whole) {
  const int ncurves = 41, npts = 41;
  std::ostringstream s;
  s.precision(9);
  s << "Hemisphere R=5\n" << (whole ? 2 : 1) << "\n" << (whole ? "1 -1" : "1") << "\n" << (whole ? 0 : 1) << "\n";
  s << -kR << " " << kR << "\n";
  for (int side = 0; side < (whole ? 2 : 1); ++side) {
    s << (side == 0 ? "Port side" : "Starboard side") << "\n" << ncurves << "\n";
    for (int k = 0; k < ncurves; ++k) {
      const double t = M_PI * k / (ncurves - 1), x = kR * std::cos(t), r = kR * std::sin(t);
      s << npts << "\n";
      for (int j = 0; j < npts; ++j) {
        const double a = -M_PI / 2 + M_PI * j / (npts - 1);
        const double y = r * std::cos(a) * (side == 0 ? 1 : -1);
        s << x << " " << (std::abs(y) < 1e-12 ? 0.0 : y) << " " << kR + r * std::sin(a) << "\n";
      }
    }
  }
  return s.str();
}

// Meshes and sets up the hemisphere in folder dir, with three user off-body points beyond 2R.
void set_up_run(const fs::path& dir, bool whole) {
  fs::create_directories(dir);
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "hemisphere" / "input";
  pf::write_text(dir / "hemisphere.pln", hemisphere_pln(whole));
  fs::copy_file(ex / "defaults.inp", dir / "defaults.inp", fs::copy_options::overwrite_existing);
  std::string setup = pf::read_file(ex / "setup.inp");
  const std::string speed = "SPEEDX = 0.0";
  const auto at = setup.find(speed);
  ASSERT_NE(at, std::string::npos);
  setup.replace(at, speed.size(),
                "SPEEDX = 0.0, NOFFUDF = 3, XOFF = 0.0, 6.0, -10.0,\n"
                " YOFF = 3.0, 8.0, 4.0, ZOFF = -11.0, -8.0, -6.0");
  pf::write_text(dir / "setup.inp", setup);
  const ChainStatus st = mesh_and_set_up(dir, KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  EXPECT_EQ(st.mesh, 0) << "kelvo_mesh: " << st.mesh_ended << "\n" << pf::read_file(dir / "kelvo_mesh.lis");
  EXPECT_EQ(st.setup, 0) << "kelvo_setup: " << st.setup_ended << "\n" << pf::read_file(dir / "setup.LIS");
}

int open_old(int unit, const fs::path& file) {
  fio::OpenSpec s;
  s.file = file.string();
  s.status = "OLD";
  s.form = "UNFORMATTED";
  s.action = "READ";
  return fio::OPEN(unit, s);
}

// The printed matrices of the ship-parameter file: label -> rows.
std::vector<std::vector<double>> printed(const std::vector<std::string>& lines, const std::string& label, int n) {
  std::vector<std::vector<double>> m;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == " " + label)
      for (int r = 1; r <= n; ++r) {
        std::vector<double> row;
        const std::string& l = lines[i + static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c + 12 <= l.size(); c += 12) row.push_back(std::stod(l.substr(c, 12)));
        m.push_back(row);
      }
  return m;
}

struct HemisphereResult {
  std::vector<std::vector<double>> rla, rlb, rlc;  // printed, physical units
  std::vector<double> heave_pot, dipole;          // at the off-body points, nondimensional
};

class HemisphereLocalFlow : public LocalFlowTest {
 protected:
// The solver's state for the run in dir, the local flow, and its printout.
  static HemisphereResult local_flow_of(const fs::path& dir) {
  HemisphereResult res;
  arrays = {};
  offbody_arrays = {};
  pm::grid = {};
  pm::kinematics = {};
  SetArraydimArgs a;
  a.FILE_TVG = (dir / "hemisphere.tvg").string();
  EXPECT_FALSE(run(a).out.stopped);
  input::OPEN_INPUT_FILES(6, 10, a.FILE_TVG, "formatted");
  pm::TvgResult r;
  pm::READ_TVG(pm::grid, 10, static_cast<float>(kL), r);
  EXPECT_EQ(r.tvg_status, pm::TVG_OK);
  pm::COUNT_PANEL_TYPES(pm::grid, pm::grid.types);
  const int ntot = arrays.ntot, isym = pm::grid.isym;
  fill_rotational_normals(ntot);
  at_rest();

  offbody_arrays.jou_files_open = true;
  EXPECT_EQ(open_old(90, dir / "hemisphere.jouxoff"), 0);
  const auto o = listing_capture::run([&](int l) { SET_ARRAYDIMOFF(l, 90, ntot, 0, 3); });
  EXPECT_FALSE(o.stopped) << o.text;
  (void)fio::CLOSE(90);
  const int nev = offbody_arrays.file.NEV;

  PrelimJournalUnits u;
  u.jou1 = 81;
  u.jou1a = 82;
  u.jou2 = 83;
  u.jou1off = 84;
  u.jou1aoff = 85;
  u.jou2off = 86;
  EXPECT_EQ(open_old(u.jou1, dir / "hemisphere.jou1"), 0);
  EXPECT_EQ(open_old(u.jou2, dir / "hemisphere.jou2"), 0);
  EXPECT_EQ(open_old(u.jou1off, dir / "hemisphere.jou1off"), 0);
  EXPECT_EQ(open_old(u.jou2off, dir / "hemisphere.jou2off"), 0);
  if (isym == 1) {
    EXPECT_EQ(open_old(u.jou1a, dir / "hemisphere.jou1a"), 0);
    EXPECT_EQ(open_old(u.jou1aoff, dir / "hemisphere.jou1aoff"), 0);
  }
  const auto j = listing_capture::run([&](int l) {
    u.lis = l;
    prelim_take_over_journals(u, isym, ntot, arrays.ntota, nev, 1);
  });
  EXPECT_FALSE(j.stopped) << j.text;
  for (int unit = 81; unit <= 86; ++unit) (void)fio::CLOSE(unit);

  fio::OpenSpec ship;
  ship.file = "ship.par";
  ship.status = "REPLACE";
  EXPECT_EQ(fio::OPEN(kShipUnit, ship), 0);
  LocalArgs la = args(1);
  la.shippar_unit = kShipUnit;
  la.DENSITY = static_cast<float>(kRho);
  la.GRAV = static_cast<float>(kG);
  la.ALENGTH = static_cast<float>(kL);
  EXPECT_FALSE(run_local(la).stopped);
  EXPECT_EQ(fio::CLOSE(kShipUnit), 0);
  const auto lines = lines_of("ship.par");
  res.rla = printed(lines, "RLA:", 6);
  res.rlb = printed(lines, "RLB:", 6);
  res.rlc = printed(lines, "RLC:", 6);

  const double R = kR / kL;
  const auto& x = offbody_arrays.file.tables.off_xyz;
  for (int p = 1; p <= offbody_arrays.file.NOFF; ++p) {
    const double rr = std::sqrt(x(1, p) * x(1, p) + x(2, p) * x(2, p) + x(3, p) * x(3, p));
    res.heave_pot.push_back(offbody_arrays.off_pot1(3, p));
    res.dipole.push_back(-R * R * R * x(3, p) / (2 * rr * rr * rr));
  }
  return res;
}

};

TEST_F(HemisphereLocalFlow, AddedMassAndDipoleOfTheHalfAndTheWholeHull) {
  set_up_run("half", false);
  set_up_run("whole", true);
  const HemisphereResult half = local_flow_of("half");
  ASSERT_EQ(pm::grid.isym, 1);
  const HemisphereResult whole = local_flow_of("whole");
  ASSERT_EQ(pm::grid.isym, 0);

  const double ma = kRho * M_PI * kR * kR * kR / 3.0;
  for (const HemisphereResult* h : {&half, &whole}) {
    SCOPED_TRACE(h == &half ? "half model" : "whole model");
    ASSERT_EQ(h->rla.size(), 6u);
    ASSERT_EQ(h->rlb.size(), 6u);
    ASSERT_EQ(h->rlc.size(), 6u);
    EXPECT_GT(h->rla[2][2], 0.0);
    EXPECT_NEAR(h->rla[2][2], ma, 0.03 * ma);
    EXPECT_NEAR(h->rla[0][2], 0.0, 1e-3 * ma);
    EXPECT_NEAR(h->rla[2][0], 0.0, 1e-3 * ma);
    // at rest without m-terms no velocity or displacement coefficient
    for (int i = 0; i < 6; ++i)
      for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(h->rlb[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)], 0.0);
        EXPECT_EQ(h->rlc[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)], 0.0);
      }
    ASSERT_EQ(h->heave_pot.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
      EXPECT_NEAR(std::abs(h->heave_pot[p]), std::abs(h->dipole[p]), 0.03 * std::abs(h->dipole[p])) << p;
  }
  for (const int i : {0, 1, 2})
    EXPECT_NEAR(half.rla[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)],
                whole.rla[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)], 0.01 * ma)
        << i;
}

// The runner of the chain's programs waits for a program through signals that interrupt the
// wait (a handler installed without SA_RESTART makes waitpid fail with EINTR), so that a test
// never reads the files of a program still running; a program that does not exit is named with
// the signal that ended it.
extern "C" void note_alarm(int) {}

TEST(ProgramRunner, WaitsThroughInterruptingSignalsAndNamesHowTheProgramEnded) {
  struct sigaction sa {}, old {};
  sa.sa_handler = note_alarm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait is interrupted
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval every{{0, 20000}, {0, 20000}}, off{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  std::string ended;
  const int status = run_program("/bin/sh", {"-c", "sleep 0.3; exit 3"}, &ended);
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(ended, "exit status 3");

  EXPECT_EQ(run_program("/bin/sh", {"-c", "kill -KILL $$"}, &ended), -1);
  EXPECT_EQ(ended, "ended by signal 9 (Killed)");
  EXPECT_EQ(run_program("/nonexistent/kelvo_mesh", {}, &ended), -1);
  EXPECT_EQ(ended.rfind("not started: ", 0), 0u) << ended;
}

}  // namespace
}  // namespace kelvo::solver::test
