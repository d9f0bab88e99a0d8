// The result reading: a time-domain result file of kelvo_snapshots and frequency-domain result
// databases read into the panels, the frame, the motions, the forces and the pressures.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "stru/tests/result_db_fixture.hpp"

namespace kelvo::stru::test {
namespace {

using snapshots::test::SolverRun;

// R = Rz(az) Ry(ay) Rx(ax) of the panel model's placement (degrees), in double precision.
struct Rotation {
  double r[3][3];
  Rotation(double heel, double trim, double rotz) {
    const double d = 3.1415925 / 180.0;
    const double c1 = std::cos(heel * d), s1 = std::sin(heel * d), c2 = std::cos(trim * d), s2 = std::sin(trim * d);
    const double c3 = std::cos(rotz * d), s3 = std::sin(rotz * d);
    const double m[3][3] = {{c2 * c3, s1 * s2 * c3 - c1 * s3, c1 * s2 * c3 + s1 * s3},
                            {c2 * s3, s1 * s2 * s3 + c1 * c3, c1 * s2 * s3 - s1 * c3},
                            {-s2, s1 * c2, c1 * c2}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  }
  // T v with T = R transposed.
  std::array<double, 3> turn(double x, double y, double z) const {
    std::array<double, 3> o{};
    for (int i = 0; i < 3; ++i) o[static_cast<std::size_t>(i)] = r[0][i] * x + r[1][i] * y + r[2][i] * z;
    return o;
  }
};

void expect_vector(const float* got, const std::array<double, 3>& want, double tol, const std::string& what) {
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[c], want[static_cast<std::size_t>(c)], tol) << what << " component " << c + 1;
}

class TimeDomainResults : public ResultDb {
 protected:
  // The snapshot run on the instants 0, 0.5 and 1.0 with the placement heel 5, trim -3 degrees.
  void write_snapshots(SolverRun& s) {
    s.tvg_placement = " 0.0 0.0 0.0 5.0 -3.0 0.0\n F\n";
    s.write();
    snapshots::test::spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TSTART = 0, TLAST = 1.0, "
                                       "DELT = 0.5, NSTEP = 2 /\n");
    const MainRun r = run_main({});
    ASSERT_EQ(r.stop, -1);
    reset_stru_modules();
  }
};

TEST_F(TimeDomainResults, ASnapshotFileReadBackFieldByField) {
  SolverRun s;
  s.motion = true;
  s.point_forces = true;
  s.p0 = 100.0f;
  write_snapshots(s);
  scale_inputs("out", "IRESTYP = 1", 1, 1);
  start_database();
  transfer_result_file = copy_interface_file;
  stru_parameters.NPOINT = 50;
  int status = -99;
  ASSERT_EQ(restore("out", 1, status), -1);
  ASSERT_EQ(status, 0);
  const HydroResults& h = hydro_results;
  const TdStore& td = td_store;
  const Rotation R(5.0, -3.0, 0.0);
  EXPECT_TRUE(h.time_domain);
  EXPECT_FLOAT_EQ(h.g, 9.81f);
  EXPECT_FLOAT_EQ(h.rho_g, 9.81f);
  EXPECT_EQ(h.depth, -1.0f);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(h.T(i, j), R.r[j - 1][i - 1], 1e-6) << i << "," << j;
  ASSERT_EQ(h.NPANEL, 4);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    expect_vector(&h.centroid(1, k), R.turn(k, 0.5, -0.5), 2e-6 * k, "centroid");
    expect_vector(&h.normal(1, k), R.turn(0, 0, -1), 1e-6, "normal");
    expect_vector(&h.corner(1, 3, k), R.turn(k, 2, -2), 4e-6 * k, "corner 3");
    EXPECT_FLOAT_EQ(h.area(k), 0.25f * static_cast<float>(k));
  }
  EXPECT_EQ(h.PRESSURE_LAYOUT, 1);
  ASSERT_EQ(td.NSETS, 3);
  const double time[3] = {0.0, 0.5, 1.0};
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(td.TD_TIME(j), static_cast<float>(time[j - 1]));
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(td.TD_PRESSURE(k, j), 100.0 + k + time[j - 1], 1e-4);
  }
  // motions of every record: translations 1, 2, 3, rotations 180, 5, 6 degrees
  const double d = 3.1415925 / 180.0, g = 9.81;
  const double phi = static_cast<float>(180 * d), theta = static_cast<float>(5 * d);
  const auto grav = R.turn(g * std::sin(theta), -g * std::sin(phi) * std::cos(theta), -g * std::cos(phi) * std::cos(theta));
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    expect_vector(&td.TD_GRAVITY(1, j), grav, 1e-5, "gravity");
    expect_vector(&td.TD_VELOCITY(1, j), R.turn(1, 2, 3), 1e-5, "velocity");
    expect_vector(&td.TD_VELOCITY(4, j), R.turn(180 * d, 5 * d, 6 * d), 1e-5, "angular velocity");
    expect_vector(&td.TD_ACCELERATION(4, j), R.turn(180 * d, 5 * d, 6 * d), 1e-5, "angular acceleration");
    for (int p = 1; p <= 2; ++p) expect_vector(&td.TD_POINT_FORCE(1, j, p), R.turn(p, 10 * p, 100 * p), 1e-4, "point force");
  }
  EXPECT_EQ(td.NPT, 2);
  EXPECT_EQ(stru_parameters.NPOINT, 2) << "lowered to the points of the file";
  EXPECT_EQ(td.NBELOAD, 0) << "no slender-element model";
}

TEST_F(TimeDomainResults, HydrostaticPartTakenOutAndLinearGravity) {
  SolverRun s;
  s.motion = true;
  s.motion_values = {0, 0, 0, 0, 5, 0};  // pitch 5 degrees only
  s.p0 = -1.0f;                          // panel 1 at time 0: pressure exactly 0
  write_snapshots(s);
  // every panel centre at depth -2
  std::ostringstream geo;
  geo << " 4\n";
  for (int k = 1; k <= 4; ++k) geo << " 0 0 0\n 1 0 0\n 1 1 0\n 0 1 0\n " << k << " 0.5 -2.0\n 0 0 -1\n 1.0\n";
  snapshots::test::spit("press_geo", geo.str());
  const MainRun r = run_main({});
  ASSERT_EQ(r.stop, -1);
  reset_stru_modules();
  scale_inputs("out", "IRESTYP = 1", 1, 1);
  start_database();
  transfer_result_file = copy_interface_file;
  stru_parameters.LIN_SNAP = true;
  int status = -99;
  ASSERT_EQ(restore("out", 0, status), -1);
  ASSERT_EQ(status, 0);
  const TdStore& td = td_store;
  const double rho_g = 9.81;
  EXPECT_EQ(td.TD_PRESSURE(1, 1), 0.0f) << "a zero pressure stays 0";
  const double time[3] = {0.0, 0.5, 1.0};
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 4; ++k) {
      if (j == 1 && k == 1) continue;
      EXPECT_NEAR(td.TD_PRESSURE(k, j), -1.0 + k + time[j - 1] - 2.0 * rho_g, 1e-4) << k << " " << j;
    }
  const Rotation R(5.0, -3.0, 0.0);
  const double theta = static_cast<float>(5 * 3.1415925 / 180.0), g = 9.81;
  for (int j = 1; j <= 3; ++j) expect_vector(&td.TD_GRAVITY(1, j), R.turn(g * theta, 0, -g), 1e-5, "linear gravity");
}

TEST_F(TimeDomainResults, PressuresFromTheTimeHistory) {
  SolverRun s;
  s.irestyp = 3;
  s.p0 = 10.0f;
  write_snapshots(s);
  scale_inputs("out", "IRESTYP = 3", 2, 8);
  start_database();
  transfer_result_file = copy_interface_file;
  int status = -99;
  ASSERT_EQ(restore("out", 1, status), -1);
  ASSERT_EQ(status, 0);
  const auto l = listing();
  EXPECT_TRUE(has_line(l, "IRESTYP =            3"));
  EXPECT_TRUE(has_line(l, "Read panel pressures from time history instead."));
  EXPECT_TRUE(has_line(l, "Pressure array has been allocated."));
  const TdStore& td = td_store;
  EXPECT_EQ(hydro_results.PRESSURE_LAYOUT, 1);
  const double time[3] = {0.0, 0.5, 1.0};
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 4; ++k) {
      if (j == 1 && k == 1) continue;  // the file's one pressure record, written unscaled
      EXPECT_NEAR(td.TD_PRESSURE(k, j), 4.0 * (10.0 + k + time[j - 1]), 1e-4) << k << " " << j;
    }
  EXPECT_NEAR(td.TD_PRESSURE(1, 1), 11.0, 1e-5) << "the W1PANPRE record overwrites the time history";

  // a time history of another panel count
  SolverRun other = s;
  other.npan = 5;
  other.write();
  snapshots::test::spit("press_geo", "");  // the result file stays the one of four panels
  reset_stru_modules();
  stop_database();
  start_database();
  transfer_result_file = copy_interface_file;
  ASSERT_EQ(restore("out", 1, status), -1);
  EXPECT_EQ(status, TH_PANEL_COUNT);
}

TEST_F(TimeDomainResults, SlenderElementLoadsWithAnAuxiliaryForce) {
  SolverRun s;
  s.slender = true;
  s.aux = true;
  write_snapshots(s);
  scale_inputs("out", "IRESTYP = 1", 1, 1);
  start_database();
  transfer_result_file = copy_interface_file;
  stru_parameters.MOR_TOPSEL = 1;
  int status = -99;
  ASSERT_EQ(restore("out", 0, status), -1);
  ASSERT_EQ(status, 0);
  const TdStore& td = td_store;
  const Rotation R(5.0, -3.0, 0.0);
  ASSERT_EQ(td.NBELOAD, 2);
  ASSERT_EQ(td.NBNLOAD, 2) << "the slender-element node and the auxiliary-force node";
  EXPECT_EQ(td.TD_NODE_NO(1), 31);
  EXPECT_EQ(td.TD_NODE_NO(2), 99);
  EXPECT_EQ(td.TD_ELEM_NO(1), 7);
  ASSERT_EQ(td.HS_NBNODE, 1) << "the section-load file has lines for the slender-element nodes only";
  EXPECT_EQ(td.HS_NODE_NO(1), 31);
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    expect_vector(&td.TD_NODE_LOAD(1, 2, j), R.turn(1, 2, 3), 1e-5, "auxiliary force");
    expect_vector(&td.TD_NODE_LOAD(4, 2, j), R.turn(4, 5, 6), 1e-5, "auxiliary moment");
    // the result file's loads: q = F / (h |w|) of the sections, the node force
    expect_vector(&td.TD_ELEM_LOAD(1, 1, j), R.turn(1, 2, 3), 1e-5, "line load of section 1");
    expect_vector(&td.TD_ELEM_LOAD(1, 2, j), R.turn(1, 1, 1), 1e-5, "line load of section 2");
    EXPECT_EQ(td.TD_ELEM_POS(2, 1, j), 2.0f);
    expect_vector(&td.TD_NODE_LOAD(1, 1, j), R.turn(3, 3, 3), 1e-5, "slender node force");
    // the section-load file's lines
    expect_vector(&td.HS_ELEM_LOAD(1, 1, j), R.turn(10, 20, 30), 1e-4, "section-file load 1");
    expect_vector(&td.HS_ELEM_LOAD(1, 2, j), R.turn(10, 10, 10), 1e-4, "section-file load 2");
    EXPECT_EQ(td.HS_ELEM_POS(1, 2, j), 2.0f);
    EXPECT_EQ(td.HS_ELEM_POS(2, 2, j), 1.0f);
    expect_vector(&td.HS_NODE_LOAD(1, 1, j), R.turn(30, 30, 30), 1e-4, "section-file node force");
  }
  EXPECT_EQ(td.HS_ELEM_NO(2), 7);

  // a section-load file of fewer snapshots than result sets ends the run
  std::vector<std::string> lines = lines_of("out_HsOutPut");
  std::string cut;
  for (std::size_t i = 0; i < lines.size() * 2 / 3; ++i) cut += lines[i] + "\n";
  snapshots::test::spit("out_HsOutPut", cut);
  reset_stru_modules();
  stop_database();
  start_database();
  transfer_result_file = copy_interface_file;
  stru_parameters.MOR_TOPSEL = 1;
  EXPECT_EQ(restore("out", 0, status), 0);
  EXPECT_TRUE(has_line(listing(), "Error while reading file : out_HsOutPut"));
  // with ISTATIC on the file is not read
  reset_stru_modules();
  stop_database();
  start_database();
  transfer_result_file = copy_interface_file;
  stru_parameters.MOR_TOPSEL = 1;
  ASSERT_EQ(restore("out", 1, status), -1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(td_store.HS_NBNODE, 0);
  EXPECT_EQ(td_store.NBNLOAD, 2);
}

}  // namespace
}  // namespace kelvo::stru::test
