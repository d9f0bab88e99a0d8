// The result reading: a time-domain result file of kelvo_snapshots and frequency-domain result
// databases read into the panels, the frame, the motions, the forces and the pressures.
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/tests/save_fixture.hpp"
#include "stru/result_records.hpp"
#include "stru/tests/result_db_fixture.hpp"

namespace kelvo::stru::test {
namespace {

using snapshots::test::SolverRun;

// R = Rz(az) Ry(ay) Rx(ax) of the panel model's placement (degrees), in double precision.
struct Rotation {
  // Row i, column j of R, zero-based; the program's matrix T is its transpose, so T(i, j) with
  // indices from 1 equals r[j - 1][i - 1].
  double r[3][3];
  Rotation(double heel, double trim, double rotz) {
    // This rounded pi is also used for the expected motions below. It is about 1.5e-7 short of pi,
    // which stays under the tolerance of the frame comparison.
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
    // Summing down column i of r is the multiplication by R transposed. With rotz 90 and the other
    // angles 0, turn(1, 0, 0) gives the first row of R, (0, -1, 0).
    for (int i = 0; i < 3; ++i) o[static_cast<std::size_t>(i)] = r[0][i] * x + r[1][i] * y + r[2][i] * z;
    return o;
  }
};

// Reads three consecutive floats from got, so callers pass the address of the first component of
// an array whose first index runs fastest. The tolerance is absolute.
void expect_vector(const float* got, const std::array<double, 3>& want, double tol, const std::string& what) {
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[c], want[static_cast<std::size_t>(c)], tol) << what << " component " << c + 1;
}

// Round trip for time-domain results: the snapshot program writes outG1.KTF, then the restoring
// code reads it into an empty database. Parameters a test sets by hand belong between
// write_snapshots and read_back, because the first ends by resetting the modules.
class TimeDomainResults : public ResultDb {
 protected:
  // The snapshot run on the instants 0, 0.5 and 1.0 with the placement heel 5, trim -3 degrees.
  void write_snapshots(SolverRun& s) {
    // Must be set before s.write(). The last three numbers are heel, trim and rotation about z,
    // the arguments of Rotation(5, -3, 0) in the expectations; the translation is zero, so points
    // are only turned.
    s.tvg_placement = " 0.0 0.0 0.0 5.0 -3.0 0.0\n F\n";
    s.write();
    // Two steps of 0.5 from 0 end exactly on TLAST, which makes three result sets.
    snapshots::test::spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TSTART = 0, TLAST = 1.0, "
                                       "DELT = 0.5, NSTEP = 2 /\n");
    const MainRun r = run_main({});
    // A failed ASSERT leaves this helper but not the calling test, which would then go on and fail
    // on its own reading.
    ASSERT_EQ(r.stop, -1);
    // Clears what the writing run left in the modules, so that the values checked later can come
    // only from the file.
    reset_stru_modules();
  }
  // outG1.KTF read as the program reads it, into a fresh database: the stop (-1 returned).
  int read_back(int istatic, int& status) {
    // The database is restarted so that nothing stored by the writing run or by an earlier reading
    // is found by this one.
    stop_database();
    start_database();
    transfer_result_file = copy_interface_file;
    // Two results come back: the return value tells whether the program stopped (-1 if it did
    // not), and status carries the error code of a reading that returned normally.
    return restore("out", istatic, status);
  }
};

TEST_F(TimeDomainResults, ASnapshotFileReadBackFieldByField) {
  SolverRun s;
  s.motion = true;
  s.point_forces = true;
  // Panel k at time t gets the pressure p0 + k + t, for example 103.5 for panel 3 at 0.5 s, so a
  // swapped panel or instant shows up.
  s.p0 = 100.0f;
  write_snapshots(s);
  scale_inputs("out", "IRESTYP = 1", 1, 1);
  // Deliberately more than the two points in the file; the reading has to bring the number down.
  stru_parameters.NPOINT = 50;
  int status = -99;
  // With ISTATIC 1 the pressures are kept as they stand in the file; with 0 their hydrostatic part
  // is taken out, as the next test shows.
  ASSERT_EQ(read_back(1, status), -1);
  ASSERT_EQ(status, 0);
  const HydroResults& h = hydro_results;
  const TdStore& td = td_store;
  const Rotation R(5.0, -3.0, 0.0);
  EXPECT_TRUE(h.time_domain);
  EXPECT_FLOAT_EQ(h.g, 9.81f);
  // Equal to g, so the density of this run is 1.
  EXPECT_FLOAT_EQ(h.rho_g, 9.81f);
  EXPECT_EQ(h.depth, -1.0f);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(h.T(i, j), R.r[j - 1][i - 1], 1e-6) << i << "," << j;
  ASSERT_EQ(h.NPANEL, 4);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    // The tolerances of positions grow with k because the x coordinate does, and with it the
    // rounding error of single precision.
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
    // Exact comparison is possible because 0, 0.5 and 1 have exact binary values.
    EXPECT_EQ(td.TD_TIME(j), static_cast<float>(time[j - 1]));
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(td.TD_PRESSURE(k, j), 100.0 + k + time[j - 1], 1e-4);
  }
  // motions of every record: translations 1, 2, 3, rotations 180, 5, 6 degrees
  const double d = 3.1415925 / 180.0, g = 9.81;
  // The angles are rounded to single precision before the sine and cosine are taken, to follow the
  // precision of the stored motions.
  const double phi = static_cast<float>(180 * d), theta = static_cast<float>(5 * d);
  // Gravity in the axes of the moving body, then turned into the model frame. With a roll of 180
  // degrees the body is upside down: before the turn the vector is about (0.855, 0, +9.773),
  // pointing along positive z. The third rotation, 6 degrees, does not enter.
  const auto grav = R.turn(g * std::sin(theta), -g * std::sin(phi) * std::cos(theta), -g * std::cos(phi) * std::cos(theta));
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    expect_vector(&td.TD_GRAVITY(1, j), grav, 1e-5, "gravity");
    expect_vector(&td.TD_VELOCITY(1, j), R.turn(1, 2, 3), 1e-5, "velocity");
    // Components 4 to 6 are the rotational part, converted from degrees to radians and turned by
    // the same matrix as the translations.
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
  // The geometry file is replaced after write_snapshots and the snapshot program is run again, so
  // outG1.KTF gets the new centres. The corners stay at z = 0, so a hydrostatic part of 2 rho g
  // can come only from the centre's depth.
  geo << " 4\n";
  for (int k = 1; k <= 4; ++k) geo << " 0 0 0\n 1 0 0\n 1 1 0\n 0 1 0\n " << k << " 0.5 -2.0\n 0 0 -1\n 1.0\n";
  snapshots::test::spit("press_geo", geo.str());
  const MainRun r = run_main({});
  ASSERT_EQ(r.stop, -1);
  reset_stru_modules();
  scale_inputs("out", "IRESTYP = 1", 1, 1);
  // Set after the reset, which would otherwise undo it.
  stru_parameters.LIN_SNAP = true;
  int status = -99;
  ASSERT_EQ(read_back(0, status), -1);
  ASSERT_EQ(status, 0);
  const TdStore& td = td_store;
  const double rho_g = 9.81;
  // Subtracting the hydrostatic part here would give -19.62; an entry of exactly zero is passed
  // over instead.
  EXPECT_EQ(td.TD_PRESSURE(1, 1), 0.0f) << "a zero pressure stays 0";
  const double time[3] = {0.0, 0.5, 1.0};
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 4; ++k) {
      if (j == 1 && k == 1) continue;
      // The file's pressure plus rho g z with z = -2: panel 2 at time 0 goes from 1 to 1 - 19.62 =
      // -18.62.
      EXPECT_NEAR(td.TD_PRESSURE(k, j), -1.0 + k + time[j - 1] - 2.0 * rho_g, 1e-4) << k << " " << j;
    }
  const Rotation R(5.0, -3.0, 0.0);
  const double theta = static_cast<float>(5 * 3.1415925 / 180.0), g = 9.81;
  // The linear form puts theta for its sine and 1 for its cosine. For 5 degrees the first
  // component is 0.8561 instead of 0.8550, a difference about a hundred times the tolerance, so
  // the two forms cannot be confused.
  for (int j = 1; j <= 3; ++j) expect_vector(&td.TD_GRAVITY(1, j), R.turn(g * theta, 0, -g), 1e-5, "linear gravity");
}

TEST_F(TimeDomainResults, PressuresFromTheTimeHistory) {
  SolverRun s;
  s.irestyp = 3;
  s.p0 = 10.0f;
  write_snapshots(s);
  // With the scales 2 and 8 the time history's pressures come out multiplied by 4, which tells
  // them apart from the unscaled record in the result file.
  scale_inputs("out", "IRESTYP = 3", 2, 8);
  int status = -99;
  ASSERT_EQ(read_back(1, status), -1);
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
      // Panel 2 at 0.5 s: 4 * (10 + 2 + 0.5) = 50.
      EXPECT_NEAR(td.TD_PRESSURE(k, j), 4.0 * (10.0 + k + time[j - 1]), 1e-4) << k << " " << j;
    }
  // 10 + 1 + 0 = 11, where the scaled time history alone would have given 44. The order matters:
  // the record is applied after the history.
  EXPECT_NEAR(td.TD_PRESSURE(1, 1), 11.0, 1e-5) << "the W1PANPRE record overwrites the time history";

  // a time history of another panel count
  SolverRun other = s;
  // The history now has five panels while outG1.KTF still has four. The mismatch is reported
  // through status and the program does not stop, hence -1 from read_back.
  other.npan = 5;
  other.write();
  snapshots::test::spit("press_geo", "");  // the result file stays the one of four panels
  reset_stru_modules();
  ASSERT_EQ(read_back(1, status), -1);
  EXPECT_EQ(status, TH_PANEL_COUNT);
}

TEST_F(TimeDomainResults, SlenderElementLoadsWithAnAuxiliaryForce) {
  SolverRun s;
  s.slender = true;
  s.aux = true;
  write_snapshots(s);
  scale_inputs("out", "IRESTYP = 1", 1, 1);
  // Switches the slender-element model on; the reset inside write_snapshots would have cleared it
  // had it been set earlier.
  stru_parameters.MOR_TOPSEL = 1;
  int status = -99;
  // ISTATIC 0 is needed here, since the section-load file is read in this case but not with 1.
  ASSERT_EQ(read_back(0, status), -1);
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
    // Node loads are indexed by component, node and result set. Node 2 is the auxiliary one;
    // components 1 to 3 are the force and 4 to 6 the moment, each turned as a vector of its own.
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
  // The second section belongs to the same element 7 as the first: the arrays hold one entry per
  // section, so element numbers repeat.
  EXPECT_EQ(td.HS_ELEM_NO(2), 7);

  // a section-load file of fewer snapshots than result sets ends the run
  std::vector<std::string> lines = lines_of("out_HsOutPut");
  std::string cut;
  // Keeping the first two thirds of the lines leaves too few snapshots for the three result sets.
  for (std::size_t i = 0; i < lines.size() * 2 / 3; ++i) cut += lines[i] + "\n";
  snapshots::test::spit("out_HsOutPut", cut);
  reset_stru_modules();
  stru_parameters.MOR_TOPSEL = 1;
  // This failure stops the program, so the return value is 0 and not -1; status is not looked at.
  EXPECT_EQ(read_back(0, status), 0);
  EXPECT_TRUE(has_line(listing(), "Error while reading file : out_HsOutPut"));
  EXPECT_FALSE(std::filesystem::exists("TMPP1.KTN")) << "a failed run leaves no temporary database";
  // with ISTATIC on the file is not read
  reset_stru_modules();
  stru_parameters.MOR_TOPSEL = 1;
  // out_HsOutPut is still the shortened file that stopped the run above, so getting through proves
  // that it was not opened for its loads.
  ASSERT_EQ(read_back(1, status), -1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(td_store.HS_NBNODE, 0);
  // The node loads of the result file itself are still read, the auxiliary node included.
  EXPECT_EQ(td_store.NBNLOAD, 2);
}

// Result databases written record by record: the frame turns x into y (T v = (-y, x, z)) and
// shifts by (5, 0, -1); gravity 10, density 1.025, length 100, speed 3.
std::vector<Record> head_records(float depth_flag, float depth) {
  std::vector<float> body(32, 0.0f);
  body[0] = 32;
  body[1] = 1;
  body[2] = 100;
  body[13] = 1, body[14] = 2, body[15] = 3;               // reference point
  // T is stored by columns with a stride of four words. The columns (0, 1, 0), (-1, 0, 0) and (0,
  // 0, 1) turn (1, 2, 3) into (-2, 1, 3).
  body[16] = 0, body[17] = 1, body[18] = 0;               // first column of T
  body[20] = -1, body[21] = 0, body[22] = 0;              // second
  body[24] = 0, body[25] = 0, body[26] = 1;               // third
  body[28] = 5, body[29] = 0, body[30] = -1;              // translation
  return {{"WGLOBDEF", {5, 10, 1.025f, depth_flag, depth}}, {"WBODY", body}, {"WBODCON", {7, 1, 1, 1, 1, 1, 3}}};
}
// Panel k: centroid (k, 1, -2), normal (0, 1, 0), corners (k + c, c, -c).
std::vector<Record> panel_records(int npanel) {
  std::vector<Record> v;
  for (int k = 1; k <= npanel; ++k) {
    const float fk = static_cast<float>(k);
    // Word 3 is the panel number, words 8 to 10 the centroid and 11 to 13 the normal. The corners
    // follow by component, four x, four y, then four z, which makes 13 + 12 = 25 words.
    std::vector<float> w = {25, 1, fk, 1, 2 * fk, fk, 1, fk, 1, -2, 0, 1, 0};
    for (int c = 0; c < 4; ++c) w.push_back(fk + static_cast<float>(c));
    for (int c = 0; c < 4; ++c) w.push_back(static_cast<float>(c));
    for (int c = 0; c < 4; ++c) w.push_back(-static_cast<float>(c));
    v.push_back({"W1PANEL", w});
  }
  return v;
}
// Time-domain result sets 1..nsets at 0.5 s spacing, with `per_panel` pressure entries a panel
// (pressure 10 s + entry).
std::vector<Record> td_records(int npanel, int nsets, int per_panel) {
  std::vector<Record> v = head_records(0, 0);
  for (Record& r : panel_records(npanel)) v.push_back(r);
  for (int s = 1; s <= nsets; ++s) v.push_back({"WDRESREF", {7, float(s), 1, 1, 3, float(s), 0.5f * float(s - 1)}});
  int n = 0;
  // Word 2 numbers the pressure records through all sets, word 3 is the set, word 7 the pressure
  // and word 8 the entry within the set. Entry 3 of set 2 has the pressure 23.
  for (int s = 1; s <= nsets; ++s)
    for (int e = 1; e <= per_panel * npanel; ++e)
      v.push_back({"W1PANPRE", {9, float(++n), float(s), 1, 1, 0, 10.0f * float(s) + float(e), float(e), 1}});
  return v;
}

class ResultRecords : public ResultDb {
 protected:
  // RESTORE_HYDRO_RESULTS on a database holding the records given; its stop (-1 returned).
  int restore_records(const std::vector<Declaration>& tables, const std::vector<Record>& records, int istatic,
                      int& status) {
    // Resets the modules first, so parameters set before the call are lost; a test that needs one
    // has to go through the steps by hand.
    reset_stru_modules();
    stop_database();
    start_database();
    // The file only has to exist: the transfer function bound below writes the records into the
    // database without reading it.
    snapshots::test::spit("resG1.KTF", "");
    scale_inputs("res", "IRESTYP = 1", 1, 1);
    // Holds tables and records by reference and stays bound after the return, so a later reading
    // must bind its own function first.
    transfer_result_file = [&] {
      EXPECT_TRUE(std::filesystem::exists("TMPP1.KTN")) << "the temporary database";
      return write_records(tables, records);
    };
    return restore("res", istatic, status);
  }
};

TEST_F(ResultRecords, PressureLayoutOfTheEntriesPerPanel) {
  struct Case {
    int per_panel, layout, status;
  };
  // One entry is the panel alone; two or four include its mirror images. Three fits no layout and
  // must be refused through status.
  for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 0}, Case{4, 3, 0}, Case{3, 0, HYDRO_PRESSURE_LAYOUT}}) {
    SCOPED_TRACE(c.per_panel);
    int status = -99;
    ASSERT_EQ(restore_records({}, td_records(2, 2, c.per_panel), 1, status), -1);
    EXPECT_EQ(status, c.status);
    EXPECT_FALSE(std::filesystem::exists("TMPP1.KTN")) << "removed at the end of the run";
    if (c.status != 0) continue;
    EXPECT_EQ(hydro_results.PRESSURE_LAYOUT, c.layout);
    // Two panels, so the first extent is twice the entries per panel.
    ASSERT_EQ(td_store.TD_PRESSURE.extent(1), 2 * c.per_panel);
    for (int s = 1; s <= 2; ++s)
      for (int e = 1; e <= 2 * c.per_panel; ++e) EXPECT_EQ(td_store.TD_PRESSURE(e, s), 10.0f * float(s) + float(e));
  }
  // the hydrostatic part of a mirror image's entry is that of its panel: z = -2 for all
  int status = -99;
  ASSERT_EQ(restore_records({}, td_records(2, 1, 4), 0, status), -1);
  ASSERT_EQ(status, 0);
  // 10 * 1.025 = 10.25, so entry 1 becomes 11 - 20.5 = -9.5.
  const double rho_g = 10.0 * 1.025f;
  for (int e = 1; e <= 8; ++e) EXPECT_NEAR(td_store.TD_PRESSURE(e, 1), 10.0 + e - 2.0 * rho_g, 1e-4) << e;
}

TEST_F(ResultRecords, RecordNumbersOutsideTheirArrays) {
  std::vector<float> bad_panel = panel_records(1)[0].second;
  // A valid panel record in which just the panel number, word 3, is out of range.
  bad_panel[2] = 9;
  struct Case {
    std::string what;
    Record record;
    std::string line;
  };
  // Each number lies beyond its array for two panels and two sets. The velocity record is refused
  // with 2 although two result sets exist, so its bound is not their number.
  const std::vector<Case> cases = {
      {"result set", {"WDRESREF", {7, 7, 1, 1, 3, 7, 1.0f}}, "ERROR: Record WDRESREF of the result file: word 2 = 7"},
      {"panel", {"W1PANEL", bad_panel}, "ERROR: Record W1PANEL of the result file: word 3 = 9"},
      {"pressure entry", {"W1PANPRE", {9, 99, 1, 1, 1, 0, 5, 3, 1}}, "ERROR: Record W1PANPRE of the result file: word 8 = 3"},
      {"pressure set", {"W1PANPRE", {9, 99, 4, 1, 1, 0, 5, 1, 1}}, "ERROR: Record W1PANPRE of the result file: word 3 = 4"},
      {"motion set", {"W1MOTION", {10, 1, 5, 0, 0, 0, 0, 0, 0, 0}}, "ERROR: Record W1MOTION of the result file: word 3 = 5"},
      {"velocity set", {"W1VELOCI", {10, 1, 2, 0, 0, 0, 0, 0, 0, 0}}, "ERROR: Record W1VELOCI of the result file: word 3 = 2"},
      {"acceleration set", {"W1ACCELE", {10, 1, 3, 0, 0, 0, 0, 0, 0, 0}}, "ERROR: Record W1ACCELE of the result file: word 3 = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Record> records = td_records(2, 2, 1);
    // A fifth pressure record would upset the entries per panel, and the layout check could fail
    // in place of the number check. Replacing the last one keeps 4 records over 2 sets and 2
    // panels, one a panel.
    if (c.record.first == "W1PANPRE") records.resize(records.size() - 1);  // the count stays 2 a set
    records.push_back(c.record);
    int status = -99;
    ASSERT_EQ(restore_records({}, records, 1, status), -1);
    EXPECT_EQ(status, HYDRO_RECORD_NUMBER);
    EXPECT_TRUE(has_line(listing(), c.line));
  }
  // a slender-element load of a result set that does not exist
  std::vector<Record> records = td_records(2, 1, 1);
  // Word 2 names result set 2, but the database has just one.
  records.push_back({"BELOAD1", {16, 2, 1, 0, 1, 7, 0, 1, 6, 0, 1, 2, 3, 1, 2, 3, 0}});
  // Has no effect on the next reading: the resets that follow, here and in restore_records, switch
  // the model off again. That reading is meant to pass over the bad record.
  stru_parameters.MOR_TOPSEL = 1;
  int status = -99;
  reset_stru_modules();
  ASSERT_EQ(restore_records({}, records, 1, status), -1);
  EXPECT_EQ(status, 0) << "without a slender-element model the records are not read";
  // The steps of restore_records are repeated by hand without its reset, so the model stays on and
  // the bad record is reached.
  stru_parameters.MOR_TOPSEL = 1;
  stop_database();
  start_database();
  transfer_result_file = [&] { return write_records({}, records); };
  ASSERT_EQ(restore("res", 1, status), -1);
  EXPECT_EQ(status, HYDRO_RECORD_NUMBER);
  EXPECT_TRUE(has_line(listing(), "ERROR: Record BELOAD1 of the result file: word 2 = 2"));
}

TEST_F(ResultRecords, AResultFileThatCannotBeMadeADatabaseStopsTheRun) {
  struct Case {
    std::string what;
    std::function<int()> transfer;
    bool file;
    std::string line;
  };
  // The three ways the copy can fail: an empty function object, which must be detected before it
  // is called, a copy returning an error, and a file that is not there.
  const std::vector<Case> cases = {
      {"copy not bound", nullptr, true, "ERROR: This build cannot copy the result file into the result database"},
      {"copy fails", [] { return -7325; }, true, "*** ERROR RETURN FROM MRES73, PROGRAM STOPS"},
      {"no result file", copy_interface_file, false, "ERROR: Unable to open the result file resG1.KTF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_stru_modules();
    stop_database();
    start_database();
    // The files of the earlier cases would otherwise let the case without a result file find one.
    std::filesystem::remove("resG1.KTF");
    if (c.file) snapshots::test::spit("resG1.KTF", "");
    transfer_result_file = c.transfer;
    int status = 0;
    // All three cases stop the program, so the return value is 0 and not -1.
    EXPECT_EQ(restore("res", 1, status), 0);
    EXPECT_TRUE(has_line(listing(), c.line));
    if (c.file) {
      EXPECT_TRUE(has_line(listing(), "*** ERROR RETURN FROM MRES73, PROGRAM STOPS"));
    }
    EXPECT_FALSE(std::filesystem::exists("TMPP1.KTN"));
  }
}

TEST(ResultRecordNumber, TruncatedAndChecked) {
  struct Case {
    float word;
    int hi, status, value;
  };
  // Accepted numbers run from 1 to hi after truncation, so 2.9 passes as 2, and with hi = 0 even 1
  // fails. A refused number is still handed back, except that words no int can hold, such as 3e20
  // or a NaN, give 0.
  const std::vector<Case> cases = {
      {1.0f, 3, 0, 1},  {3.0f, 3, 0, 3},  {2.9f, 3, 0, 2}, {0.0f, 3, HYDRO_RECORD_NUMBER, 0},
      {-1.0f, 3, HYDRO_RECORD_NUMBER, -1}, {4.0f, 3, HYDRO_RECORD_NUMBER, 4}, {1.0f, 0, HYDRO_RECORD_NUMBER, 1},
      {3.0e20f, 5, HYDRO_RECORD_NUMBER, 0}, {std::nanf(""), 5, HYDRO_RECORD_NUMBER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    result_records::Words r;
    r.w[2] = c.word;
    // Starts at a value no case expects, so each case proves that v was set.
    int v = -7, st = 1;
    (void)run_with_listing([&] { st = result_records::number("W1POINT", r, 3, c.hi, v); });
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(v, c.value);
    if (c.status != 0) {
      EXPECT_TRUE(has_line(listing(), "ERROR: Record W1POINT of the result file: word 3 = "));
    }
  }
}

// Wave length of angular frequency w at depth d (g 10), by Newton iteration in double.
double wave_length(double w, double d) {
  const double g = 10.0;
  double k = w * w / g;
  for (int i = 0; i < 100; ++i) {
    const double f = g * k * std::tanh(k * d) - w * w;
    const double df = g * std::tanh(k * d) + g * k * d / (std::cosh(k * d) * std::cosh(k * d));
    k -= f / df;
  }
  return 2.0 * 3.141592653589793 / k;
}

TEST_F(ResultRecords, FrequencyDomainDatabase) {
  // result sets: (heading 0, 1.0 rad/s), (1e-5, 0.5), (0, 1.5); two panels, four entries each
  std::vector<Record> r = head_records(1, 50);
  for (Record& p : panel_records(2)) r.push_back(p);
  // The sets are neither ascending nor descending in frequency, so storing them in file order
  // cannot pass for sorting.
  const float omega[3] = {1.0f, 0.5f, 1.5f}, heading[3] = {0.0f, 1e-5f, 0.0f};
  for (int s = 1; s <= 3; ++s) r.push_back({"WDRESREF", {10, float(s), 1, 2, 1, 1, heading[s - 1], 2, float(s), omega[s - 1]}});
  r.push_back({"W1POINT", {7, 1, 1, 1, 1, 2, 3}});
  int n = 0;
  for (int s = 1; s <= 3; ++s) {
    // Frequency-domain pressures are one word longer than time-domain ones: words 7 and 8 are the
    // real and imaginary parts, which moves the entry number to word 9.
    for (int l = 1; l <= 8; ++l) r.push_back({"W1PANPRE", {10, float(++n), float(s), 1, 1, 1, 100.0f * float(s) + float(l), -float(l), float(l), 1}});
    r.push_back({"W1POIFOR", {12, 1, float(s), 1, 1, 1, 1, -1, 2, -2, 3, -3}});
    std::vector<float> m = {16, 1, float(s), 1};
    for (int c = 1; c <= 6; ++c) {
      m.push_back(float(10 * s + c));
      m.push_back(-float(c));
    }
    r.push_back({"W1MOTION", m});
  }
  const std::vector<Declaration> tables = {{"W1POINT", {1, 1, 1}, 3}, {"W1POIFOR", {1, 3, 1}, 3}, {"W1MOTION", {1, 3}, 2}};
  stru_parameters.NPOINT = 5;
  int status = -99;
  float froude = 0;
  reset_stru_modules();
  // Repeated because the reset has just put the parameter back; the file has one point, so 5 has
  // to be lowered to 1.
  stru_parameters.NPOINT = 5;
  stop_database();
  start_database();
  snapshots::test::spit("resG1.KTF", "");
  transfer_result_file = [&] { return write_records(tables, r); };
  // The blanks before the name must be dropped for resG1.KTF to be found.
  ASSERT_EQ(run_with_listing([&] { RESTORE_HYDRO_RESULTS("  res", 1, 1, froude, status); }), -1);
  ASSERT_EQ(status, 0);
  const HydroResults& h = hydro_results;
  EXPECT_FALSE(h.time_domain);
  EXPECT_EQ(h.depth, 50.0f);
  // Speed over the root of g times length: 3 / sqrt(10 * 100), about 0.095.
  EXPECT_NEAR(froude, 3.0 / std::sqrt(1000.0), 1e-6);
  EXPECT_EQ(h.nheading, 1) << "headings at most 1e-5 apart are one";
  ASSERT_EQ(h.nfreq, 3);
  // ascending wave lengths: those of 1.5, 1.0 and 0.5 rad/s, each beside its frequency
  const double expect_omega[3] = {1.5, 1.0, 0.5};
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(h.omega(p), static_cast<float>(expect_omega[p - 1])) << p;
    EXPECT_NEAR(h.wave_length(p), wave_length(expect_omega[p - 1], 50.0), 2e-3 * wave_length(expect_omega[p - 1], 50.0)) << p;
  }
  // set_freq leads from the number of a result set to its place in the sorted arrays: set 1 with
  // 1.0 rad/s is second, set 2 with 0.5 third and set 3 with 1.5 first.
  EXPECT_EQ(h.set_freq(1), 2);
  EXPECT_EQ(h.set_freq(2), 3);
  EXPECT_EQ(h.set_freq(3), 1);
  EXPECT_EQ(h.PRESSURE_LAYOUT, 3);
  for (int s = 1; s <= 3; ++s)
    for (int l = 1; l <= 8; ++l)
      EXPECT_EQ(h.pressure(l, h.set_freq(s), 1), std::complex<float>(100.0f * float(s) + float(l), -float(l))) << s << " " << l;
  EXPECT_EQ(stru_parameters.NPOINT, 1);
  // Points are turned and shifted: (1, 2, 3) becomes (-2, 1, 3) + (5, 0, -1) = (3, 1, 2). The
  // normal below is turned without the shift.
  expect_vector(&h.point(1, 1), {5 - 2, 1, -1 + 3}, 1e-6, "point");
  expect_vector(&h.centroid(1, 2), {5 - 1, 2, -1 - 2}, 1e-6, "centroid");
  expect_vector(&h.normal(1, 2), {-1, 0, 0}, 1e-6, "normal");
  expect_vector(&h.corner(1, 4, 2), {5 - 3, 2 + 3, -1 - 3}, 1e-6, "corner");
  expect_vector(h.ref_point, {5 - 2, 1, -1 + 3}, 1e-6, "reference point");
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    const std::complex<float>* f = &h.point_force(1, s, 1);
    EXPECT_EQ(f[0], std::complex<float>(-2, 2));
    EXPECT_EQ(f[1], std::complex<float>(1, -1));
    EXPECT_EQ(f[2], std::complex<float>(3, -3));
    // Motions are indexed by the number of the result set, unlike the pressures, which go through
    // set_freq. Using one index for the other would mix up frequencies.
    const std::complex<float>* m = &h.motion(1, s);
    EXPECT_EQ(m[0], std::complex<float>(-float(10 * s + 2), 2));
    EXPECT_EQ(m[1], std::complex<float>(float(10 * s + 1), -1));
    EXPECT_EQ(m[5], std::complex<float>(float(10 * s + 6), -6));
  }
  // three entries a panel: the pressure layout fails
  r.resize(r.size() - 3);
  std::vector<Record> three;
  // Entries 1 to 6 of each set remain, which for two panels is three a panel.
  for (const Record& x : r)
    if (x.first != "W1PANPRE" || x.second[8] <= 6) three.push_back(x);
  stop_database();
  start_database();
  transfer_result_file = [&] { return write_records(tables, three); };
  ASSERT_EQ(run_with_listing([&] { RESTORE_HYDRO_RESULTS("res", 1, 1, froude, status); }), -1);
  EXPECT_EQ(status, HYDRO_PRESSURE_LAYOUT);
}

// Source flag 0: the results come from save file IF459 of the data-handling system, loaded by
// ADDF04 with the marks (0, 1): a control-data record of second mark 1 is loaded (its words
// appended to CD-array 8), one of mark 2 passed over; a warning of the search is a failure.
class SaveFileResults : public database::testing::SaveFileTest {};

TEST_F(SaveFileResults, SourceFlagZeroLoadsTheSaveFile) {
  using database::testing::SaveFileImage;
  using database::testing::Words;
  for (const bool stray_block : {false, true}) {
    SCOPED_TRACE(stray_block);
    // Called by hand, as is TearDown below, so that the second pass starts from a fresh fixture
    // and not from the records loaded in the first.
    SetUp();
    SaveFileImage s{block};
    if (stray_block) s.data(1, {5});  // a data block before the first record: a warning
    s.record(0, 2, {13, 0, 0, 0, 0, 0}, {7, 1, 2, 3, 19, 4, 2, 100, 1, 77});
    s.record(0, 1, {13, 0, 0, 0, 0, 0}, {7, 1, 2, 3, 19, 4, 2, 100, 2, 55, 66});
    s.end();
    // Taken before the loading, since the loaded words are appended from this position on.
    const int free8 = database::IACD03(8, 0);
    write(kSequential, s);
    database::dhs.IPSWSA = 1;
    // Starts nonzero to show that the Froude number is set to 0 on this path.
    float froude = 5.0F;
    int status = -99;
    RESTORE_HYDRO_RESULTS("res", 1, 0, froude, status);
    // The warning changes the status alone: the checks below expect the same record loaded and the
    // same counts in both passes.
    EXPECT_EQ(status, stray_block ? 1 : 0);
    EXPECT_EQ(froude, 0.0F);
    EXPECT_EQ(database::IACD03(8, 0), free8 + 2) << "only the record of mark 1";
    EXPECT_EQ(cd(8, free8, 2), (Words{55, 66}));
    EXPECT_TRUE(printed("     FINISHED LOADING OF FILE  1"));
    EXPECT_TRUE(printed("     NO. OF RECORDS LOADED   :    1"));
    EXPECT_TRUE(printed("     NO. OF RECORDS IGNORED  :    1"));
    EXPECT_FALSE(std::filesystem::exists("TMPP1.KTN")) << "no result database";
    // The indicator is global and would otherwise carry the warning of this pass onward.
    database::dhs.IERR = 0;
    TearDown();
  }
}

}  // namespace
}  // namespace kelvo::stru::test
