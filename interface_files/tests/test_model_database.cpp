// Model files copied into the model database, each superelement's records saved under its
// hierarchy index and selected again by it; the errors of an unknown kind, a missing file and
// a missing load file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/superelements.hpp"
#include "interface_files/model_database.hpp"
#include "interface_files/model_reading.hpp"
#include "model_db.hpp"
#include "platform/fio.hpp"

namespace kelvo::interface_files {
namespace {

constexpr int kFileUnit = 34;

struct NamedRecord {
  std::string name;
  testing::Record r;
};

class ModelDatabase : public testing::ModelDb {
 protected:
  void SetUp() override {
    ModelDb::SetUp();
    file_kinds = {};
    prefix = (dir / "model").string() + "/";
    std::filesystem::create_directories(dir / "model");
  }
  // Writes <name><ext> formatted through the record layer, then selects the database again.
  void write_file(const std::string& name, const std::vector<NamedRecord>& recs, const std::string& ext = ".FEM") {
    fio::OpenSpec spec;
    spec.file = prefix + name + ext;
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(kFileUnit, spec), 0);
    int in = 0, outu = kFileUnit, st = 0;
    database::SRES73(in, "NONE", outu, "FORMATTED", 0, st);
    ASSERT_EQ(st, 0);
    for (NamedRecord r : recs) ASSERT_EQ(put(r.name, r.r), 0) << r.name;
    ASSERT_EQ(put("IEND", {0.0F, 0.0F, 0.0F, 0.0F}), 0);
    outu = -kFileUnit;
    database::SRES73(in, "NONE", outu, "FORMATTED", 0, st);
    ASSERT_EQ(fio::CLOSE(kFileUnit), 0);
    read_back();
  }
  // A level-1 superelement of `nodes` nodes whose x is the node number plus `x0`.
  static std::vector<NamedRecord> part(int number, int nodes, float x0) {
    std::vector<NamedRecord> r = {{"IDENT", testing::rec({1, static_cast<float>(number), 0})}};
    for (int k = 1; k <= nodes; ++k) {
      const float n = static_cast<float>(k);
      r.push_back({"GNODE", testing::rec({n, n, 6, 123456})});
      r.push_back({"GCOORD", testing::rec({n, x0 + n, 0, 0})});
    }
    return r;
  }
  static int count(const char* name) {
    int n = 0, nref = 0, st = 0;
    std::array<int, 3> nsize{};
    database::GNRC73(name, n, nsize, nref, st);
    return st == 0 ? n : -st;
  }
  static int select(int index) {
    int ref = index, st = 0;
    database::CSEL73(ref, st);
    return st;
  }
  static float x_of(int inode) {
    std::array<float, 5> w{};
    const std::array<int, 1> ref = {inode};
    int nw = 0, st = 0;
    database::GRES73("GCOORD", nw, ref, 1, w, 5, st);
    return st == 0 ? w[2] : -1.0F;
  }
  std::string prefix;
};

TEST_F(ModelDatabase, EachSuperelementIsSavedUnderItsIndex) {
  write_file("T1", part(1, 2, 100.0F));
  write_file("T7", part(7, 3, 700.0F));
  int st = 9;
  KTFREH(prefix, " ", 1, "FEM", "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(count("GNODE"), 2);
  KTFRET(prefix, 3, 7, "FEM", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(select(3), 0);
  EXPECT_EQ(count("GNODE"), 3);
  EXPECT_EQ(x_of(3), 703.0F);
  ASSERT_EQ(select(1), 0);
  EXPECT_EQ(count("GNODE"), 2);
  EXPECT_EQ(x_of(2), 102.0F);
  // the file's unit is given back
  EXPECT_FALSE(fio::unit_is_open(kFileUnit));
}

TEST_F(ModelDatabase, UnknownKindsAndMissingFiles) {
  write_file("T1", part(1, 1, 0.0F));
  struct Case {
    const char* what;
    int status;
    const char* line;  // a line of the listing, or "" for none of "Cannot read"
  };
  auto run = [&](const Case& c, auto call) {
    SCOPED_TRACE(c.what);
    (void)out->lines();
    int st = 9;
    call(st);
    EXPECT_EQ(st, c.status);
    const auto lines = out->lines();
    if (*c.line != '\0') {
      EXPECT_TRUE(testing::has_line_with(lines, c.line));
    } else {
      EXPECT_FALSE(testing::has_line_with(lines, "Cannot read"));
    }
  };
  run({"top of kind XYZ", -1, "KTFREH called with illegal FILTYP: XYZ"},
      [&](int& st) { KTFREH(prefix, " ", 1, "XYZ", "NONE", 1, kFileUnit, 0, st); });
  run({"superelement of kind XYZ", -1, "KTFRET called with illegal FILTYP: XYZ"},
      [&](int& st) { KTFRET(prefix, 2, 1, "XYZ", 1, kFileUnit, 0, st); });
  run({"missing model file", -1, "Cannot read "},
      [&](int& st) { KTFRET(prefix, 2, 9, "FEM", 1, kFileUnit, 0, st); });
  run({"missing load file, unreported", 1, ""},
      [&](int& st) { KTFIDN(prefix, 1, "FORMATTED", 1, kFileUnit, -1, st); });
  run({"missing load file, reported", 1, "L1.FEM"},
      [&](int& st) { KTFIDN(prefix, 1, "FORMATTED", 1, kFileUnit, 1, st); });
}

// Result files by their names: R<number> for the top, R<number>H<index> below it, with the
// extension set for the kind.
TEST_F(ModelDatabase, ResultFilesByTheirNames) {
  std::string ext = ".RES";
  KTFEXT("SET-KTF", ext);
  write_file("R12", part(12, 2, 100.0F), ".RES");
  write_file("R12H3", part(12, 3, 300.0F), ".RES");
  int st = 9;
  KTFREH(prefix, " ", 12, "KTF", "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  KTFRET(prefix, 3, 12, "KTF", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(select(3), 0);
  EXPECT_EQ(count("GNODE"), 3);
  EXPECT_EQ(x_of(3), 303.0F);
  ASSERT_EQ(select(1), 0);
  EXPECT_EQ(x_of(2), 102.0F);
  // the default extension again: R12H3.KTF does not exist
  file_kinds = {};
  (void)out->lines();
  KTFRET(prefix, 3, 12, "KTF", 1, kFileUnit, 0, st);
  EXPECT_EQ(st, -1);
  EXPECT_TRUE(testing::has_line_with(out->lines(), "R12H3.KTF"));
}

// A placement of a child by columns: rotation about z by `deg` degrees and a translation.
std::array<float, 12> placement(double deg, std::array<double, 3> t) {
  const double a = deg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  const std::array<double, 12> h = {c, s, 0, -s, c, 0, 0, 0, 1, t[0], t[1], t[2]};
  std::array<float, 12> f{};
  for (std::size_t k = 0; k < h.size(); ++k) f[k] = static_cast<float>(h[k]);
  return f;
}

NamedRecord gelmnt2(int position, int number, const std::array<float, 12>& p) {
  std::vector<float> w = {static_cast<float>(position), 0, static_cast<float>(number), 0};
  w.insert(w.end(), p.begin(), p.end());
  return {"GELMNT2", testing::rec(w)};
}

// Words 2 onward of the record of NAME with reference REF, selected at INDEX; empty when missing.
std::vector<float> record_at(int index, const char* name, int ref) {
  int sel = index, st = 0;
  database::CSEL73(sel, st);
  if (st != 0) return {};
  std::vector<float> w(64, 0.0F);
  const std::array<int, 1> r = {ref};
  int nw = 0;
  database::GRES73(name, nw, r, 1, w, 64, st);
  if (st != 0) return {};
  return std::vector<float>(w.begin() + 1, w.begin() + nw);
}

// A level-2 top placing superelement 2 twice and superelement 3 once: the children get
// indices 2, 3, 4 in the order of the placements, each its HIERARCH, HSUPTRAN and RSUPTRAN
// records, and the two occurrences of 2 the occurrence numbers 1 and 2.
TEST_F(ModelDatabase, HierarchyBuiltFromThePlacements) {
  const std::array<std::array<float, 12>, 3> at = {placement(90.0, {1, 2, 3}), placement(0.0, {0, 0, 5}),
                                                   placement(30.0, {-1, 0, 0})};
  write_file("T1", {{"IDENT", testing::rec({2, 1, 0})}, gelmnt2(1, 2, at[0]), gelmnt2(2, 3, at[1]),
                    gelmnt2(3, 2, at[2])});
  write_file("T2", part(2, 2, 200.0F));
  write_file("T3", part(3, 3, 300.0F));
  int st = 9;
  KTFHIR(" ", " ", "UPDATE", prefix, " ", 1, "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(record_at(0, "HIERARCH", 1), (std::vector<float>{1, 1, 1, 2, 1, 1, 3, 2, 3, 4}));
  const std::array<int, 3> number = {2, 3, 2}, occurrence = {1, 1, 2}, nodes = {2, 3, 2};
  for (int c = 0; c < 3; ++c) {
    const int index = 2 + c;
    SCOPED_TRACE(index);
    const float fi = static_cast<float>(index);
    EXPECT_EQ(record_at(0, "HIERARCH", index),
              (std::vector<float>{fi, static_cast<float>(number[c]), static_cast<float>(occurrence[c]), 1, fi, 1, 0}));
    // the 4 x 4 matrix: three axis columns completed by 0, the translation by 1
    std::vector<float> h = {fi};
    for (int col = 0; col < 4; ++col) {
      for (int r = 0; r < 3; ++r) h.push_back(at[c][static_cast<std::size_t>(3 * col + r)]);
      h.push_back(col == 3 ? 1.0F : 0.0F);
    }
    EXPECT_EQ(record_at(0, "HSUPTRAN", index), h);
    // a first-level child: carried to the top by its own placement
    std::vector<float> rs = h;
    rs[0] = 1.0F;
    EXPECT_EQ(record_at(index, "RSUPTRAN", 1), rs);
    ASSERT_EQ(select(index), 0);
    EXPECT_EQ(count("GNODE"), nodes[c]);
    EXPECT_EQ(x_of(2), 100.0F * static_cast<float>(number[c]) + 2.0F);
  }
}

TEST_F(ModelDatabase, ATopFileWithItsHierarchyIsTakenAsItIs) {
  std::vector<NamedRecord> top = part(5, 1, 0.0F);
  top.push_back({"HIERARCH", testing::rec({1, 5, 1, 1, 1, 1, 0})});
  write_file("T5", top);
  int st = 9;
  KTFHIR(" ", " ", "UPDATE", prefix, " ", 5, "NONE", 1, kFileUnit, 0, st);
  EXPECT_EQ(st, 1);
  EXPECT_TRUE(record_at(0, "HSUPTRAN", 1).empty());
}

// The files of a listed hierarchy, each superelement number read once: the second occurrence
// of a number holds no records of its own.
TEST_F(ModelDatabase, ListedSuperelementsAreReadOncePerNumber) {
  std::vector<NamedRecord> top = {{"IDENT", testing::rec({2, 8, 0})}};
  top.push_back({"HIERARCH", testing::rec({1, 8, 1, 2, 1, 1, 3, 2, 3, 4})});
  for (auto [index, number, occ] : {std::array<int, 3>{2, 2, 1}, {3, 3, 1}, {4, 2, 0}}) {
    const float fi = static_cast<float>(index);
    top.push_back({"HIERARCH", testing::rec({fi, static_cast<float>(number), static_cast<float>(occ), 1, fi, 1, 0})});
    std::vector<float> h = {fi, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, fi, 0, 0, 1};
    top.push_back({"HSUPTRAN", testing::rec(h)});
  }
  write_file("T8", top);
  write_file("T2", part(2, 2, 200.0F));
  write_file("T3", part(3, 3, 300.0F));
  int st = 9;
  KTFHIR(" ", " ", "UPDATE", prefix, " ", 8, "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 1);
  const std::array<int, 3> list = {2, 3, 4};
  KTFKTN(list, 3, "ONE", "ALL", "UPDATE", prefix, "FEM", "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(select(2), 0);
  EXPECT_EQ(count("GNODE"), 2);
  ASSERT_EQ(select(3), 0);
  EXPECT_EQ(count("GNODE"), 3);
  // index 4 is superelement 2 again: only its transformation, no nodes
  EXPECT_EQ(record_at(0, "HIERARCH", 4)[2], 2.0F);  // its occurrence number
  EXPECT_EQ(record_at(4, "RSUPTRAN", 1).at(13), 4.0F);  // x of the translation column
  EXPECT_NE(count("GNODE"), 2);
}

// Models the hierarchy builder refuses, each with its message and status -1.
struct RefusedCase {
  const char* what;
  int number;
  std::vector<NamedRecord> top;
  std::vector<std::string> lines;
};
std::vector<RefusedCase> refused_cases() {
  const std::array<float, 12> here = placement(0.0, {0, 0, 0});
  std::vector<NamedRecord> crowd = {{"IDENT", testing::rec({2, 4, 0})}};
  for (int k = 1; k <= MAX_PENDING_CHILDREN + 1; ++k) crowd.push_back(gelmnt2(k, 2, here));
  return {
      {"ChildWithoutItsFile", 1, {{"IDENT", testing::rec({2, 1, 0})}, gelmnt2(1, 9, here)},
       {"Cannot read", "ERROR FROM READING SUPERELEMENT      9"}},
      // two placements at positions 1 and 3: none at position 2
      {"PlacementMissingAtAPosition", 3,
       {{"IDENT", testing::rec({2, 3, 0})}, gelmnt2(1, 2, here), gelmnt2(3, 2, here)},
       {"ERROR FROM GREM73, IERR =   7306"}},
      {"MoreChildrenThanTheWorkListHolds", 4, crowd, {"ERROR: more than  385 children wait to be read"}},
  };
}

class RefusedHierarchy : public ModelDatabase, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedHierarchy, EndsWithItsMessage) {
  const RefusedCase& c = GetParam();
  write_file("T2", part(2, 1, 0.0F));
  write_file("T" + std::to_string(c.number), c.top);
  (void)out->lines();
  int st = 9;
  KTFHIR(" ", " ", "UPDATE", prefix, " ", c.number, "NONE", 1, kFileUnit, 0, st);
  EXPECT_EQ(st, -1);
  const auto lines = out->lines();
  for (const std::string& l : c.lines) EXPECT_TRUE(testing::has_line_with(lines, l)) << l;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedHierarchy, ::testing::ValuesIn(refused_cases()),
                         [](const auto& info) { return std::string(info.param.what); });

// The record buffer of CREHIR: fewer than 8 words, or fewer than 8 and one per child.
TEST_F(ModelDatabase, HierarchyRecordBufferTooSmall) {
  const std::array<float, 12> here = placement(0.0, {0, 0, 0});
  write_file("T1", {{"IDENT", testing::rec({2, 1, 0})}, gelmnt2(1, 2, here), gelmnt2(2, 2, here), gelmnt2(3, 2, here)});
  int st = 9;
  KTFREH(prefix, " ", 1, "FEM", "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  for (int lbuf : {7, 10}) {
    SCOPED_TRACE(lbuf);
    std::vector<float> buf(static_cast<std::size_t>(lbuf));
    int nch = -1;
    (void)out->lines();
    CREHIR(1, 1, 2, nch, lbuf, buf, st);
    EXPECT_EQ(st, -1);
    EXPECT_TRUE(testing::has_line_with(out->lines(), "ERROR FROM CREHIR, SIZE OF RBUF TOO SMALL."));
  }
  std::vector<float> buf(11);
  int nch = 0;
  CREHIR(1, 1, 2, nch, 11, buf, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nch, 3);
  EXPECT_EQ(record_at(0, "HIERARCH", 1), (std::vector<float>{1, 1, 0, 2, 1, 1, 3, 2, 3, 4}));
}

}  // namespace
}  // namespace kelvo::interface_files
