// Coupling files of the wind-turbine program: header cards, motion files with their start-up
// checks, location files, and the tower-end and mooring-line forces of the auxiliary-force table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "input/faux.hpp"
#include "input/get_namelist.hpp"
#include "input/vantor.hpp"
#include "platform/fio.hpp"
#include "run_helpers.hpp"

namespace {
namespace fio = kelvo::fio;
using kelvo::input::AUX_FORCE_TABLE;
using kelvo::input::KelvoInp;
using kelvo::input::vantor;
using kelvo::input::detail::assign_text;
using kelvo::input::testing::run_case;

using Files = std::vector<std::pair<std::string, std::string>>;

// The common starting point of the tests below: program defaults plus a length scale, gravity and
// density. A test adds only the file names and items that it is about.
std::unique_ptr<KelvoInp> items() {
  auto in = std::make_unique<KelvoInp>();
  kelvo::input::set_kelvo_inp_defaults(*in);
  in->ALENGTH = 10.0f;
  in->GRAV = 9.81f;
  in->DENSITY = 1025.0f;
  return in;
}

// A header of three extents (values, nodes, records).
std::string header(int values, int nodes, int records, float tmin, float tstep) {
  // The 1P,E16.8 format writes nine significant digits, enough for a 4-byte real to be read back
  // unchanged. The checks on small differences in start time and step depend on that.
  return "Vantor results\nNDIMENS 3\nDIMENS " + std::to_string(values) + " " + std::to_string(nodes) + " " +
         std::to_string(records) + "\nMIN " + fio::fstr("(1P,E16.8)", tmin) + "\nSTEP " +
         fio::fstr("(1P,E16.8)", tstep) + "\n";
}

// A data file: a stream of 4-byte reals, written as the wind-turbine program writes it.
void write_data(const std::string& name, const std::vector<float>& v) {
  // The unit is opened, filled and closed again before the reader under test runs, so the reader
  // finds a complete file. A failing ASSERT returns only from this helper, not from the test that
  // called it.
  fio::OpenSpec s;
  s.file = name;
  s.status = "REPLACE";
  s.form = "UNFORMATTED";
  s.access = "STREAM";
  ASSERT_EQ(fio::OPEN(77, s), 0);
  ASSERT_EQ((fio::UWriter(77) << v).finish(), 0);
  ASSERT_EQ(fio::CLOSE(77), 0);
}

// Value k (1-based) of node j at record i: distinct everywhere, so a misplaced block shows.
float value(int i, int j, int k) { return static_cast<float>(100 * i + 10 * j + k); }

// The order is that of the file: value number fastest, then node, then record. A reader that skips
// whole nodes or records relies on it.
std::vector<float> data(int values, int nodes, int records) {
  std::vector<float> v;
  for (int i = 1; i <= records; ++i)
    for (int j = 1; j <= nodes; ++j)
      for (int k = 1; k <= values; ++k) v.push_back(value(i, j, k));
  return v;
}

// The n reals that follow label on its line of the listing.
std::vector<float> reals_after(const std::string& listing, const std::string& label, int n) {
  const auto p = listing.find(label);
  // A missing label and an unreadable number both give an empty vector. Callers must therefore
  // check the size before they index the result.
  if (p == std::string::npos) return {};
  const auto e = listing.find('\n', p);
  std::vector<float> v(static_cast<std::size_t>(n));
  fio::Reader r(std::string_view(listing).substr(p + label.size(), e - p - label.size()), "*");
  r >> v;
  if (r.finish() != 0) return {};
  return v;
}

// ---------------------------------------------------------------------------------------------
// Header cards

TEST(VantorHeader, CardsAmongCommentLines) {
  // Cards are recognised by their start, in any company of other lines. STEPPING 0.25 counts as
  // the step, but MINIMUM 99.0 must not replace the 0.5 that MIN has set.
  const std::string text =
      "Vantor output, group 78\n"
      "NDIMENS 3\n"
      "comment between the cards\n"
      "DIMENS 6 1 5\n"
      "MIN 0.5\n"
      "MINIMUM 99.0\n"   // not a MIN card: the fourth character must be a blank
      "STEPPING 0.25\n"  // a STEP card: the first four characters decide
      "end\n";
  auto r = run_case("cards", [] {
    float tmin = -1, tmax = -1, tstep = -1;
    // The name is passed with trailing blanks and the file is called wt.%78, so the blanks must be
    // cut off before the group number is appended.
    kelvo::input::READ_VANTOR_HEADER("wt  ", 140, 6, 78, tmin, tmax, tstep);
    EXPECT_EQ(tmin, 0.5f);
    EXPECT_EQ(tstep, 0.25f);
    // Five records span four steps: 0.5 + 4 x 0.25 = 1.5.
    EXPECT_EQ(tmax, 4 * 0.25f + 0.5f);
    // The node count is the second extent of the DIMENS card, here 1.
    EXPECT_EQ(vantor.header.blocks(), 1);
    EXPECT_TRUE(fio::unit_is_open(140));  // the header stays open
  }, {{"wt.%78", text}});
  EXPECT_EQ(r.status, -1) << r.listing;
  // A header with a single node must give no warning at all.
  EXPECT_EQ(r.listing, "");
}

TEST(VantorHeader, SeveralNodesWarnOnce) {
  auto r = run_case("nodes", [] {
    float tmin, tmax, tstep;
    kelvo::input::READ_VANTOR_HEADER("wt", 140, 6, 80, tmin, tmax, tstep);
    EXPECT_EQ(vantor.header.blocks(), 3);
  }, {{"wt.%80", header(6, 3, 2, 0.0f, 0.1f)}});
  EXPECT_EQ(r.status, -1) << r.listing;
  // The whole listing is compared, so a repeated warning would fail the test too.
  EXPECT_EQ(r.listing,
            " WARNING: There are more than one position input for motions.\n"
            "          Only the first node is imported at each time step.\n"
            " wt.%80\n");
}

// Each faulty header must stop the run with its own message. A null text means that the file is
// not written, which is different from a file without cards.
TEST(VantorHeader, Refusals) {
  struct Case {
    const char* name;
    int group;
    const char* text;  // nullptr: no header file
    const char* expected;
  };
  // Order matters in several cases. DIMENS needs the count from NDIMENS first, so the reversed
  // order is refused. When both MIN and STEP are missing, the message is about MIN. The
  // short_dimens case promises three extents and gives two. Group 77 is refused by its number
  // alone, before the content of any file could matter.
  const Case cases[] = {
      {"group", 77, "", " ERROR: The file number from Vantor is not recognized.          77\n"},
      {"missing", 78, nullptr, " ERROR: error found in opening file\n wt.%78\n"},
      {"no_ndimens", 78, "DIMENS 6 1 2\nMIN 0\nSTEP 1\n", "ERROR: DIMENS card before the NDIMENS card"},
      {"no_cards", 78, "nothing here\n", " ERROR: NDIMENS card can not be found.\n"},
      {"no_dimens", 78, "NDIMENS 3\nMIN 0\nSTEP 1\n", " ERROR: DIMENS card can not be found.\n"},
      {"no_min_no_step", 78, "NDIMENS 3\nDIMENS 6 1 2\nMINIMUM 0\n", " ERROR: MIN card can not be found.\n"},
      {"no_step", 78, "NDIMENS 3\nDIMENS 6 1 2\nMIN 0\n", " ERROR: STEP card can not be found.\n"},
      {"zero", 78, "NDIMENS 0\n", " ERROR: NDIMENS is zero.\n"},
      {"one", 78, "NDIMENS 1\n", "ERROR: NDIMENS must lie from 2 to"},
      {"values", 79, "NDIMENS 3\nDIMENS 7 1 2\nMIN 0\nSTEP 1\n", " ERROR: 6 Dof motions are required.\n"},
      {"short_dimens", 78, "NDIMENS 3\nDIMENS 6 1\n", "ERROR: Error reading the DIMENS card of the Vantor file wt.%78"},
      {"negative", 78, "NDIMENS 3\nDIMENS 6 1 -4\n", "ERROR: A negative extent in the DIMENS card"},
      {"no_node", 78, "NDIMENS 3\nDIMENS 6 0 4\n", "ERROR: No motion node"},
      {"bad_min", 78, "NDIMENS 3\nDIMENS 6 1 2\nMIN abc\nSTEP 1\n", "ERROR: Error reading the MIN card"},
  };
  for (const Case& c : cases) {
    Files files;
    if (c.text) files.push_back({"wt.%" + std::to_string(c.group), c.text});
    // The prefix keeps these folders apart from those of other tests that use the same short case
    // names.
    auto r = run_case(std::string("hdr_") + c.name, [&] {
      float tmin, tmax, tstep;
      kelvo::input::READ_VANTOR_HEADER("wt", 140, 6, c.group, tmin, tmax, tstep);
    }, files);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << "\n" << r.listing;
  }
}

// ---------------------------------------------------------------------------------------------
// Motion files

struct MotionSet {
  float tmin[3] = {0, 0, 0};
  float tstep[3] = {0.5f, 0.5f, 0.5f};
  int nodes[3] = {1, 1, 1};
  // With a step of 0.5, four records end at 3 x 0.5 = 1.5.
  int records = 4;
  int short_file = -1;  // index of a data file one record short
  int no_data = -1;     // index of a data file not written
};

// The result keeps the order of the groups. The step_only case relies on that when it replaces
// entry 2, the header wt.%80.
Files motion_headers(const MotionSet& m) {
  Files f;
  for (int i = 0; i < 3; ++i)
    f.push_back({"wt.%" + std::to_string(78 + i), header(6, m.nodes[i], m.records, m.tmin[i], m.tstep[i])});
  return f;
}

// File names are relative, so this is called inside the run_case body, next to the headers written
// for the case.
void write_motion_data(const MotionSet& m) {
  for (int i = 0; i < 3; ++i) {
    if (i == m.no_data) continue;
    // A short file has one record fewer than its header still announces; only reading the data can
    // reveal that.
    write_data("wt.$" + std::to_string(78 + i), data(6, m.nodes[i], m.records - (i == m.short_file ? 1 : 0)));
  }
}

TEST(VantorMotions, ConsistentFilesAreCheckedAndRewound) {
  MotionSet m;
  m.tmin[2] = 5e-7f;  // within the tolerance
  // Two nodes in each file, so that skipping the second node of a record is exercised as well.
  m.nodes[0] = m.nodes[1] = m.nodes[2] = 2;
  auto in = items();
  assign_text(in->FILEPMOT_VANTOR, "wt");
  auto r = run_case("motions", [&] {
    write_motion_data(m);
    int units[3] = {};
    // Reads all three headers and checks the data files through once, which moves every file
    // position. The checks below make sure that this leaves no trace.
    kelvo::input::READ_VANTOR_MOTIONS(*in, 6, units);
    EXPECT_EQ(vantor.tmin, 0.0f);
    EXPECT_EQ(vantor.tstep, 0.5f);
    EXPECT_EQ(vantor.tmax, 1.5f);
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(units[f], vantor.data_units[f]);
      // the per-step reader starts at the first record of every file
      std::vector<float> b(6);
      ASSERT_EQ((fio::UReader(units[f]) >> b).finish(), 0);
      // Value 1 of node 1 at record 1 is 111. A file that had not been rewound would give a later
      // number or the end of the file.
      EXPECT_EQ(b[0], value(1, 1, 1));
      std::string first;
      ASSERT_EQ(fio::read_line(vantor.header_units[f], first), 0);
      // The header files must be back at their first line too, the title written by header().
      EXPECT_EQ(first, "Vantor results");
    }
  }, motion_headers(m));
  EXPECT_EQ(r.status, -1) << r.listing;
}

// Each case breaks one property of the consistent set and must stop with the matching message. The
// order of the checks is part of what is tested, since one change can upset several properties.
TEST(VantorMotions, StartUpRefusals) {
  struct Case {
    const char* name;
    MotionSet m;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases;
  {
    Case c{"tmin", {}, {" ERROR: Inconsistent starting time step from VANTOR prescribed % files\n", " tmin= "}};
    // This also shifts the end time of the file to 1.51, yet the message must be about the start
    // time, which is compared first.
    c.m.tmin[2] = 0.01f;
    cases.push_back(c);
  }
  {
    Case c{"tmax", {}, {" ERROR: Inconsistent maximum time from VANTOR prescribed % file\n", " tmax= "}};
    c.m.tstep[1] = 0.51f;  // the end time is checked before the step
    cases.push_back(c);
  }
  {
    // equal start and end, a different step: records (4 - 1) x 0.5 against (3 - 1) x 0.75
    Case c{"step_only", {}, {" ERROR: Inconsistent time step from VANTOR prescribed % files\n", " tstep= "}};
    cases.push_back(c);
  }
  {
    Case c{"short", {}, {" ERROR: Error reading data from Vantor prescribed mot file\n wt.$79\n"}};
    // Index 1 is group 79, which is why the message names wt.$79.
    c.m.short_file = 1;
    cases.push_back(c);
  }
  {
    Case c{"no_data", {}, {" ERROR: error found in opening file\n wt.$80\n"}};
    c.m.no_data = 2;
    cases.push_back(c);
  }
  {
    Case c{"nodes", {}, {"ERROR: Inconsistent number of nodes from VANTOR prescribed % files"}};
    c.m.nodes[2] = 2;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILEPMOT_VANTOR, "wt");
    Files files = motion_headers(c.m);
    // The replaced header ends at 2 x 0.75 = 1.5, the same as the 3 x 0.5 of the other two, so
    // only the step differs.
    if (std::string(c.name) == "step_only") files[2].second = header(6, 1, 3, 0.0f, 0.75f);
    auto r = run_case(std::string("mot_") + c.name, [&] {
      write_motion_data(c.m);
      // Overwrites the file just written with four records, so that its length agrees with the
      // three records of the replaced header.
      if (std::string(c.name) == "step_only") write_data("wt.$80", data(6, 1, 3));
      int units[3] = {};
      kelvo::input::READ_VANTOR_MOTIONS(*in, 6, units);
    }, files);
    EXPECT_EQ(r.status, 0) << c.name;
    for (const auto& e : c.expected) EXPECT_NE(r.listing.find(e), std::string::npos) << c.name << "\n" << r.listing;
  }
}

// The node position comes from the location file, and from XMTN and ZMTN when that file is
// undefined or missing. The fallback is only a warning; a file that exists but is too short stops
// the run.
TEST(VantorMotions, NodeLocation) {
  struct Case {
    const char* name;
    const char* file;      // FILE_VANTORLOCATIONS
    const char* text;      // nullptr: not written
    int status;
    float x;               // expected r_v x
    const char* expected;  // in the listing
  };
  // File values are divided by the length scale of 10: x = 20 becomes 2 and z = -5 becomes -0.5.
  // XMTN and ZMTN are taken as they are, 0.3 and -0.1. In the case with three nodes the first one
  // counts.
  const Case cases[] = {
      {"undefined", "0", nullptr, -1, 0.3f, " WARNING: Vantor motion/force position file is not defined!\n"},
      {"missing", "loc.txt", nullptr, -1, 0.3f, " WARNING: Vantor motion/force positionfile can not be found!\n"},
      {"three_nodes", "loc.txt", "motion\n20 0 -5\n1 1 1\n2 2 2\ntower\n0 0 10\n", -1, 2.0f, ""},
      {"short", "loc.txt", "motion\n20 0 -5\n1 1 1\n", 0, 0, "ERROR: Error during reading motion location from Vantor Location file"},
  };
  for (const Case& c : cases) {
    auto in = items();
    in->XMTN = 0.3f;  // already in working units
    in->ZMTN = -0.1f;
    assign_text(in->FILE_VANTORLOCATIONS, c.file);
    Files files{{"wt.%78", header(6, 3, 2, 0, 1)}};
    if (c.text) files.push_back({"loc.txt", c.text});
    auto r = run_case(std::string("loc_") + c.name, [&] {
      float a, b, s;
      // Has to come first, because the location reader takes the number of nodes from the header.
      // It says three, so a file with two node lines is refused even though the first node is
      // complete.
      kelvo::input::READ_VANTOR_HEADER("wt", 140, 6, 78, a, b, s);
      kelvo::input::READ_VANTOR_LOCATIONS(*in, 6, 92, 10.0f);
      // Checked after the warning paths as well as after a full read, so no path that returns may
      // leave the unit open.
      EXPECT_FALSE(fio::unit_is_open(92));
    }, files);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.listing;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << "\n" << r.listing;
    if (c.status == -1) {
      EXPECT_FLOAT_EQ(vantor.r_v[0], c.x) << c.name;
      // Only the case with a file text that also passes expects the scaled value; the other two
      // expect the fallback.
      EXPECT_FLOAT_EQ(vantor.r_v[2], c.text ? -0.5f : -0.1f) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Tower-end and mooring-line forces

struct ForceSet {
  int nt = 2, nm = 0;  // nm < 0: no mooring files
  int records = 3;
  float tmin = 1.0f, tstep = 0.2f;
  float mooring_tstep = 0.2f;
  int mooring_records = 3;
  // Goes into the header only. The data are written with eight values per node whatever this says.
  int tower_values = 8;
  bool tower_short = false;
};

// The tower header comes first, and the no_tower case depends on it when it erases the first
// entry.
Files force_headers(const ForceSet& f) {
  Files files{{"wtf.%76", header(f.tower_values, f.nt, f.records, f.tmin, f.tstep)}};
  if (f.nm >= 0) files.push_back({"wtf.%81", header(7, f.nm, f.mooring_records, f.tmin, f.mooring_tstep)});
  return files;
}

void write_force_data(const ForceSet& f) {
  write_data("wtf.$76", data(8, f.nt, f.records - (f.tower_short ? 1 : 0)));
  if (f.nm >= 0) {
    // Mooring values are the negated numbers of the same scheme, so a block taken from the wrong
    // file shows by its sign.
    std::vector<float> v;
    for (int i = 1; i <= f.mooring_records; ++i)
      for (int j = 1; j <= f.nm; ++j)
        for (int k = 1; k <= 7; ++k) v.push_back(-value(i, j, k));
    write_data("wtf.$81", v);
  }
}

// Tower ends take the first columns of the table and mooring lines the columns after them, here 1
// to 2 and 3 to 4. Both files share the same time records.
TEST(VantorForces, TowerEndAndMooringLinesFillTheTable) {
  ForceSet f;
  f.nm = 2;
  auto in = items();
  assign_text(in->FILE_FAUX_VANTOR, "wtf");
  auto r = run_case("forces", [&] {
    write_force_data(f);
    int count = 0, records = 0;
    kelvo::input::READ_VANTOR_FORCES(*in, 6, 100, count, records);
    // Count and extents are asserted, not just expected, because the loops below index the table
    // with them.
    ASSERT_EQ(count, 4);
    ASSERT_EQ(records, 3);
    EXPECT_EQ(vantor.nt, 2);
    EXPECT_EQ(vantor.nm, 2);
    const auto& t = AUX_FORCE_TABLE.faux_table;
    ASSERT_EQ(t.extent(2), 4);
    ASSERT_EQ(t.extent(3), 3);
    for (int i = 1; i <= 3; ++i) {
      // Times are start plus whole steps: 1.0, 1.2 and 1.4.
      EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_times(i), 1.0f + 0.2f * static_cast<float>(i - 1));
      for (int j = 1; j <= 2; ++j) {
        // The file holds moments before forces and the table holds forces before moments, so the
        // two groups change places. For record 1 and node 1, Fx is 115 and goes to row 1, while Mx
        // is 111 and goes to row 4.
        for (int k = 1; k <= 3; ++k) {
          EXPECT_EQ(t(k, j, i), value(i, j, 4 + k)) << i << j << k;      // Fx Fy Fz: values 5-7
          EXPECT_EQ(t(3 + k, j, i), value(i, j, k)) << i << j << k;      // Mx My Mz: values 1-3
        }
        // A mooring line has seven values in the file. The first six are taken in their own order
        // and the seventh is left out.
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(t(k, 2 + j, i), -value(i, j, k)) << i << j << k;
      }
    }
  }, force_headers(f));
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(r.listing, "");
}

// Missing mooring files are no error: the run goes on with the two tower ends, and nm must be set
// to 0 rather than keep the value of an earlier read.
TEST(VantorForces, TowerFilesAloneWarnAboutMooring) {
  ForceSet f;
  f.nm = -1;
  auto in = items();
  assign_text(in->FILE_FAUX_VANTOR, "wtf");
  auto r = run_case("tower_alone", [&] {
    write_force_data(f);
    int count = 0, records = 0;
    kelvo::input::READ_VANTOR_FORCES(*in, 6, 100, count, records);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(vantor.nm, 0);
    EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_times(3), 1.4f);
  }, force_headers(f));
  EXPECT_EQ(r.status, -1) << r.listing;
  // This must be the entire listing, with the name of the absent header on its own line.
  EXPECT_EQ(r.listing, " WARNING: File containing mooring line forces does not exist.\n wtf.%81\n");
}

// Starts from a valid force set and spoils one property per case. Since expected is a list, a case
// can require a heading and a detail line separately.
TEST(VantorForces, Refusals) {
  struct Case {
    const char* name;
    ForceSet f;
    bool tower_header = true;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases;
  {
    Case c{"tstep", {}, true, {" ERROR: Inconsistent time step from VANTOR prescribed % files\n", " tstep= "}};
    // one record each: the end time equals the start time, so the step is the first to differ
    c.f.nm = 1;
    c.f.records = c.f.mooring_records = 1;
    // The difference of 1e-5 must count as a different step.
    c.f.mooring_tstep = 0.2f + 1e-5f;
    cases.push_back(c);
  }
  {
    Case c{"too_many", {}, true, {" ERROR: The maximum number of auxiliary force is          100\n"}};
    // Neither number is too large alone; the sum of 60 + 50 = 110 exceeds the 100 passed as the
    // limit.
    c.f.nt = 60;
    c.f.nm = 50;
    cases.push_back(c);
  }
  {
    Case c{"no_tower", {}, false, {" ERROR: error found in opening file for wind tower end results\n wtf.%76\n"}};
    cases.push_back(c);
  }
  {
    Case c{"values", {}, true, {" ERROR: 6 Dof motions are required.\n"}};
    // Six values satisfy a motion file, but here they must be refused.
    c.f.tower_values = 6;
    cases.push_back(c);
  }
  {
    Case c{"no_time", {}, true, {" ERROR: The input time duration is zero.\n"}};
    c.f.records = 0;
    cases.push_back(c);
  }
  {
    Case c{"short", {}, true, {" ERROR: Error reading data from Vantor prescribed force file\n wtf.$76\n"}};
    c.f.tower_short = true;
    cases.push_back(c);
  }
  {
    // a vanishing step makes equal end times of different record counts
    Case c{"records", {}, true, {"ERROR: Inconsistent number of time records from VANTOR prescribed % files"}};
    c.f.nm = 1;
    c.f.tstep = c.f.mooring_tstep = 0.0f;
    // With a step of 0 both files end at their start time of 1.0, so start, end and step agree and
    // only the counts, 3 against 5, differ.
    c.f.mooring_records = 5;
    cases.push_back(c);
  }
  for (Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_FAUX_VANTOR, "wtf");
    Files files = force_headers(c.f);
    // Removes wtf.%76, the first entry made by force_headers. The data file is still written, so
    // it is the header that is missing.
    if (!c.tower_header) files.erase(files.begin());
    auto r = run_case(std::string("frc_") + c.name, [&] {
      write_force_data(c.f);
      int count = 0, records = 0;
      kelvo::input::READ_VANTOR_FORCES(*in, 6, 100, count, records);
    }, files);
    EXPECT_EQ(r.status, 0) << c.name;
    for (const auto& e : c.expected) EXPECT_NE(r.listing.find(e), std::string::npos) << c.name << "\n" << r.listing;
  }
}

// The data file as a Fortran program writes it with stream access: raw 4-byte reals, no markers.
TEST(VantorForces, ReadsWhatGfortranWrites) {
  // The test depends on a tool of the host. Where the command fails, it is skipped instead of
  // failing.
  if (std::system("gfortran --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "gfortran is not on PATH: the exchange with gfortran is not tested";
  // Writes the same numbers as value(), with the same loop order as data(), so the expected table
  // entries can be computed as in the test above.
  const std::string prog =
      "program w\n"
      "  implicit none\n"
      "  integer :: i, j, k\n"
      "  real :: b(8)\n"
      "  open(10, file='wtf.$76', access='stream', form='unformatted', status='replace')\n"
      "  do i = 1, 3\n"
      "    do j = 1, 2\n"
      "      b = [(real(100 * i + 10 * j + k), k = 1, 8)]\n"
      "      write(10) b\n"
      "    end do\n"
      "  end do\n"
      "  close(10)\n"
      "end program w\n";
  ForceSet f;
  f.nm = -1;
  auto in = items();
  assign_text(in->FILE_FAUX_VANTOR, "wtf");
  Files files = force_headers(f);
  // Passed as one of the case's files, so that it is compiled in the folder where the reader will
  // look for wtf.$76.
  files.push_back({"prog.f90", prog});
  auto r = run_case("gfortran", [&] {
    // Compiler and program output go to log files. If either step fails, the test ends here and
    // shows the build log.
    ASSERT_EQ(std::system("gfortran -o prog prog.f90 > build.log 2>&1 && ./prog > run.log 2>&1"), 0)
        << kelvo::input::testing::slurp("build.log");
    int count = 0, records = 0;
    kelvo::input::READ_VANTOR_FORCES(*in, 6, 100, count, records);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(records, 3);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) {
          EXPECT_EQ(AUX_FORCE_TABLE.faux_table(k, j, i), value(i, j, 4 + k));
          EXPECT_EQ(AUX_FORCE_TABLE.faux_table(3 + k, j, i), value(i, j, k));
        }
  }, files);
  EXPECT_EQ(r.status, -1) << r.listing;
}

// ---------------------------------------------------------------------------------------------
// Points of application

TEST(VantorForceLocations, FileWinsOverTheItems) {
  struct Case {
    const char* name;
    bool motions;  // FILEPMOT_VANTOR given: the file begins with the motion block
    const char* text;
  };
  const Case cases[] = {
      {"with_motions", true, "motion nodes\n0 0 0\n5 5 5\ntower end\n10 0 20\n-10 0 20\nmooring\n-50 0 -10\n"},
      {"forces_only", false, "tower end\n10 0 20\n-10 0 20\nmooring\n-50 0 -10\n"},
  };
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_VANTORLOCATIONS, "loc.txt");
    // Naming the motion files tells the reader to expect the motion block. The wt.%78 header
    // supplied with the case gives its length, two nodes.
    if (c.motions) assign_text(in->FILEPMOT_VANTOR, "wt");
    in->NAUXI = 1;
    // A value that occurs nowhere in the file, so a point taken from the items would be noticed.
    in->XAUXI(1) = 7.0f;
    // Normally set by READ_VANTOR_FORCES, which isn't run here. They say how many lines belong to
    // each block, and 2 + 1 must agree with the count of 3 passed below.
    vantor.nt = 2;
    vantor.nm = 1;
    kelvo::FArray<float, 2> points({1, 3}, {1, 100});
    auto r = run_case(std::string("floc_") + c.name, [&] {
      int count = 3;
      kelvo::input::VANTOR_FORCE_LOCATIONS(*in, 6, 92, 10.0f, count, 100, points);
      EXPECT_EQ(count, 3);
      EXPECT_FALSE(fio::unit_is_open(92));
    }, {{"loc.txt", c.text}, {"wt.%78", header(6, 2, 2, 0, 1)}});
    EXPECT_EQ(r.status, -1) << c.name << "\n" << r.listing;
    EXPECT_NE(r.listing.find(" WARNING: The locations of auxiliary \n          forces/moments are either  \n"),
              std::string::npos)
        << c.name << "\n" << r.listing;
    EXPECT_NE(r.listing.find("          through the file.\n"), std::string::npos) << c.name;
    // Coordinates are divided by the length scale: 10 / 10 = 1 here, and -50 / 10 = -5 for the
    // mooring line, which follows the tower ends as point 3.
    EXPECT_FLOAT_EQ(points(1, 1), 1.0f) << c.name;
    EXPECT_FLOAT_EQ(points(3, 1), 2.0f) << c.name;
    EXPECT_FLOAT_EQ(points(1, 2), -1.0f) << c.name;
    EXPECT_FLOAT_EQ(points(1, 3), -5.0f) << c.name;
    EXPECT_FLOAT_EQ(points(3, 3), -1.0f) << c.name;
  }
}

// Without a usable location file the points come from NAUXI and XAUXI, and NAUXI must equal the
// number of force points. A missing file only warns, as long as the items can stand in.
TEST(VantorForceLocations, FromTheItemsOrRefused) {
  struct Case {
    const char* name;
    const char* file;
    int nauxi;
    int status;
    std::vector<std::string> expected;
  };
  // All cases ask for three points. NAUXI = 3 fits, 0 means that there are no positions at all,
  // and 2 is refused as a wrong number.
  const Case cases[] = {
      {"items", "0", 3, -1, {}},
      {"missing_file", "loc.txt", 3, -1, {" WARNING: Vantor prescribed auxiliary forces file is missing!\n",
                                           "          of nauxi and xauxi/yauxi/zauxi.\n"}},
      {"none", "0", 0, 0, {" ERROR: The locations of auxiliary forces\n        are neither defined by a file nor\n"}},
      {"count", "0", 2, 0, {" ERROR: The number of input Vantor force locations\n"}},
  };
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_VANTORLOCATIONS, c.file);
    in->NAUXI = c.nauxi;
    for (int i = 1; i <= 3; ++i) in->XAUXI(i) = 0.5f * static_cast<float>(i);
    kelvo::FArray<float, 2> points({1, 3}, {1, 100});
    auto r = run_case(std::string("iloc_") + c.name, [&] {
      int count = 3;
      kelvo::input::VANTOR_FORCE_LOCATIONS(*in, 6, 92, 10.0f, count, 100, points);
    });
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.listing;
    for (const auto& e : c.expected) EXPECT_NE(r.listing.find(e), std::string::npos) << c.name << "\n" << r.listing;
    if (c.status == -1) {
      // The third item is 0.5 x 3 = 1.5 and arrives unscaled, unlike a value from the file, which
      // would be divided by 10.
      EXPECT_EQ(points(1, 3), 1.5f) << c.name;  // as the items hold them
    }
  }
}

// Two tower ends and one mooring line are required. The message must name the block in which
// reading failed, for a value that is no number just as for a missing line.
TEST(VantorForceLocations, ShortBlocksAreRefused) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"tower", "tower end\n10 0 20\n", "ERROR: Error during reading tower end location from Vantor Location file"},
      {"mooring", "tower end\n10 0 20\n1 1 1\nmooring\n",
       "ERROR: Error during reading mooring line location from Vantor Location file"},
      {"bad_value", "tower end\n10 0 20\n1 x 1\nmooring\n0 0 0\n",
       "ERROR: Error during reading tower end location from Vantor Location file"},
  };
  for (const Case& c : cases) {
    auto in = items();
    assign_text(in->FILE_VANTORLOCATIONS, "loc.txt");
    // Set directly, because the block lengths come from this shared state and would otherwise be
    // left over from an earlier test.
    vantor.nt = 2;
    vantor.nm = 1;
    kelvo::FArray<float, 2> points({1, 3}, {1, 100});
    auto r = run_case(std::string("sloc_") + c.name, [&] {
      int count = 3;
      kelvo::input::VANTOR_FORCE_LOCATIONS(*in, 6, 92, 10.0f, count, 100, points);
    }, {{"loc.txt", c.text}});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << "\n" << r.listing;
  }
}

// ---------------------------------------------------------------------------------------------
// Diagnostic summary

TEST(VantorSummary, ExtremesTheirTimesAndMeans) {
  // The table is global, so it is emptied before the test fills it and again at the end.
  auto& t = AUX_FORCE_TABLE;
  t = {};
  t.faux_table.resize({1, 6}, {1, 2}, {1, 4});
  // point 2, component 1: 1, 5, 3, 5 (the first maximum counts); component 6: -2 at record 3
  const float f1[4] = {1, 5, 3, 5};
  for (int r = 1; r <= 4; ++r) {
    t.faux_table(1, 2, r) = f1[r - 1];
    t.faux_table(6, 2, r) = r == 3 ? -2.0f : 0.0f;
  }
  // Times in the summary are (record - 1) x step, so records 1 to 4 stand for 0, 0.5, 1.0 and 1.5.
  vantor.force_tstep = 0.5f;
  auto r = run_case("summary", [] { kelvo::input::AUX_FORCE_SUMMARY(6, 2, 4); });
  EXPECT_EQ(r.status, -1);
  // Cuts off everything before the section of point 2. The same labels may occur for point 1, and
  // reals_after takes the first one it finds.
  const auto second = r.listing.substr(r.listing.find(" nfaux=            2"));
  const auto maxtime = reals_after(second, "maxtime=", 6);
  const auto maxforce = reals_after(second, "maxforce= ", 6);
  const auto mintime = reals_after(second, "mintime=", 6);
  const auto minforce = reals_after(second, "minForce=", 6);
  const auto mean = reals_after(second, "MEAN=", 6);
  // reals_after gives an empty vector when it fails, so the sizes are asserted before any element
  // is used.
  ASSERT_EQ(maxtime.size(), 6u) << r.listing;
  ASSERT_EQ(mean.size(), 6u) << r.listing;
  // The value 5 occurs at records 2 and 4. The first one counts, at 1 x 0.5 = 0.5; the later one
  // would give 1.5.
  EXPECT_EQ(maxtime[0], 0.5f);
  EXPECT_EQ(maxforce[0], 5.0f);
  EXPECT_EQ(mintime[0], 0.0f);
  EXPECT_EQ(minforce[0], 1.0f);
  // (1 + 5 + 3 + 5) / 4 = 3.5.
  EXPECT_EQ(mean[0], 3.5f);
  // The minimum of -2 is at record 3, 2 x 0.5 = 1.0, and the mean over all four records is -2 / 4
  // = -0.5.
  EXPECT_EQ(mintime[5], 1.0f);
  EXPECT_EQ(minforce[5], -2.0f);
  EXPECT_EQ(mean[5], -0.5f);
  t = {};
}

}  // namespace
