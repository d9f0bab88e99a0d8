// The prescribed auxiliary forces of the input processing: own layout, workbench and
// wind-turbine sources, in working units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "input/faux.hpp"
#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "platform/fio.hpp"
#include "run_helpers.hpp"

namespace {
namespace fio = kelvo::fio;
using kelvo::input::AUX_FORCE_TABLE;
using kelvo::input::inslv;
using kelvo::input::InslvContext;
using kelvo::input::KelvoInp;
using kelvo::input::detail::assign_text;
using kelvo::input::testing::run_case;
using kelvo::panel_model::MeshTransform;

using Files = std::vector<std::pair<std::string, std::string>>;

// Working units follow from these three: lengths are divided by L, forces by rho g L³ (about
// 1.0055e10 N), moments by that times L, and times are multiplied by sqrt(g / L).
constexpr float L = 100.0f, g = 9.81f, rho = 1025.0f;
const float force_unit = rho * g * L * L * L;
const float moment_unit = force_unit * L;

// Call this before each run: besides building the items it clears AUX_FORCE_TABLE and sets the
// time factor in inslv, both of which are shared by all tests of the program. Results must be
// checked before the next call, which wipes them.
std::unique_ptr<KelvoInp> items() {
  auto in = std::make_unique<KelvoInp>();
  kelvo::input::set_kelvo_inp_defaults(*in);
  in->ALENGTH = L;
  in->GRAV = g;
  in->DENSITY = rho;
  inslv.sqrt_g_over_l = std::sqrt(g / L);
  AUX_FORCE_TABLE = {};
  return in;
}

// A quarter turn about z after a shift of 0.1 along x (working units): (x, y, z) -> (-(y), x - 0.1, z).
MeshTransform quarter_turn() {
  // In working units, so 10 m at L = 100 m. rotate_first keeps its default, which makes the shift
  // come before the turn.
  MeshTransform f;
  f.x0 = 0.1f;
  f.angle_z = std::numbers::pi_v<float> / 2;
  return f;
}

// Results are left in AUX_FORCE_TABLE. Without a frame argument points and vectors keep their
// directions.
void run_step(KelvoInp& in, const MeshTransform& frame = {}) {
  InslvContext c{6, 6, in, frame};
  kelvo::input::inslv_aux_forces(c);
}

// ---------------------------------------------------------------------------------------------
// Own layout

TEST(FauxOwnLayout, ForcesOnlyInWorkingUnits) {
  // two points, forces only: the moment entries stay 0; a record may continue on the next line
  const std::string text =
      "2\n"
      "10 0 -5  20 0 -5\n"
      "0 0 0\n"
      "0.0 1000 0 0  0 2000 0\n"
      "1.0 1000 0 0\n"
      "    0 2000 0\n"
      "2.0, 1000, 0, 0, 0, 2000, 3000\n";
  // The file gives the number of points, their coordinates in metres, three flags (input frame,
  // right-hand side, moments) and then the records. Without moments a record is a time and three
  // forces per point, here 1 + 3 x 2 = 7 values, read across line ends and with blanks or commas
  // between them.
  auto in = items();
  assign_text(in->FILE_FAUX, "own.faux");
  auto r = run_case("own_forces", [&] {
    run_step(*in);
    // Asked inside the body, while the case folder is current and the run has not ended.
    EXPECT_TRUE(fio::INQUIRE_FILE("own.faux").opened);  // open to the end of the run
  }, {{"own.faux", text}});
  // A stopped run leaves the table incomplete, so the test ends here before it indexes into it.
  ASSERT_EQ(r.status, -1) << r.listing;
  const auto& t = AUX_FORCE_TABLE;
  ASSERT_EQ(t.nfaux, 2);
  // Three records although they take four lines: values are counted, not lines.
  ASSERT_EQ(t.nfaux_steps, 3);
  EXPECT_EQ(t.faux_moments, 0);
  ASSERT_EQ(t.faux_table.extent(2), 2);
  ASSERT_EQ(t.faux_table.extent(3), 3);
  EXPECT_NEAR(t.faux_table(1, 1, 1), 9.945e-8f, 1e-11f);  // 1000 N with L = 100 m
  EXPECT_FLOAT_EQ(t.faux_table(1, 1, 1), 1000.0f / force_unit);
  EXPECT_FLOAT_EQ(t.faux_table(2, 2, 2), 2000.0f / force_unit);
  EXPECT_FLOAT_EQ(t.faux_table(3, 2, 3), 3000.0f / force_unit);
  // The table has six rows per point even without moments, and rows 4 to 6 must hold zeros, not
  // leftovers.
  for (int rec = 1; rec <= 3; ++rec)
    for (int i = 1; i <= 2; ++i)
      for (int k = 4; k <= 6; ++k) EXPECT_EQ(t.faux_table(k, i, rec), 0.0f);
  // sqrt(9.81 / 100) is about 0.313, so 2 s become about 0.626.
  EXPECT_FLOAT_EQ(t.faux_times(3), 2.0f * std::sqrt(g / L));
  EXPECT_FLOAT_EQ(t.faux_points(1, 2), 0.2f);
  EXPECT_FLOAT_EQ(t.faux_points(3, 1), -0.05f);
}

TEST(FauxOwnLayout, CountingEndsAtTheFirstIncompleteRecord) {
  struct Case {
    const char* name;
    const char* records;
    int steps;
  };
  // One point without moments needs four values per record. A record with three is dropped, and an
  // unreadable one ends the count even when a good one follows, hence 1 for bad_value. No records
  // at all is accepted and leaves zero steps.
  const Case cases[] = {
      {"complete", "0 1 2 3\n1 1 2 3\n", 2},
      {"cut_short", "0 1 2 3\n1 1 2 3\n2 1 2\n", 2},
      {"bad_value", "0 1 2 3\n1 1 x 3\n2 1 2 3\n", 1},
      {"none", "", 0},
  };
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_FAUX, "own.faux");
    auto r = run_case(std::string("count_") + c.name, [&] { run_step(*in); },
                      {{"own.faux", std::string("1\n0 0 0\n0 0 0\n") + c.records}});
    EXPECT_EQ(r.status, -1) << c.name << "\n" << r.listing;
    EXPECT_EQ(AUX_FORCE_TABLE.nfaux_steps, c.steps) << c.name;
    // The arrays are sized by the count, so a dropped record leaves no empty column at the end.
    EXPECT_EQ(AUX_FORCE_TABLE.faux_times.extent(1), c.steps) << c.name;
  }
}

TEST(FauxOwnLayout, VectorsRotatedOnlyFromTheInputFrame) {
  struct Case {
    int input_frame;
    float fx, fy;  // expected force (per 1000 N along x)
    float my;      // expected moment y (per 500 N m along x)
  };
  // With the input-frame flag at 1 the quarter turn takes a force along x to y, and likewise a
  // moment; with 0 both stay along x.
  for (const Case& k : {Case{1, 0.0f, 1.0f, 1.0f}, Case{0, 1.0f, 0.0f, 0.0f}}) {
    auto in = items();
    assign_text(in->FILE_FAUX, "own.faux");
    // The third flag is 1, so the record holds a time, three forces and three moments.
    const std::string text = "1\n20 0 0\n" + std::to_string(k.input_frame) + " 1 1\n0.0 1000 0 0 500 0 0\n";
    auto r = run_case("rotate" + std::to_string(k.input_frame), [&] { run_step(*in, quarter_turn()); },
                      {{"own.faux", text}});
    ASSERT_EQ(r.status, -1) << r.listing;
    const auto& t = AUX_FORCE_TABLE;
    // the point is always moved into the model frame: R (p - o) with p = (0.2, 0, 0)
    EXPECT_NEAR(t.faux_points(1, 1), 0.0f, 1e-7f);
    // 20 m are 0.2; less the shift of 0.1 this leaves 0.1 along x, which the turn moves to y. The
    // flag makes no difference to the point.
    EXPECT_NEAR(t.faux_points(2, 1), 0.1f, 1e-7f);
    // Scaled back to about 1 before comparing: the stored 1000 N are near 1e-7, so a tolerance of
    // 1e-6 on the raw value would accept anything, zero included.
    EXPECT_NEAR(t.faux_table(1, 1, 1) * force_unit / 1000.0f, k.fx, 1e-6f);
    EXPECT_NEAR(t.faux_table(2, 1, 1) * force_unit / 1000.0f, k.fy, 1e-6f);
    // The moment lies wholly along x or wholly along y, so entry 4 is expected to be 1 when entry
    // 5 is 0 and the other way round.
    EXPECT_NEAR(t.faux_table(4, 1, 1) * moment_unit / 500.0f, 1.0f - k.my, 1e-6f);
    EXPECT_NEAR(t.faux_table(5, 1, 1) * moment_unit / 500.0f, k.my, 1e-6f);
  }
}

TEST(FauxOwnLayout, Refusals) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    const char* expected;
  };
  // The flags 1 0 1 are refused for their combination: 1 1 1, with the middle flag set, runs in
  // the rotation test above. The two bad counts stop the run at the first line, as no coordinates
  // follow them.
  const Case cases[] = {
      {"moments_rhs", "1\n0 0 0\n1 0 1\n0 1 2 3 4 5 6\n",
       " ERROR: Auxiliary moments given in input system can not be used on RHS of motion equation.\n"},
      {"too_many", "101\n", " ERROR: The maximum number of auxiliary force is          100\n"},
      {"negative_count", "-2\n", "is negative:"},
      {"negative_moments", "1\n0 0 0\n0 0 -1\n", "The moment flag of the auxiliary force file own.faux is negative:"},
      {"bad_points", "2\n0 0 0 1 x 1\n", "The auxiliary force file own.faux cannot be read:"},
      {"no_flags", "1\n0 0 0\n", "The auxiliary force file own.faux cannot be read:"},
      {"missing", nullptr, "The following input file does not exist!!!\nown.faux\n"},
  };
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_FAUX, "own.faux");
    Files files;
    // A null text means that the file is left out; it must not reach std::string, which cannot be
    // built from a null pointer.
    if (c.text) files.push_back({"own.faux", c.text});
    auto r = run_case(std::string("own_") + c.name, [&] { run_step(*in); }, files);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << "\n" << r.listing;
  }
}

TEST(FauxSources, FirstGivenSourceWins) {
  // the own layout wins over a workbench file, which is then not even looked for
  auto in = items();
  // The own layout comes first in the order of sources. The two absent names would draw a message
  // or a stop if they were tried.
  assign_text(in->FILE_FAUX, "own.faux");
  assign_text(in->FILE_FAUX_TAVI, "absent.tavi");
  assign_text(in->FILE_FAUX_VANTOR, "absent");
  // The flags 0 1 0 set the right-hand side alone, so the record has four values: time 0 and the
  // force (5, 0, 0).
  auto r = run_case("first_wins", [&] { run_step(*in); }, {{"own.faux", "1\n0 0 0\n0 1 0\n0 5 0 0\n"}});
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(AUX_FORCE_TABLE.nfaux, 1);
  EXPECT_EQ(AUX_FORCE_TABLE.faux_rhs, 1);
  EXPECT_EQ(AUX_FORCE_TABLE.faux_moments, 0);

  // no source: nothing counted, nothing allocated
  auto none = items();
  // A leftover count, as from an earlier run: the step has to reset it even when there is nothing
  // to read.
  AUX_FORCE_TABLE.nfaux = 7;
  run_step(*none);
  EXPECT_EQ(AUX_FORCE_TABLE.nfaux, 0);
  EXPECT_EQ(AUX_FORCE_TABLE.nfaux_steps, 0);
  EXPECT_TRUE(AUX_FORCE_TABLE.faux_table.empty());
  EXPECT_TRUE(AUX_FORCE_TABLE.faux_times.empty());
}

// ---------------------------------------------------------------------------------------------
// Marine-operations workbench

TEST(FauxTavi, LocationsFileAndForces) {
  auto in = items();
  assign_text(in->FILE_FAUX_TAVI, "f.tavi");
  assign_text(in->FILE_TAVIFORCELOCATIONS, "loc.tavi");
  // One coordinate per line, an axis index from 1 to 3 and a value in metres; three lines make a
  // point. Here the points are (20, 0, 0) and (30, 0, -10).
  const std::string locations = "1 20\n2 0\n3 0\n1 30\n2 0\n3 -10\n";
  const std::string forces =
      "0.0 1000 0 0 100 0 0  0 0 2000 0 0 300\n"
      "0.5 1000 0 0 100 0 0  0 0 2000 0 0 300\n";
  auto r = run_case("tavi", [&] { run_step(*in, quarter_turn()); },
                    {{"loc.tavi", locations}, {"f.tavi", forces}});
  ASSERT_EQ(r.status, -1) << r.listing;
  // Locations from the file alone are the regular case and draw no warning.
  EXPECT_EQ(r.listing, "");
  const auto& t = AUX_FORCE_TABLE;
  // This source has no flags in its file; the step sets them itself: vectors not in the input
  // frame, right-hand side flag 0, moments present. A record is then always 1 + 6 x nfaux values,
  // 13 here.
  EXPECT_EQ(t.faux_input_frame, 0);
  EXPECT_EQ(t.faux_rhs, 0);
  EXPECT_EQ(t.faux_moments, 1);
  ASSERT_EQ(t.nfaux, 2);
  ASSERT_EQ(t.nfaux_steps, 2);
  // points as the items give them: metres in the input frame, moved into the model frame
  EXPECT_NEAR(t.faux_points(2, 1), 0.1f, 1e-7f);
  // The second point: 0.3 less 0.1 along x, turned to y. Its z of -0.1 is untouched by a turn
  // about z.
  EXPECT_NEAR(t.faux_points(2, 2), 0.2f, 1e-7f);
  EXPECT_NEAR(t.faux_points(3, 2), -0.1f, 1e-7f);
  // vectors as given, not rotated
  EXPECT_FLOAT_EQ(t.faux_table(1, 1, 2), 1000.0f / force_unit);
  EXPECT_FLOAT_EQ(t.faux_table(4, 1, 2), 100.0f / moment_unit);
  EXPECT_FLOAT_EQ(t.faux_table(3, 2, 1), 2000.0f / force_unit);
  EXPECT_FLOAT_EQ(t.faux_table(6, 2, 1), 300.0f / moment_unit);
  EXPECT_FLOAT_EQ(t.faux_times(2), 0.5f * std::sqrt(g / L));
  EXPECT_FALSE(fio::INQUIRE_FILE("f.tavi").opened);
}

TEST(FauxTavi, WhereTheLocationsComeFrom) {
  struct Case {
    const char* name;
    const char* locations_item;
    const char* locations;  // nullptr: no file
    int nauxi;
    int status;
    int nfaux;
    std::vector<std::string> expected;
  };
  // A readable file wins over the items, with a warning if both are given, and a missing file
  // falls back on the items. An empty file is valid and means no points. The number of lines must
  // be a multiple of 3, so seven are refused, and with neither a file nor nauxi the run ends.
  const Case cases[] = {
      {"empty_file", "loc.tavi", "", 0, -1, 0, {}},
      {"file_and_items", "loc.tavi", "1 1\n2 2\n3 3\n", 2, -1, 1,
       {" WARNING: The locations of auxiliary \n", "          through the file.\n"}},
      {"missing_file", "loc.tavi", nullptr, 2, -1, 2,
       {" WARNING: Tavi prescribed auxiliary forces file is missing!\n", "          of nauxi and xauxi/yauxi/zauxi.\n"}},
      {"items", "0", nullptr, 2, -1, 2, {}},
      {"seven", "loc.tavi", "1 1\n2 2\n3 3\n1 1\n2 2\n3 3\n1 1\n", 0, 0, 0,
       {" ERROR: The locations of auxiliary forces\n        are not input completely. \n"}},
      {"nowhere", "0", nullptr, 0, 0, 0,
       {" ERROR: The locations of auxiliary forces\n        are neither defined by a file nor\n"
        "        defined by the extra parameter of\n        nauxi/xauxi/yauxi/zauxi \n"}},
      {"not_an_index", "loc.tavi", "1 1\n2.5 2\n3 3\n", 0, 0, 0, {"The auxiliary force file loc.tavi cannot be read:"}},
      // a record that is no pair of reals still counts as a coordinate, and is refused when read
      {"not_a_coordinate", "loc.tavi", "1 1\n2 x\n3 3\n", 0, 0, 0, {"The auxiliary force file loc.tavi cannot be read:"}},
  };
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_FAUX_TAVI, "f.tavi");
    assign_text(in->FILE_TAVIFORCELOCATIONS, c.locations_item);
    in->NAUXI = c.nauxi;
    // Unlike the file's metres, the items are taken as they are, so the value must come back
    // exactly.
    in->XAUXI(2) = 0.25f;  // already in working units
    // Both records are written for two points, 13 values. With one point 7 are used and with none
    // just the time, and the rest of the line has to be skipped.
    Files files{{"f.tavi", "0.0 1 2 3 4 5 6 1 2 3 4 5 6\n1.0 1 2 3 4 5 6 1 2 3 4 5 6\n"}};
    if (c.locations) files.push_back({"loc.tavi", c.locations});
    auto r = run_case(std::string("tloc_") + c.name, [&] { run_step(*in); }, files);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.listing;
    for (const auto& e : c.expected) EXPECT_NE(r.listing.find(e), std::string::npos) << c.name << "\n" << r.listing;
    // After a stop the table holds no finished result to compare.
    if (c.status != -1) continue;
    EXPECT_EQ(AUX_FORCE_TABLE.nfaux, c.nfaux) << c.name;
    if (c.nfaux == 2) {
      EXPECT_EQ(AUX_FORCE_TABLE.faux_points(1, 2), 0.25f) << c.name;
    }
    // every record begins on a new line, whatever the number of points takes of it
    EXPECT_EQ(AUX_FORCE_TABLE.nfaux_steps, 2) << c.name;
  }
}

TEST(FauxTavi, MissingForceFile) {
  auto in = items();
  assign_text(in->FILE_FAUX_TAVI, "f.tavi");
  // Supplies a location, so that the force file is the one thing lacking. The whole listing is
  // compared, which rules out any further message.
  in->NAUXI = 1;
  auto r = run_case("tavi_missing", [&] { run_step(*in); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.listing, " ERROR: Tavi prescribed auxiliary force\n        file does not exist.\n");
}

// ---------------------------------------------------------------------------------------------
// Wind-turbine program

void write_stream(const std::string& name, const std::vector<float>& v) {
  // Writes bare reals one after another: stream access puts no record lengths between them. It
  // must run inside a run_case body, or the file would land outside the case folder.
  fio::OpenSpec s;
  s.file = name;
  s.status = "REPLACE";
  s.form = "UNFORMATTED";
  s.access = "STREAM";
  ASSERT_EQ(fio::OPEN(77, s), 0);
  // finish() hands back the status of the write, so a failed write ends here and not later as a
  // puzzling read error.
  ASSERT_EQ((fio::UWriter(77) << v).finish(), 0);
  ASSERT_EQ(fio::CLOSE(77), 0);
}

TEST(FauxVantor, TowerEndForcesInWorkingUnits) {
  auto in = items();
  assign_text(in->FILE_FAUX_VANTOR, "wtf");
  assign_text(in->FILE_VANTORLOCATIONS, "loc.txt");
  // The text header describes the binary file: 8 channels, 2 records, and times starting at 10 in
  // steps of 0.5. The location file has a title line before its coordinates.
  const Files files{{"wtf.%76", "NDIMENS 3\nDIMENS 8 1 2\nMIN 10.0\nSTEP 0.5\n"},
                    {"loc.txt", "tower end\n0 0 20\n"}};
  auto r = run_case("vantor", [&] {
    // Mx My Mz, -, Fx Fy Fz, - at two records
    write_stream("wtf.$76", {100, 0, 0, 9, 1000, 0, 0, 9, 0, 200, 0, 9, 0, 2000, 0, 9});
    run_step(*in, quarter_turn());
  }, files);
  ASSERT_EQ(r.status, -1) << r.listing;
  // The missing companion file with the mooring line forces costs a warning, not the run.
  EXPECT_EQ(r.listing, " WARNING: File containing mooring line forces does not exist.\n wtf.%81\n");
  const auto& t = AUX_FORCE_TABLE;
  EXPECT_EQ(t.faux_input_frame, 0);
  EXPECT_EQ(t.faux_rhs, 0);
  EXPECT_EQ(t.faux_moments, 1);
  ASSERT_EQ(t.nfaux, 1);
  ASSERT_EQ(t.nfaux_steps, 2);
  // Second record: 10 + 1 x 0.5 = 10.5 s.
  EXPECT_FLOAT_EQ(t.faux_times(2), 10.5f * std::sqrt(g / L));
  // The order changes on the way in: channels 5 to 7 become rows 1 to 3 and channels 1 to 3 become
  // rows 4 to 6. Channels 4 and 8, the nines, are left out. The quarter turn passed to the step
  // does not touch these vectors.
  EXPECT_FLOAT_EQ(t.faux_table(1, 1, 1), 1000.0f / force_unit);
  EXPECT_FLOAT_EQ(t.faux_table(4, 1, 1), 100.0f / moment_unit);
  EXPECT_FLOAT_EQ(t.faux_table(2, 1, 2), 2000.0f / force_unit);
  EXPECT_FLOAT_EQ(t.faux_table(5, 1, 2), 200.0f / moment_unit);
  // the file's points lie along the body axes: divided by L, not moved
  EXPECT_FLOAT_EQ(t.faux_points(3, 1), 0.2f);
  EXPECT_EQ(t.faux_points(1, 1), 0.0f);
}

}  // namespace
