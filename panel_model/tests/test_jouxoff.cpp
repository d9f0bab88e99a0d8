// The off-body point file: a round trip of edge values for half and full models, and a table of
// short, damaged and stale files, each refused with a message naming the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>

#include "panel_model/jouxoff.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"

namespace {

namespace pm = kelvo::panel_model;
namespace fio = kelvo::fio;
using kelvo::Bounds;
using kelvo::FArray;

constexpr int kUnit = 41;
// Highest unknown a table may refer to. The sample uses exactly this value in osub_node(2), so
// lowering the limit makes the same file stale.
constexpr int kNtot = 50;

// Two user points and three control-surface points: a point evaluated directly (type 1), one
// interpolated (type 2) and three near the free surface with sub-points (type 3); two
// interpolation records, two sub-points, 7 + 2 x 14 evaluation points.
pm::JouxoffData sample(bool mirrored, int cs_flag) {
  // The sample sits on several upper limits, so that raising one value by one is enough to break
  // it in the damage cases. Tables that belong only to half models or to a control surface stay
  // empty otherwise.
  pm::JouxoffData d;
  pm::OffBodyTables& t = d.tables;
  d.NOFF = 5;
  d.NOFFUDF = 2;
  d.NEV = 7 + 2 * 14;
  d.NINT = 2;
  d.NC = 2;
  d.cs_flag = cs_flag;
  d.NCS1 = cs_flag > 0 ? 3 : 0;
  d.NCS2 = cs_flag > 0 ? 2 : 0;
  // Only the type 1 point has a first evaluation point; types 2 and 3 refer to an interpolation
  // record instead. The three type 3 points share record 2, the one that has sub-points.
  const int type[5] = {1, 2, 3, 3, 3}, first[5] = {1, 0, 0, 0, 0}, rec[5] = {0, 1, 2, 2, 2};
  t.off_type.resize(5);
  t.off_index.resize(5);
  t.off_elem.resize(5);
  t.off_xyz.resize(3, 5);
  const float edge[] = {-0.0f, 1e-38f, 3.4e38f, -1.5f, 0.25f, std::numeric_limits<float>::denorm_min()};
  for (int i = 1; i <= 5; ++i) {
    t.off_type(i) = type[i - 1];
    t.off_index(i) = first[i - 1];
    t.off_elem(i) = rec[i - 1];
    // The index walks through the six edge values with a different start for each point, so
    // swapped points or components change the bytes.
    for (int c = 1; c <= 3; ++c) t.off_xyz(c, i) = edge[(i + c) % 6];
  }
  d.user_mirror.resize(2);
  d.user_mirror(1) = 0;
  d.user_mirror(2) = mirrored ? 1 : 0;
  t.fp_xyz.resize(3, d.NEV);
  for (int j = 1; j <= d.NEV; ++j)
    for (int c = 1; c <= 3; ++c) t.fp_xyz(c, j) = static_cast<float>(j) * 0.1f + edge[c];
  t.oel_nodes.resize(4, 2);
  t.oel_sub.resize(4, 2);
  t.oel_uv.resize(2, 2);
  d.oel_flag.resize(2);
  for (int j = 1; j <= 2; ++j) {
    for (int k = 1; k <= 4; ++k) {
      // Gives corners 11 to 14 for record 1 and 21 to 24 for record 2. With a model of 20 unknowns
      // the first record still passes and the second fails at 21.
      t.oel_nodes(k, j) = k + 10 * j;
      // Record 1 has no sub-points, marked by 0. Record 2 alternates between sub-points 2 and 1,
      // because type 3 points need a nonzero sub-point at each corner.
      t.oel_sub(k, j) = j == 2 ? 1 + (k % 2) : 0;
    }
    t.oel_uv(1, j) = edge[j];
    t.oel_uv(2, j) = 1.0f - edge[j];
    d.oel_flag(j) = 4 - j;
  }
  if (mirrored) {
    t.oel_symflag.resize(2);
    t.oel_h.resize(2);
    t.oel_symflag(1) = 0;
    t.oel_symflag(2) = 1;
    t.oel_h(1) = -0.0f;
    t.oel_h(2) = 0.75f;
  }
  t.osub_node.resize(2);
  t.osub_index.resize(2);
  t.osub_node(1) = 11;
  t.osub_node(2) = kNtot;
  // A type 1 point owns 7 evaluation points and a sub-point 14. The blocks are therefore 1 to 7, 8
  // to 21 and 22 to 35, filling NEV exactly; a start of 23 would run past the end.
  t.osub_index(1) = 8;
  t.osub_index(2) = 22;
  d.cs_panel_area.resize(d.NCS1);
  d.cs_panel_normal.resize(3, d.NCS1);
  for (int i = 1; i <= d.NCS1; ++i) {
    d.cs_panel_area(i) = edge[i];
    for (int c = 1; c <= 3; ++c) d.cs_panel_normal(c, i) = edge[(i * c) % 6];
  }
  d.cs_wl_length.resize(d.NCS2);
  d.cs_wl_normal.resize(2, d.NCS2);
  for (int i = 1; i <= d.NCS2; ++i) {
    d.cs_wl_length(i) = 2.0f * i;
    d.cs_wl_normal(1, i) = edge[i + 2];
    d.cs_wl_normal(2, i) = -edge[i];
  }
  return d;
}

// Every count and the bytes of every table, in one string.
std::string bits(const pm::JouxoffData& d) {
  std::string s;
  // Appends the raw storage, so -0 and denormals must match bit for bit. The bar closes each table
  // and keeps a value that moved to the neighbouring table from going unnoticed.
  auto add = [&](const auto& a) {
    s.append(reinterpret_cast<const char*>(a.data()), a.size() * sizeof(*a.data()));
    s += '|';
  };
  for (int v : {d.NOFF, d.NOFFUDF, d.NEV, d.NINT, d.NC, d.cs_flag, d.NCS1, d.NCS2}) s += std::to_string(v) + ',';
  const pm::OffBodyTables& t = d.tables;
  add(t.off_type);
  add(t.off_index);
  add(t.off_elem);
  add(t.off_xyz);
  add(t.fp_xyz);
  add(t.oel_nodes);
  add(t.oel_sub);
  add(t.oel_uv);
  add(t.oel_symflag);
  add(t.oel_h);
  add(t.osub_node);
  add(t.osub_index);
  add(d.user_mirror);
  add(d.oel_flag);
  add(d.cs_panel_area);
  add(d.cs_panel_normal);
  add(d.cs_wl_length);
  add(d.cs_wl_normal);
  return s;
}

// Returns nothing because ASSERT_EQ needs a void function. A failure ends only this helper, and
// the caller carries on.
void open_unit(const std::string& file, const char* status) {
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = status;
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
}

// REPLACE lets the tests and their loops reuse the same file names. The unit is closed at the end,
// so that the file is complete on disk before it is read or its bytes are copied.
void write_file(const std::string& file, const pm::JouxoffData& d, bool mirrored) {
  open_unit(file, "REPLACE");
  ASSERT_EQ(pm::write_jouxoff(kUnit, pm::jouxoff_source(d), mirrored), 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
}

int read_file(const std::string& file, const pm::JouxoffExpect& e, pm::JouxoffData& d, std::string& msg) {
  open_unit(file, "OLD");
  const int st = pm::read_jouxoff(kUnit, e, d, msg);
  // The unit is closed whatever the status was, since the damage cases reopen it in a loop. EXPECT
  // is used because ASSERT cannot return from a function with an int result.
  EXPECT_EQ(fio::CLOSE(kUnit), 0);
  return st;
}

// Sets the values the caller knows about the current model and leaves the other members at their
// defaults; the memory limit is changed by one test only.
pm::JouxoffExpect expect(int isym, int infwadd, int ntot = kNtot) {
  pm::JouxoffExpect e;
  e.isym = isym;
  e.infwadd = infwadd;
  e.ntot = ntot;
  return e;
}

class JouxoffFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(panel_fixture::workdir());
  }
  // Units are closed first, in case a test left before its own CLOSE.
  void TearDown() override {
    fio::close_all_units();
    std::filesystem::current_path(old_);
  }
  std::filesystem::path old_;
};

TEST_F(JouxoffFile, RoundTripKeepsEveryBit) {
  // Covers the four combinations of half or full model with and without a control surface, as each
  // adds or leaves out records.
  for (const bool mirrored : {true, false})
    for (const int cs : {0, 1}) {
      SCOPED_TRACE(std::string(mirrored ? "half" : "full") + " model, control surface " + std::to_string(cs));
      const pm::JouxoffData d = sample(mirrored, cs);
      write_file("t.jouxoff", d, mirrored);
      pm::JouxoffData back;
      std::string msg;
      const pm::JouxoffExpect e = expect(mirrored ? 1 : 0, cs);
      ASSERT_EQ(read_file("t.jouxoff", e, back, msg), pm::JOUXOFF_OK) << msg;
      pm::JouxoffData want = d;
      if (!mirrored) want.user_mirror.fill(0);  // not in the file of a full model
      EXPECT_EQ(bits(back), bits(want));
      back.tables.fp_xyz(2, 5) = std::nextafter(back.tables.fp_xyz(2, 5), INFINITY);  // one ulp
      EXPECT_NE(bits(back), bits(want));
    }
}

// cs_flag positive but other than INFWADD: the control-surface records are left unread.
TEST_F(JouxoffFile, ControlSurfaceOfAnotherOptionIsNotRead) {
  write_file("t.jouxoff", sample(false, 2), false);
  pm::JouxoffData back;
  std::string msg;
  const pm::JouxoffExpect e = expect(0, 1);
  ASSERT_EQ(read_file("t.jouxoff", e, back, msg), pm::JOUXOFF_OK) << msg;
  // The flag found in the file is still reported, so a caller can tell another option, here 2
  // against the expected 1, from a file without a control surface.
  EXPECT_EQ(back.cs_flag, 2);
  EXPECT_EQ(back.NCS1, 0);
  EXPECT_TRUE(back.cs_panel_area.empty());
}

// The bytes of the written sample, to be damaged by the cases.
std::string file_bytes(const pm::JouxoffData& d, bool mirrored) {
  write_file("src.jouxoff", d, mirrored);
  std::ifstream in("src.jouxoff", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(JouxoffFile, ShortDamagedAndStaleFilesAreRefused) {
  using Edit = std::function<void(pm::JouxoffData&)>;
  // Each case damages a valid half model in one way: by an edit of the data before writing, by
  // bytes cut off the end, or by a smaller ntot on reading. The message tells which check must
  // catch it. Limits for blocks follow from the sample: 35 - 7 + 1 = 29 for a point and 35 - 14 +
  // 1 = 22 for a sub-point.
  const struct {
    const char* name;
    Edit edit;
    long cut;  // bytes cut off the end (after the edit)
    int ntot;
    std::string message;
  } cases[] = {
      {"cut in the last record", nullptr, 6, kNtot, "record 60: the control-surface waterline record cannot be read"},
      {"without its control-surface flag",
       [](pm::JouxoffData& d) {
         // Without a control surface the flag is the last record. It holds one integer and takes 4
         // + 4 + 4 = 12 bytes, so the cut of 12 removes it whole and the file ends cleanly one
         // record early.
         d.cs_flag = 0;
         d.NCS1 = d.NCS2 = 0;
       },
       12, kNtot, "record 53: the file ends before the control-surface flag"},
      {"stale: a sub-point below an unknown beyond the model", nullptr, 0, 30,
       "the unknown above the sub-point of entry 2 is 50, expected 1 to 30"},
      {"stale: a corner beyond the model", nullptr, 0, 20,
       "a corner unknown of the interpolation table of entry 2 is 21, expected 1 to 20"},
      {"negative point count", [](pm::JouxoffData& d) { d.NOFF = -1; }, 0, kNtot, "NOFF is -1, expected 0 or more"},
      {"more user points than points", [](pm::JouxoffData& d) { d.NOFFUDF = 6; }, 0, kNtot,
       "NOFFUDF of entry 1 is 6, expected 0 to 5"},
      {"point type 4", [](pm::JouxoffData& d) { d.tables.off_type(2) = 4; }, 0, kNtot,
       "the point type of entry 2 is 4, expected 1 to 3"},
      {"evaluation block past the end", [](pm::JouxoffData& d) { d.tables.off_index(1) = 30; }, 0, kNtot,
       "the first evaluation point of the off-body point of entry 1 is 30, expected 1 to 29"},
      {"interpolation record past the end", [](pm::JouxoffData& d) { d.tables.off_elem(3) = 3; }, 0, kNtot,
       "the interpolation record of the off-body point of entry 3 is 3, expected 1 to 2"},
      {"sub-point past the end", [](pm::JouxoffData& d) { d.tables.oel_sub(3, 2) = 3; }, 0, kNtot,
       "a sub-point of the interpolation table of entry 2 is 3, expected 0 to 2"},
      {"near-surface point without sub-point", [](pm::JouxoffData& d) { d.tables.oel_sub(2, 2) = 0; }, 0, kNtot,
       "a sub-point of the off-body point of entry 3 is 0, expected 1 to 2"},
      {"sub-point below no unknown", [](pm::JouxoffData& d) { d.tables.osub_node(2) = kNtot + 1; }, 0, kNtot,
       "the unknown above the sub-point of entry 2 is 51, expected 1 to 50"},
      {"sub-point evaluations past the end", [](pm::JouxoffData& d) { d.tables.osub_index(2) = 23; }, 0, kNtot,
       "the first evaluation point of the sub-point of entry 2 is 23, expected 1 to 22"},
      {"more control-surface panels than points", [](pm::JouxoffData& d) { d.NCS1 = 4; d.cs_panel_area.resize(4);
                                                                             // The tables grow with NCS1 so that the writer has
                                                                             // four panels to write. The reader allows no more
                                                                             // panels than control-surface points, 5 - 2 = 3.
                                                                             d.cs_panel_normal.resize(3, 4); },
       0, kNtot, "NCS1 of entry 1 is 4, expected 0 to 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pm::JouxoffData d = sample(true, 1);
    // The stale and cut cases have no edit, and an empty std::function would throw if called.
    if (c.edit) c.edit(d);
    std::string bytes = file_bytes(d, true);
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.cut));
    panel_fixture::write_text("bad.jouxoff", bytes);
    pm::JouxoffData back;
    std::string msg;
    const pm::JouxoffExpect e = expect(1, 1, c.ntot);
    EXPECT_EQ(read_file("bad.jouxoff", e, back, msg), pm::JOUXOFF_BAD);
    // rfind with position 0 matches only at the start, so the message must open with this text and
    // name the file.
    EXPECT_EQ(msg.rfind("ERROR: Off-body point file 'bad.jouxoff', record ", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
}

// A record of other length than its layout: one with a value more, one with a value less.
TEST_F(JouxoffFile, RecordsOfAnotherLengthAreRefused) {
  for (const int extra : {4, -4}) {
    SCOPED_TRACE(extra);
    const std::string bytes = file_bytes(sample(false, 0), false);
    // the first point record follows the 16 bytes of the header record
    const std::size_t at = 16;
    int len = 0;
    std::memcpy(&len, bytes.data() + at, 4);
    // Confirms the assumed position: six values of 4 bytes are expected here. If the header record
    // changed its length, the edit below would hit the wrong bytes.
    ASSERT_EQ(len, 24);
    const int n = len + extra;
    // Both length markers get the new length, so the record is intact as a record and differs only
    // from the layout. It holds 28 bytes with a zero value added, or 20 with the last value
    // dropped.
    std::string rec(reinterpret_cast<const char*>(&n), 4);
    rec += bytes.substr(at + 4, static_cast<std::size_t>(std::min(len, n)));
    if (extra > 0) rec += std::string(4, '\0');
    rec += std::string(reinterpret_cast<const char*>(&n), 4);
    // The remainder starts behind the old record, at 16 + 8 + 24 = 48.
    panel_fixture::write_text("bad.jouxoff", bytes.substr(0, at) + rec + bytes.substr(at + 8 + len));
    pm::JouxoffData back;
    std::string msg;
    const pm::JouxoffExpect e = expect(0, 0);
    EXPECT_EQ(read_file("bad.jouxoff", e, back, msg), pm::JOUXOFF_BAD);
    EXPECT_NE(msg.find(extra > 0 ? "record 2: the off-body point record is longer than 24 bytes"
                                 : "record 2: the off-body point record is shorter than 24 bytes"),
              std::string::npos)
        << msg;
  }
}

// gfortran's runtime reads the file record for record and writes the same bytes again.
TEST_F(JouxoffFile, GfortranReadsAndWritesTheSameRecords) {
  for (const bool mirrored : {true, false}) {
    SCOPED_TRACE(mirrored ? "half model" : "full model");
    const pm::JouxoffData d = sample(mirrored, 1);
    const std::string ours = file_bytes(d, mirrored);
    const std::string cmd = std::string(JOUXOFF_FILE_F) + " src.jouxoff theirs.jouxoff " + (mirrored ? "1" : "0") +
                            " 1 > fortran.out 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream out("fortran.out");
    // The Fortran program prints the eight counts and then the status of one more read. If it
    // prints too little, the ninth value stays 0 and the check for a negative end-of-file status
    // fails.
    std::vector<int> v(9);
    for (int& x : v) out >> x;
    EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 8),
              std::vector<int>({d.NOFF, d.NOFFUDF, d.NEV, d.NINT, d.NC, d.cs_flag, d.NCS1, d.NCS2}));
    EXPECT_LT(v[8], 0);  // the file ends after its last record
    std::ifstream in("theirs.jouxoff", std::ios::binary);
    std::stringstream theirs;
    theirs << in.rdbuf();
    EXPECT_EQ(theirs.str(), ours);
  }
}

TEST_F(JouxoffFile, TablesLargerThanTheLimitAreNoMemory) {
  write_file("t.jouxoff", sample(true, 1), true);
  pm::JouxoffData back;
  std::string msg;
  pm::JouxoffExpect e = expect(1, 1);
  // The limit is 360 bytes, while the evaluation points need 3 x 4 x 35 = 420. The file itself is
  // valid, so the status must differ from that of a damaged one.
  e.max_array_bytes = 3 * 4 * 30;  // the 35 evaluation points do not fit
  EXPECT_EQ(read_file("t.jouxoff", e, back, msg), pm::JOUXOFF_NO_MEMORY);
}

}  // namespace
