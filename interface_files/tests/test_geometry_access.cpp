// Model files read into the scratch model database and the geometry access layer over it:
// a model of one superelement, a two-level hierarchy whose top places one superelement twice
// and another once, an unformatted file asked as formatted, an empty and a missing file, a
// second opening, element references of the current occurrence, file kinds and names.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "database/records.hpp"
#include "database/superelements.hpp"
#include "interface_files/element_refs.hpp"
#include "interface_files/geometry_access.hpp"
#include "interface_files/model_reading.hpp"
#include "interface_files/record_dictionary.hpp"
#include "interface_files/superelement_lists.hpp"
#include "model_db.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::interface_files {
namespace {

using Words = std::vector<float>;
// The tests write and read model files on this same unit, so each opening has to be closed before
// the next one.
constexpr int kFileUnit = 34;

// A record of 1 + 4 k words: word 1 the length, then the values padded with zeros.
testing::Record padded(Words w) {
  while ((w.size() + 1) % 4 != 1) w.push_back(0.0F);
  // Three values grow to four and five grow to eight, which makes records of 5 and 9 words with
  // the length in front.
  return testing::rec(w);
}

struct NamedRecord {
  std::string name;
  testing::Record r;
};

// A placement of a child: rotation R by columns and translation t (x_child = R x_parent + t).
struct Placement {
  std::array<double, 9> R;  // R(r, c) = R[3 c + r]
  std::array<double, 3> t;
};

// The matrix is listed column by column, so -s at index 3 is R(0, 1). A parent point (1, 0, 0)
// turned by 90 degrees becomes (0, 1, 0) before t is added.
Placement rotation_z(double deg, std::array<double, 3> t) {
  const double a = deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  return {{c, s, 0, -s, c, 0, 0, 0, 1}, t};
}
Placement rotation_x(double deg, std::array<double, 3> t) {
  const double a = deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  return {{1, 0, 0, 0, c, s, 0, -s, c}, t};
}

// Global coordinates of a child's local point: x = R^T (x_local - t).
std::array<double, 3> to_global(const Placement& p, std::array<double, 3> xl) {
  // The inverse of a rotation is its transpose, so g[i] sums over R(j, i), stored at 3 i + j. With
  // no rotation and t = (1, 2, 3), the local origin maps to (-1, -2, -3).
  std::array<double, 3> g{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i] += p.R[3 * i + j] * (xl[j] - p.t[j]);
  return g;
}

// The 4 x 4 matrix of a placement by columns.
std::array<float, 16> h4(const Placement& p) {
  // The translation fills elements 13 to 15 and the last element is 1; the remaining elements of
  // the fourth row stay 0.
  std::array<float, 16> h{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) h[4 * c + r] = static_cast<float>(p.R[3 * c + r]);
  for (int r = 0; r < 3; ++r) h[12 + r] = static_cast<float>(p.t[r]);
  h[15] = 1;
  return h;
}

// Four leading words, nine of rotation and three of translation make 16 values, so the record
// needs no padding and has 17 words with its length.
NamedRecord gelmnt2(int position, int number, const Placement& p) {
  Words w = {static_cast<float>(position), 0, static_cast<float>(number), 0};
  for (double v : p.R) w.push_back(static_cast<float>(v));
  for (double v : p.t) w.push_back(static_cast<float>(v));
  return {"GELMNT2", padded(w)};
}

struct Node {
  int ext;
  float x, y, z;
};

// The records of a superelement of level `level` with nodes and two-node beams between
// consecutive nodes.
std::vector<NamedRecord> superelement(int number, int level, const std::vector<Node>& nodes) {
  std::vector<NamedRecord> r = {{"IDENT", padded({static_cast<float>(level), static_cast<float>(number), 3})}};
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    // Internal numbers run from 1 in list order and are independent of the external number.
    // Elements refer to nodes by the internal one.
    const auto i = static_cast<float>(k + 1);
    r.push_back({"GNODE", padded({static_cast<float>(nodes[k].ext), i, 6, 123456})});
    r.push_back({"GCOORD", padded({i, nodes[k].x, nodes[k].y, nodes[k].z})});
  }
  // Starting at 1 gives one beam fewer than nodes, with external numbers from 501; a single node
  // gives no element.
  for (std::size_t k = 1; k < nodes.size(); ++k)
    r.push_back({"GELMNT1", padded({static_cast<float>(500 + k), static_cast<float>(k), 15, 0, static_cast<float>(k),
                                    static_cast<float>(k + 1)})});
  return r;
}

class Geometry : public testing::LibraryTest {
 protected:
  // The access layer keeps its state in globals, so each test resets them, or it would start with
  // the model, extensions and dictionary of the test before. The base set-up comes first because
  // dir is used further down.
  void SetUp() override {
    LibraryTest::SetUp();
    geometry_model = {};
    file_kinds = {};
    element_refs = {};
    integer_stack = {};
    record_dictionary = {};
    // File names are appended directly to the prefix, so it needs the closing slash.
    prefix = (dir / "model").string() + "/";
    std::filesystem::create_directories(dir / "model");
  }
  // The scratch database is closed while the library is still up; only then are the model state
  // and the library itself taken down.
  void TearDown() override {
    geometry_close();
    geometry_model = {};
    LibraryTest::TearDown();
  }
  // Writes T<number>.FEM through the record layer, formatted or unformatted.
  void write_model(int number, const std::vector<NamedRecord>& recs, bool formatted = true) {
    const std::string form = formatted ? "FORMATTED" : "UNFORMATTED";
    fio::OpenSpec spec;
    spec.file = prefix + "T" + std::to_string(number) + ".FEM";
    spec.status = "REPLACE";
    spec.form = form;
    // A failed ASSERT leaves only this helper, not the calling test, which would go on with an
    // incomplete file.
    ASSERT_EQ(fio::OPEN(kFileUnit, spec), 0);
    int in = 0, outu = kFileUnit, st = 0;
    // The record layer gets the unit as a positive number before any record is written, and
    // negated after IEND, ahead of the CLOSE.
    database::SRES73(in, "NONE", outu, form, 0, st);
    ASSERT_EQ(st, 0);
    for (NamedRecord r : recs) ASSERT_EQ(put(r.name, r.r), 0) << r.name;
    ASSERT_EQ(put("IEND", {0.0F, 0.0F, 0.0F, 0.0F}), 0);
    outu = -kFileUnit;
    database::SRES73(in, "NONE", outu, form, 0, st);
    ASSERT_EQ(fio::CLOSE(kFileUnit), 0);
    // This drops the whole state of the record layer, including the slots of open databases. Model
    // files therefore have to be written before open_model is called.
    database::records = {};
  }
  static int put(const std::string& name, testing::Record r) {
    int ierr = 0, len = static_cast<int>(r.size());
    database::PRES73(name, len, r, len, ierr);
    return ierr;
  }
  // The calls build on each other: GEOKTN reads the files into database file ifile, GEOLLC stores
  // the option word 0, and GEOSET then takes that file as the current model. The first nonzero
  // status of the two that report one is returned, so a failed read never reaches GEOSET.
  int open_model(int number, int ifile = 1) {
    int st = 0;
    GEOKTN(prefix, number, ifile, kFileUnit, st);
    if (st != 0) return st;
    GEOLLC("PUT", zero);
    GEOSET(" ", ifile, ifile, st);
    return st;
  }
  struct Sel {
    // The starting values of -1 keep a zero reported by GEOSEL apart from an output left
    // unwritten.
    int number = -1, nocc = -1, nelem = -1, nnode = -1, nload = -1;
    // number, occurrences, elements, nodes, highest load case
    [[nodiscard]] std::array<int, 5> all() const { return {number, nocc, nelem, nnode, nload}; }
  };
  static Sel sel(int ise) {
    Sel s;
    GEOSEL(ise, s.number, s.nocc, s.nelem, s.nnode, s.nload);
    return s;
  }
  static std::array<float, 3> node(int inode, int& ext) {
    std::array<float, 3> x{};
    GEONOD(inode, ext, x);
    return x;
  }
  // The HIERARCH record of hierarchy index `index` in the scratch database (empty when none).
  static Words hierarch(int index) {
    // This moves the current selection to reference 0 of the scratch database. A test has to call
    // GEOCUR afterwards before it reads nodes or elements.
    int in = geometry_model.db_file, outf = in, st = 0, ref = 0;
    database::SRES73(in, "DAKROL", outf, "DAKROL", 0, st);
    database::CSEL73(ref, st);
    Words w(64, 0.0F);
    const std::array<int, 1> r = {index};
    int nw = 0;
    database::GRES73("HIERARCH", nw, r, 1, w, static_cast<int>(w.size()), st);
    if (st != 0) return {};
    // The length word is kept as w[0], so w[k] is word k + 1 of the record.
    w.resize(static_cast<std::size_t>(nw));
    return w;
  }
  // The number of records of group `name` in the current selection.
  static int count(const char* name) {
    int nrec = 0, nref = 0, st = 0;
    std::array<int, 3> nsize{};
    database::GNRC73(name, nrec, nsize, nref, st);
    // A failing status counts as no records, so a group absent from the selection gives 0. The
    // result depends on the GEOCUR call made before.
    return st == 0 ? nrec : 0;
  }
  std::string prefix;
  int zero = 0;
};

TEST_F(Geometry, OneSuperelementWithoutHierarchy) {
  const std::vector<Node> nodes = {{101, 1.5F, -2.0F, 3.25F}, {102, 4.0F, 0.5F, -7.0F}, {103, 0.0F, 0.0F, 1.0e-3F}};
  std::vector<NamedRecord> recs = superelement(1, 1, nodes);
  // The fourth corner repeats node 1, and the list read back has to keep that repetition and the
  // count of four.
  recs.push_back({"GELMNT1", padded({777, 3, 24, 0, 1, 2, 3, 1})});  // a four-node shell
  write_model(1, recs);
  ASSERT_EQ(open_model(1), 0);
  int nse = 0;
  GEONUM(nse);
  EXPECT_EQ(nse, 1);
  EXPECT_EQ(geometry_model.n, 1);
  // The entry is 1000 times the superelement's index plus the occurrence, here 1000 + 1.
  EXPECT_EQ(geometry_model.INDOCC(1), 1001);
  EXPECT_EQ(geometry_model.IDATA1(1), 0);
  // The three elements are the two beams and the shell; without load records the highest load case
  // is 0.
  EXPECT_EQ(sel(1).all(), (std::array<int, 5>{1, 1, 3, 3, 0}));
  GEOCUR(1, 1);
  for (int k = 1; k <= 3; ++k) {
    int ext = 0;
    const auto x = node(k, ext);
    EXPECT_EQ(ext, nodes[k - 1].ext);
    // The comparison is exact: without a placement no coordinate may pass through a rotation that
    // could round it.
    EXPECT_EQ(x, (std::array<float, 3>{nodes[k - 1].x, nodes[k - 1].y, nodes[k - 1].z})) << "unchanged";
  }
  int ext = 0, type = 0, nn = 0;
  std::vector<int> list(8, -1);
  GEOELE(1, ext, type, nn, list);
  EXPECT_EQ(ext, 501);
  EXPECT_EQ(type, 15);
  EXPECT_EQ(nn, 2);
  EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 2)), (std::vector<int>{1, 2}));
  GEOELE(3, ext, type, nn, list);
  EXPECT_EQ(ext, 777);
  EXPECT_EQ(nn, 4);
  EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 4)), (std::vector<int>{1, 2, 3, 1}));
  // an index above GEONUM: zeros
  EXPECT_EQ(sel(2).all(), (std::array<int, 5>{0, 0, 0, 0, 0}));
}

TEST_F(Geometry, TwoLevelsWithAShapeTwice) {
  // The placements differ in axis and translation, so a mix-up of occurrences, a missing transpose
  // or a forgotten translation shows in the coordinates.
  const Placement a = rotation_z(30.0, {10.0, 0.0, -5.0});
  const Placement b = rotation_x(90.0, {0.0, 3.0, 0.0});
  const Placement c = rotation_z(0.0, {1.0, 2.0, 3.0});
  std::vector<NamedRecord> top = {{"IDENT", padded({2, 5, 3})}};
  top.push_back(gelmnt2(1, 7, a));
  top.push_back(gelmnt2(2, 7, b));
  top.push_back(gelmnt2(3, 8, c));
  write_model(5, top);
  const std::vector<Node> n7 = {{71, 1.0F, 2.0F, 3.0F}, {72, -4.0F, 0.5F, 2.0F}};
  std::vector<NamedRecord> s7 = superelement(7, 1, n7);
  // After the element number come eleven reference words; the last one, 5, is what the TRANSNO
  // question below must return.
  s7.push_back({"GELREF1", padded({1, 4, 0, 0, 0, 0, 0, 0, 9, 0, 0, 5})});
  // The first word is load case 2. It is the only load record, so the 2 expected from GEOSEL is
  // the highest load case, not a count.
  s7.push_back({"BNLOAD", padded({2, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0})});
  write_model(7, s7);
  write_model(8, superelement(8, 1, {{81, 0.0F, 0.0F, 0.0F}}));
  ASSERT_EQ(open_model(5), 0);

  // the hierarchy records in the database: index, number, occurrence, parent; the top's children
  const std::vector<std::array<int, 4>> expected = {{1, 5, 1, 1}, {2, 7, 1, 1}, {3, 7, 2, 1}, {4, 8, 1, 1}};
  for (int i = 1; i <= 4; ++i) {
    const Words h = hierarch(i);
    // The words up to h[6] are read next, and an empty result from hierarch would be indexed out
    // of bounds.
    ASSERT_GE(h.size(), 8U) << i;
    EXPECT_EQ((std::array<int, 4>{int(h[1]), int(h[2]), int(h[3]), int(h[6])}), expected[i - 1]) << i;
  }
  const Words h1 = hierarch(1);
  EXPECT_EQ((Words(h1.begin() + 7, h1.begin() + 11)), (Words{3, 2, 3, 4}));
  int nse = 0;
  GEONUM(nse);
  // Superelement 7 is placed twice but counts once, and the top itself is not counted.
  EXPECT_EQ(nse, 2);
  EXPECT_EQ(geometry_model.INDOCC(1), 1001);
  EXPECT_EQ(geometry_model.INDOCC(2), 1002);
  // 2001 is index 2, occurrence 1, which is superelement 8; the entry before it, 1002, is the
  // second occurrence of superelement 7.
  EXPECT_EQ(geometry_model.INDOCC(3), 2001);
  EXPECT_EQ(geometry_model.IDATA1(2), 2) << "both occurrences share the first one's records";
  EXPECT_EQ(sel(1).all(), (std::array<int, 5>{7, 2, 1, 2, 2}));
  EXPECT_EQ(sel(2).all(), (std::array<int, 5>{8, 1, 0, 1, 0}));

  const std::vector<std::pair<int, Placement>> occurrences = {{1, a}, {2, b}};
  for (const auto& [occ, p] : occurrences) {
    // GEOCUR sets the occurrence whose placement GEONOD applies, so the same stored nodes give two
    // sets of coordinates. Local (1, 2, 3) under b becomes global (1, 3, 1).
    GEOCUR(1, occ);
    for (int k = 1; k <= 2; ++k) {
      int ext = 0;
      const auto x = node(k, ext);
      EXPECT_EQ(ext, n7[k - 1].ext);
      const auto g = to_global(p, {n7[k - 1].x, n7[k - 1].y, n7[k - 1].z});
      // The tolerance grows with the coordinate, since the single-precision error does, and the
      // added 1 keeps it usable near zero.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], g[i], 2e-5 * (1.0 + std::abs(g[i]))) << occ << " " << k << " " << i;
    }
    // the element references of the current occurrence
    int nval = 0, st = 0;
    std::vector<int> v(4);
    KTFGF1("TRANSNO", 1, 4, nval, v, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(nval, 1);
    EXPECT_EQ(v[0], 5);
  }
  GEOCUR(2, 1);
  int ext = 0;
  const auto x = node(1, ext);
  EXPECT_EQ(ext, 81);
  // Placement c has no rotation, so the node at the local origin must come out at (-1, -2, -3).
  const auto g = to_global(c, {0, 0, 0});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], g[i], 1e-5);
  // an occurrence that does not exist ends the run
  services::message_module.lines.clear();
  EXPECT_EQ(run_until_stop([] { GEOCUR(1, 3); }), 1);
  const auto lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, "Cannot find reference to superelement in INDOCC"));
  EXPECT_TRUE(testing::has_line_with(lines, "Cannot select superelement with index      1 and occurrence      3"));
}

TEST_F(Geometry, ATopFileThatCarriesItsHierarchy) {
  const Placement a = rotation_z(-45.0, {0.0, 2.0, 1.0}), b = rotation_x(180.0, {5.0, 0.0, 0.0});
  std::vector<NamedRecord> top = {{"IDENT", padded({2, 5, 3})}};
  // the top as a model generator writes it (no transformation, parent 0); the children's
  // transformations numbered apart from their indices
  top.push_back({"HIERARCH", padded({1, 5, 1, 2, 0, 0, 2, 2, 3})});
  // Word 6 is the transformation number and word 7 the parent's index. Index 2 uses transformation
  // 13 and index 3 uses 12, so a lookup by index or by file order would swap or miss the
  // placements.
  top.push_back({"HIERARCH", padded({2, 7, 1, 1, 13, 1, 0})});
  top.push_back({"HIERARCH", padded({3, 7, 2, 1, 12, 1, 0})});
  for (const auto& [t, p] : std::vector<std::pair<int, Placement>>{{13, a}, {12, b}}) {
    Words w = {static_cast<float>(t)};
    for (float v : h4(p)) w.push_back(v);
    top.push_back({"HSUPTRAN", padded(w)});
  }
  write_model(5, top);
  const std::vector<Node> n7 = {{71, 1.0F, -2.0F, 0.5F}};
  write_model(7, superelement(7, 1, n7));
  ASSERT_EQ(open_model(5), 0);
  // the hierarchy as the top file carries it: the file below it read once, for both occurrences
  EXPECT_EQ(hierarch(3).at(5), 12.0F);
  EXPECT_EQ(geometry_model.IDATA1(1), 2);
  EXPECT_EQ(geometry_model.IDATA1(2), 2);
  int nse = 0;
  GEONUM(nse);
  EXPECT_EQ(nse, 1);
  EXPECT_EQ(sel(1).nocc, 2);
  for (const auto& [occ, p] : std::vector<std::pair<int, Placement>>{{1, a}, {2, b}}) {
    GEOCUR(1, occ);
    int ext = 0;
    const auto x = node(1, ext);
    const auto g = to_global(p, {n7[0].x, n7[0].y, n7[0].z});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], g[i], 2e-5 * (1.0 + std::abs(g[i]))) << occ << " " << i;
  }
}

TEST_F(Geometry, UnformattedFileAskedAsFormatted) {
  const std::vector<Node> nodes = {{11, 1.0F, 2.0F, 3.0F}, {12, 3.0F, 2.0F, 1.0F}};
  write_model(2, superelement(2, 1, nodes), false);
  // The form is both input and output: it goes in as the form asked for and comes back as the form
  // found.
  std::string form = "FORMATTED", file;
  int ios = -9;
  KTFOPN(prefix, "T", 2, form, kFileUnit, 1, file, ios);
  EXPECT_EQ(ios, 0);
  EXPECT_EQ(form, "UNFORMATTED");
  EXPECT_EQ(file, prefix + "T2.FEM");
  (void)fio::CLOSE(kFileUnit);
  const auto lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, prefix + "T2.FEM is not a FORMATTED file."));
  EXPECT_TRUE(testing::has_line_with(lines, "Trying UNFORMATTED read instead."));
  // every form asked finds the form written
  write_model(3, superelement(3, 1, nodes), true);
  for (const auto& [number, asked, found] : std::vector<std::tuple<int, std::string, std::string>>{
           {2, "UNFORMATTED", "UNFORMATTED"}, {3, "UNFORMATTED", "FORMATTED"}, {3, "FORMATTED", "FORMATTED"}}) {
    // KTFOPN overwrites the form, so it has to be set again for each case.
    form = asked;
    KTFOPN(prefix, "T", number, form, kFileUnit, 0, file, ios);
    EXPECT_EQ(ios, 0) << number << " " << asked;
    EXPECT_EQ(form, found) << number << " " << asked;
    (void)fio::CLOSE(kFileUnit);
  }
  // The whole reading path, not just the opening, must cope with the unformatted file.
  ASSERT_EQ(open_model(2), 0);
  GEOCUR(1, 1);
  int ext = 0;
  EXPECT_EQ(node(2, ext), (std::array<float, 3>{3.0F, 2.0F, 1.0F}));
  EXPECT_EQ(ext, 12);
}

TEST_F(Geometry, EmptyAndMissingFiles) {
  { std::ofstream(prefix + "T3.FEM"); }
  std::string form = "FORMATTED", file;
  int ios = 0;
  KTFOPN(prefix, "T", 3, form, kFileUnit, 1, file, ios);
  // The file exists but holds nothing, so the opening reports end of file rather than a failed
  // open.
  EXPECT_EQ(ios, fio::IOSTAT_END);
  EXPECT_EQ(form, "FORMATTED") << "an empty file is not tried in the other form";
  (void)fio::CLOSE(kFileUnit);
  int st = 0;
  GEOKTN(prefix, 3, 1, kFileUnit, st);
  EXPECT_EQ(st, -1);
  auto lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, "End of file."));
  EXPECT_TRUE(testing::has_line_with(lines, "Cannot read " + prefix + "T3.FEM"));
  EXPECT_TRUE(testing::has_line_with(lines, "GEOKTN: Error from KTFHIR, IERR ="));
  // a top whose child file is missing
  std::vector<NamedRecord> top = {{"IDENT", padded({2, 6, 3})}, gelmnt2(1, 9, rotation_z(0, {0, 0, 0}))};
  write_model(6, top);
  // The reset makes sure that the -1 checked next comes from this call and not from the empty file
  // before.
  st = 0;
  GEOKTN(prefix, 6, 1, kFileUnit, st);
  EXPECT_EQ(st, -1);
  // The output is fetched again because the earlier list was taken before this reading.
  lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, "Cannot read " + prefix + "T9.FEM"));
  EXPECT_TRUE(testing::has_line_with(lines, "ERROR FROM READING SUPERELEMENT      9"));
}

TEST_F(Geometry, AChildWithoutNodesReadsNothingOfTheTop) {
  // The top has a node of its own, so a wrong selection would show up as one node instead of none.
  std::vector<NamedRecord> top = superelement(5, 2, {{51, 9, 9, 9}});
  top.push_back(gelmnt2(1, 7, rotation_z(0, {0, 0, 0})));
  write_model(5, top);
  write_model(7, {{"IDENT", padded({1, 7, 3})}});
  ASSERT_EQ(open_model(5), 0);
  // The model without a hierarchy also has 0 here, yet its nodes are found. The value alone does
  // not tell whether a superelement has data, hence the checks of the counts below.
  EXPECT_EQ(geometry_model.IDATA1(1), 0);
  EXPECT_EQ(sel(1).all(), (std::array<int, 5>{7, 1, 0, 0, 0}));
  GEOCUR(1, 1);
  EXPECT_EQ(count("GNODE"), 0) << "the selection holds superelement 7, not the top's node";
}

TEST_F(Geometry, MoreChildrenThanTheWorkListHoldsAreRefused) {
  std::vector<NamedRecord> top = {{"IDENT", padded({2, 5, 3})}};
  // One placement more than the list holds. All of them place superelement 7, so the limit applies
  // to placements, not to different files.
  for (int k = 1; k <= MAX_PENDING_CHILDREN + 1; ++k) top.push_back(gelmnt2(k, 7, rotation_z(0, {0, 0, 0})));
  write_model(5, top);
  write_model(7, superelement(7, 1, {{71, 0, 0, 0}}));
  int st = 0;
  GEOKTN(prefix, 5, 1, kFileUnit, st);
  EXPECT_EQ(st, -1);
  EXPECT_TRUE(testing::has_line_with(out->lines(), "ERROR: more than  385 children wait to be read; the model is refused"));
  int in = 1, outf = 1, ref = 2;
  database::SRES73(in, "DAKROL", outf, "DAKROL", 0, st);
  // The first child would be stored under reference 2, as reference 1 belongs to the top, so a
  // missing reference 2 shows that nothing was read.
  database::CSEL73(ref, st);
  EXPECT_EQ(st, database::SEL_NOT_FOUND) << "refused before any child is read";
}

TEST_F(Geometry, ASecondOpeningClosesTheFirstDatabase) {
  write_model(1, superelement(1, 1, {{1, 1, 1, 1}, {2, 2, 2, 2}}));
  write_model(4, superelement(4, 1, {{41, 4, 4, 4}}));
  ASSERT_EQ(open_model(1, 1), 0);
  ASSERT_EQ(open_model(4, 2), 0);
  // A database file counts as open while a slot carries its number with the type DAKROL.
  auto holds = [](int number) {
    for (const database::ResultSlot& s : database::records.slot)
      if (s.number == number && s.type == "DAKROL") return true;
    return false;
  };
  EXPECT_FALSE(holds(1)) << "database file 1 is closed";
  EXPECT_TRUE(holds(2));
  // Index 1 now refers to the model opened second; an answer of superelement 1 would come from
  // state left by the first.
  const Sel s = sel(1);
  EXPECT_EQ(s.number, 4);
  EXPECT_EQ(s.nnode, 1);
  ASSERT_EQ(open_model(1, 1), 0) << "and can be opened again";
  EXPECT_EQ(sel(1).nnode, 2);
}

// Another database selected between two selections of the same superelement: the second
// selection reads the scratch database again, not the database selected in between.
TEST_F(Geometry, ASelectionAfterAnotherDatabaseReadsTheScratchDatabase) {
  write_model(1, superelement(1, 1, {{101, 1.5F, -2.0F, 3.25F}, {102, 4.0F, 0.5F, -7.0F}}));
  ASSERT_EQ(open_model(1, 1), 0);
  GEOCUR(1, 1);
  std::string status = "NEW";
  database::OPEN73(2, "", (dir / "other.ktn").string(), "", status);
  ASSERT_EQ(status, "EMPTY");
  // Internal node 1 exists here too, with the external number 909. If the next GEOCUR changed
  // nothing, the node read would return 909 instead of 101.
  ASSERT_EQ(put("GNODE", padded({909, 1, 6, 123456})), 0);
  int in = 2, outf = 2, st = 0;
  database::SRES73(in, "DAKROL", outf, "DAKROL", 0, st);
  ASSERT_EQ(st, 0);
  // The arguments are the same as in the first call, so the layer must not skip the selection
  // merely because index and occurrence are unchanged.
  GEOCUR(1, 1);
  int ext = 0;
  const auto x = node(1, ext);
  EXPECT_EQ(ext, 101);
  EXPECT_EQ(x, (std::array<float, 3>{1.5F, -2.0F, 3.25F}));
}

// The surface loads of a superelement are read by load case and element as soon as it is
// loaded: their table is complete on the scratch database.
TEST_F(Geometry, SurfaceLoadsAreReadByLoadCaseAndElement) {
  std::vector<NamedRecord> recs = superelement(1, 1, {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}});
  // Word 1 of the values is the load case and word 5 the element; these two form the reference.
  // The records differ in at least one of them, so a lookup by only one key would return the wrong
  // loads.
  const Words first = {1, 2, 0, 0, 1, 0, 3.5F, 4.5F}, second = {1, 2, 0, 0, 2, 0, -1.25F, 8.0F},
              other_case = {2, 2, 0, 0, 1, 0, 6.0F, 7.0F};
  for (const Words& w : {first, second, other_case}) recs.push_back({"BEUSLO", padded(w)});
  write_model(1, recs);
  ASSERT_EQ(open_model(1), 0);
  struct Case {
    int load_case, element;
    const Words* words;
  };
  for (const Case& c : {Case{1, 1, &first}, Case{1, 2, &second}, Case{2, 1, &other_case}}) {
    SCOPED_TRACE(std::to_string(c.load_case) + "/" + std::to_string(c.element));
    std::vector<float> r(16, -1.0F);
    const std::array<int, 2> ref = {c.load_case, c.element};
    int nw = 0, ierr = 0;
    database::GRES73("BEUSLO", nw, ref, 2, r, static_cast<int>(r.size()), ierr);
    EXPECT_EQ(ierr, database::REC_CHAIN_LAST) << "the only record of its chain";
    const testing::Record want = padded(*c.words);
    // Eight values need no padding, so nine words are expected. The length is asserted first
    // because the next line builds its range from it.
    ASSERT_EQ(nw, static_cast<int>(want.size()));
    EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + nw), want);
  }
}

// A stop closes every unit, so each case runs on a fresh library.
struct StopCase {
  // The text becomes part of the test name, so it may contain only letters, digits and
  // underscores.
  const char* what;
  int element;  // 0: the node read
  std::size_t room;
  const char* line;
};
// GoogleTest finds this overload by the argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.what; }
class GeometryStops : public Geometry, public ::testing::WithParamInterface<StopCase> {};

TEST_P(GeometryStops, WhatTheLayerCannotReadEndsTheRun) {
  const StopCase c = GetParam();
  std::vector<NamedRecord> recs = superelement(1, 1, {{1, 0, 0, 0}, {2, 1, 0, 0}});
  recs.push_back({"GELMNT1", padded({900, 2, 70, 0, 1, 2})});  // no fixed node count
  write_model(1, recs);
  ASSERT_EQ(open_model(1), 0);
  GEOCUR(1, 1);
  int ext = 0, type = 0, nn = 0;
  // In the short_list case there is room for one node while beam 1 has two.
  std::vector<int> list(c.room);
  const int status = run_until_stop([&] {
    if (c.element == 0) {
      (void)node(5, ext);
    } else {
      GEOELE(c.element, ext, type, nn, list);
    }
  });
  EXPECT_EQ(status, 1);
  // The stop has closed the units, so the text is taken from the print file on disk.
  const auto lines = database::testing::file_lines(dir / "print.txt");
  EXPECT_TRUE(testing::has_line_with(lines, c.line));
  EXPECT_TRUE(testing::has_line_with(lines, c.element == 0 ? "SYSTEM ERROR IN ROUTINE: GEONOD" : "SYSTEM ERROR IN ROUTINE: GEOELE"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryStops,
    ::testing::Values(StopCase{"short_list", 1, 1, "ERROR: the node list holds fewer nodes than the"},
                      StopCase{"type_70", 2, 8, "Illegal element type:       70 stored with"},
                      StopCase{"no_element", 9, 8, "Cannot access information for"},
                      StopCase{"no_node", 0, 8, "Cannot access information for node with internal"}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.what); });

// A DATE record: word 4 the number of lines, word 5 their length, then one text block a line.
NamedRecord date_record(const std::vector<std::string>& lines) {
  testing::Record r = {0, 1, 0, static_cast<float>(lines.size()), 72};
  for (std::string l : lines) {
    int nchar = 0, nwords = 0;
    testing::Record b(21);
    database::DB_TEXT_WORDS(l, nchar, b, nwords, 1);
    r.insert(r.end(), b.begin(), b.begin() + nwords);
  }
  // The length is known only once all blocks are appended, so word 1 starts as 0 and is set here.
  r[0] = static_cast<float>(r.size());
  return {"DATE", r};
}

TEST_F(Geometry, DateRecordsAreListedOncePerSuperelement) {
  std::vector<NamedRecord> top = {{"IDENT", padded({2, 5, 3})}, date_record({"TOP MODEL", "WRITTEN BY HAND"})};
  top.push_back(gelmnt2(1, 7, rotation_z(0, {0, 0, 0})));
  // The second placement has a different rotation, so the two occurrences differ while sharing the
  // records of one file.
  top.push_back(gelmnt2(2, 7, rotation_z(90, {0, 0, 0})));
  write_model(5, top);
  std::vector<NamedRecord> s7 = superelement(7, 1, {{71, 0, 0, 0}});
  s7.push_back(date_record({"LEG"}));
  write_model(7, s7);
  ASSERT_EQ(open_model(5), 0);
  const auto file = dir / "dates.txt";
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "REPLACE";
  constexpr int kDateUnit = 36;
  ASSERT_EQ(fio::OPEN(kDateUnit, spec), 0);
  GEODAT("Model: ", kDateUnit, 1);
  // Closing the unit before the file is read makes sure that all lines are on disk.
  ASSERT_EQ(fio::CLOSE(kDateUnit), 0);
  // Trailing blanks are removed so that the comparison does not depend on how far a line is
  // padded.
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  std::vector<std::string> lines;
  for (const std::string& l : database::testing::file_lines(file)) lines.push_back(trimmed(l));
  const std::vector<std::string> expected = {"",       " Model:T5.FEM", "", " TOP MODEL", " WRITTEN BY HAND", "",
                                             "",       " Model:T7.FEM", "", " LEG",       ""};
  EXPECT_EQ(lines, expected) << "the shared superelement is listed once";
  // the heading text loses its trailing blanks; the option word
  int v = -1;
  GEOLLC("GET", v);
  EXPECT_EQ(v, 0) << "stored by the PUT before GEOSET";
  GEOLLC("SET", v);
  EXPECT_TRUE(testing::has_line_with(out->lines(), "GEOLLC called with illegal value of COPT: SET"));
}

TEST_F(Geometry, AnUnknownFileKindGivesABlankExtension) {
  std::string ext = ".XYZ";
  KTFEXT("RES", ext);
  EXPECT_EQ(ext, "    ");
  EXPECT_TRUE(testing::has_line_with(out->lines(), "KTFEXT called with unknown file type: RES"));
  ext = ".T";
  KTFEXT("SET-FEM", ext);
  write_model(1, superelement(1, 1, {{1, 0, 0, 0}}));
  // write_model always writes the extension .FEM. After the renaming the model can be opened only
  // if GEOKTN asks for the extension set by SET-FEM.
  std::filesystem::rename(prefix + "T1.FEM", prefix + "T1.T");
  ASSERT_EQ(open_model(1), 0) << "model files take the extension set for their kind";
}

// This test runs without the fixture, so it has to reset the extension table itself, here and
// again after SET-KTF.
TEST(FileKinds, ExtensionsAndResultNames) {
  file_kinds = {};
  std::string ext;
  KTFEXT("FEM", ext);
  EXPECT_EQ(ext, ".FEM");
  KTFEXT("ktn", ext);
  EXPECT_EQ(ext, ".KTN");
  ext = ".res";
  KTFEXT("SET-KTF", ext);
  // Emptying the string first shows that .res comes from the table and is not left over from the
  // call before.
  ext.clear();
  KTFEXT("KTF", ext);
  EXPECT_EQ(ext, ".res");
  file_kinds = {};
  struct Case {
    int index, number;
    std::size_t room;
    std::string name;
    int status;
  };
  // Index 3 and number 12 give R12H3, five characters. With room for four the name shrinks to H3,
  // and H123 does not fit into three, which gives -1. An index of 0 gives -2 and a number of 0
  // gives -3.
  const std::vector<Case> cases = {
      {1, 12, 8, "R12", 0}, {3, 12, 8, "R12H3", 0}, {3, 12, 4, "H3", 0}, {123, 12, 3, "", -1},
      {0, 12, 8, "", -2},   {1, 0, 8, "", -3},
  };
  for (const Case& c : cases) {
    // The '#' filling shows whether the rest of the name is overwritten with blanks.
    std::string name(c.room, '#');
    int st = 9;
    KTFRNM(c.index, c.number, name, st);
    EXPECT_EQ(st, c.status) << c.index << " " << c.number;
    if (st == 0) {
      std::string want = c.name;
      want.resize(c.room, ' ');
      EXPECT_EQ(name, want);
    }
  }
}

}  // namespace
}  // namespace kelvo::interface_files
