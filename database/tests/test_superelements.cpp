// Superelements on database files: headers saved under references and selected again after
// the file is opened anew, the control area read independently from the file's words, the
// releases that keep the hierarchy groups, and the split mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "database/superelements.hpp"
#include "record_layer_fixture.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Record = std::vector<float>;
using Ints = std::vector<std::int32_t>;
using Lines = std::vector<std::string>;

bool has_line_with(const Lines& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// One record of the control area as the file's words hold it.
struct Control {
  std::string name;
  long at = 0;
  Ints data;  // the data words after the length word
};

// The control area from word 1, IEXT records followed (they are listed too).
std::vector<Control> control_area(const Ints& w) {
  std::vector<Control> out;
  auto word = [&](long a) { return a >= 1 && a <= static_cast<long>(w.size()) ? w[static_cast<std::size_t>(a - 1)] : 0; };
  long a = 1;
  for (int guard = 0; guard < 2000; ++guard) {
    const int nwords = word(a) % 256;
    if (nwords < 2) break;
    std::string s;
    for (int k = 1; k < nwords; ++k) {
      const std::int32_t x = word(a + k);
      s.append(reinterpret_cast<const char*>(&x), 4);
    }
    Control c{detail::trim_right(s), a, {}};
    const int L = word(a + nwords);
    for (int k = 1; k < L; ++k) c.data.push_back(word(a + nwords + k));
    out.push_back(c);
    if (c.name == "IEND") break;
    a = c.name == "IEXT" ? c.data.at(1) : a + nwords + L;
  }
  return out;
}

class Superelements : public testing::RecordLayerTest {
 protected:
  void SetUp() override {
    RecordLayerTest::SetUp();
    open_new_model();
  }
  // Closes the file and opens it again as the input.
  void reopen() {
    int ierr = 0;
    CLOS73(0, ierr);
    ASSERT_EQ(ierr, 0);
    std::string status = "OLD";
    OPEN73(1, "", file, "", status);
    ASSERT_EQ(status, "RESULTS");
  }
  std::vector<Control> control() {
    FLSH02(1);
    return control_area(testing::file_words(file));
  }
  // The names of the group table, in table order.
  static std::vector<std::string> groups() {
    std::vector<std::string> n;
    for (int k = 1; k <= records.NGROUP; ++k)
      if (!group_key(records.names[static_cast<std::size_t>(k - 1)]).empty())
        n.emplace_back(group_key(records.names[static_cast<std::size_t>(k - 1)]));
    std::sort(n.begin(), n.end());
    return n;
  }
  static Record node(int n, float seed) { return {5.0F, static_cast<float>(n), static_cast<float>(n), 3.0F, seed}; }
  // The node record n read by its reference; its status in st.
  static Record read_node(int n, int& st) {
    Record r(10, -1.0F);
    int nw = 0;
    const std::vector<int> ref = {n};
    GRES73("GNODE", nw, ref, 1, r, 10, st);
    r.resize(static_cast<std::size_t>(std::max(nw, 0)));
    return r;
  }
};

// Two superelements on one file, saved, saved again, then selected after the file is opened
// anew: the first by reference 0, each by its reference, an absent one leaving the hierarchy.
TEST_F(Superelements, SavedSuperelementsAreSelectedAgain) {
  ASSERT_EQ(ptab("HIERARCH", {4}, 1), 0);
  ASSERT_EQ(put("HIERARCH", {7.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F}), 0);
  ASSERT_EQ(ptab("HSUPTRAN", {4}, 1), 0);
  ASSERT_EQ(put("HSUPTRAN", {18.0F, 1.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F}), 0);
  ASSERT_EQ(ptab("HSUPSTAT", {4}, 1), 0);
  ASSERT_EQ(put("HSUPSTAT", {4.0F, 1.0F, 2.0F, 3.0F}), 0);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(put("GNODE", node(n, 30.0F)), 0);
  ASSERT_EQ(psel(3), 0);
  int ierr = 0;
  RSEL73(ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(groups(), (std::vector<std::string>{"HIERARCH", "HSUPTRAN"})) << "the output keeps its hierarchy";
  for (int n = 1; n <= 2; ++n) ASSERT_EQ(put("GNODE", node(n, 70.0F)), 0);
  ASSERT_EQ(psel(7), 0);
  records.print_level = 2;
  (void)out->lines();
  EXPECT_EQ(psel(7), SEL_SAVED_AGAIN);
  EXPECT_TRUE(has_line_with(out->lines(), "     Superelement reference already exists, IDGR: RESULTS  IREF:       7"));
  records.print_level = 0;
  // the control area: one RESULTS record per reference, the second pointing to the newer list
  const int newer = records.slot[static_cast<std::size_t>(records.output - 1)].saved_headers;
  std::vector<Ints> results;
  for (const Control& c : control())
    if (c.name == "RESULTS") results.push_back(c.data);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0][0], 3);
  EXPECT_EQ(results[1], (Ints{7, newer, 0, 0}));

  reopen();
  struct Case {
    int asked;
    int status;
    int selected;
    std::vector<std::string> groups;
    int nodes;  // records of GNODE found, with the seed below
    float seed;
  };
  const Case cases[] = {
      {0, 0, 3, {"GNODE", "HIERARCH", "HSUPSTAT", "HSUPTRAN"}, 3, 30.0F},
      {7, 0, 7, {"GNODE", "HIERARCH", "HSUPSTAT", "HSUPTRAN"}, 2, 70.0F},
      {7345, SEL_NOT_FOUND, 7345, {"HIERARCH", "HSUPSTAT", "HSUPTRAN"}, 0, 0.0F},
      {3, 0, 3, {"GNODE", "HIERARCH", "HSUPSTAT", "HSUPTRAN"}, 3, 30.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    int ref = c.asked;
    EXPECT_EQ(csel(ref), c.status);
    EXPECT_EQ(ref, c.selected);
    EXPECT_EQ(groups(), c.groups);
    const ResultSlot& in = records.slot[static_cast<std::size_t>(records.input - 1)];
    EXPECT_EQ(in.superelement, c.status == 0 ? c.selected : -1);
    for (int n = 1; n <= 3; ++n) {
      int st = 0;
      const Record r = read_node(n, st);
      if (n <= c.nodes) {
        EXPECT_EQ(st, 0) << n;
        EXPECT_EQ(r, node(n, c.seed)) << n;
      } else {
        EXPECT_NE(st, 0) << n;
      }
    }
  }
  // the hierarchy groups survive a release: HSUPSTAT does not
  RSEL73(ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(groups(), (std::vector<std::string>{"HIERARCH", "HSUPTRAN"}));
  EXPECT_EQ(records.slot[static_cast<std::size_t>(records.input - 1)].superelement, -1);
  // with a split mode the hierarchy goes too
  int mode = 1;
  (void)SPLIT_MODE("PUT", "", mode);
  RSEL73(ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(groups(), std::vector<std::string>{});
}

// CSEL73 keeps HSUPSTAT only while it holds records; the other groups of the file go.
TEST_F(Superelements, EmptyStatusGroupIsReleased) {
  ASSERT_EQ(ptab("HSUPSTAT", {4}, 1), 0);
  ASSERT_EQ(ptab("HIERARCH", {4}, 1), 0);
  ASSERT_EQ(put("HIERARCH", {7.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F}), 0);
  ASSERT_EQ(ptab("HSUPTRAN", {4}, 1), 0);
  ASSERT_EQ(put("GNODE", node(1, 1.0F)), 0);
  ASSERT_EQ(psel(5), 0);
  int in = 1, outf = 1, st = 0;
  SRES73(in, "DAKROL", outf, "DAKROL", 0, st);
  ASSERT_EQ(st, 0);
  // the list's own group is gone from the table; every saved group carries the reference
  EXPECT_EQ(groups(), (std::vector<std::string>{"GNODE", "HIERARCH", "HSUPSTAT", "HSUPTRAN"}));
  for (int n = 1; n <= records.NGROUP; ++n) EXPECT_EQ(group_word(GROUP_WORDS * (n - 1) + 1, 12), 5) << n;
  int ref = 99;
  EXPECT_EQ(csel(ref), SEL_NOT_FOUND);
  EXPECT_EQ(groups(), std::vector<std::string>{"HIERARCH"}) << "HSUPTRAN and HSUPSTAT hold no record";
  ref = 5;
  EXPECT_EQ(csel(ref), 0);
  EXPECT_EQ(groups(), (std::vector<std::string>{"GNODE", "HIERARCH", "HSUPSTAT", "HSUPTRAN"}));
  const Record r = read_node(1, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(r, node(1, 1.0F));
}

// Saving until the first control block is full: an IEXT record leads to a new block of 512
// words holding the next RESULTS and IEND records, and every reference is found again.
TEST_F(Superelements, FullControlBlockContinuesInANewBlock) {
  int blocks = 0, saved = 0;
  for (int ref = 1; ref <= 200 && blocks < 2; ++ref) {
    int ierr = 0;
    RSEL73(ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(put("GNODE", node(1, static_cast<float>(ref))), 0);
    ASSERT_EQ(psel(ref), 0) << ref;
    saved = ref;
    blocks = 0;
    for (const Control& c : control()) blocks += c.name == "IEXT" ? 1 : 0;
  }
  const std::vector<Control> area = control();
  const auto ext = std::find_if(area.begin(), area.end(), [](const Control& c) { return c.name == "IEXT"; });
  ASSERT_NE(ext, area.end());
  EXPECT_LE(ext->at, 512 - 6) << "the link lies in the first block";
  EXPECT_EQ(ext->data, (Ints{0, ext->data[1], 512, 0}));
  const Control& next = *(ext + 1);
  EXPECT_EQ(next.name, "RESULTS");
  EXPECT_EQ(next.at, ext->data[1]) << "the new block starts with the record that did not fit";
  EXPECT_GT(next.at, 512);
  const long count = std::count_if(area.begin(), area.end(), [](const Control& c) { return c.name == "RESULTS"; });
  EXPECT_EQ(count, saved);
  EXPECT_EQ(area.back().name, "IEND");

  reopen();
  for (const int ref : {1, saved - 1, saved}) {
    SCOPED_TRACE(ref);
    int r = ref, st = 0;
    EXPECT_EQ(csel(r), 0);
    const Record got = read_node(1, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(got, node(1, static_cast<float>(ref)));
  }
}

// Database file 1 closed and opened anew in the same run, as a new file and as a scratch file,
// its records written with or without saving a superelement: each round reads back what it wrote.
TEST_F(Superelements, FileOpenedAnewAfterCloseIsReadAgain) {
  struct Case {
    const char* status;
    const char* opened;
    bool saved;
  };
  const Case cases[] = {{"NEW", "EMPTY", true}, {"NEW", "EMPTY", false}, {"SCRATCH", "EMPTY", false}};
  int file_number = 0;
  for (const Case& c : cases) {
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(std::string(c.status) + (c.saved ? " saved " : " ") + std::to_string(round));
      int ierr = 0;
      CLOS73(0, ierr);
      ASSERT_EQ(ierr, 0);
      file = (dir / ("model" + std::to_string(++file_number) + ".ktn")).string();
      std::string status = c.status;
      OPEN73(1, "", file, "", status);
      ASSERT_EQ(status, c.opened);
      const float n = static_cast<float>(round);
      ASSERT_EQ(put("IDENT", {5.0F, 1.0F, n, 3.0F, 0.0F}), 0);
      for (int k = 1; k <= round; ++k) ASSERT_EQ(put("GNODE", node(k, 10.0F * n)), 0);
      ASSERT_EQ(put("HIERARCH", {7.0F, 1.0F, n, 0.0F, 0.0F, 1.0F, 0.0F}), 0);
      if (c.saved) {
        ASSERT_EQ(psel(1), 0);
        RSEL73(ierr);
        ASSERT_EQ(ierr, 0);
      }
      int in = 1, outf = 1;
      SRES73(in, "DAKROL", outf, "DAKROL", 0, ierr);
      ASSERT_EQ(ierr, 0);
      if (c.saved) {
        int ref = 1;
        ASSERT_EQ(csel(ref), 0);
      }
      int st = 0;
      const Record id = first_record("IDENT", 5, st);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(id, (Record{5.0F, 1.0F, n, 3.0F, 0.0F}));
      EXPECT_EQ(read_node(round, st), node(round, 10.0F * n));
      EXPECT_EQ(st, 0);
    }
  }
}

// A hierarchy record beyond its table's size: the table is enlarged, PRES73 says so with 7305,
// and the record is written all the same (a caller takes 7305 as success).
TEST_F(Superelements, HierarchyRecordBeyondTheTableEnlargesIt) {
  ASSERT_EQ(ptab("HIERARCH", {2}, 1), 0);
  const Record first = {7.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F};
  const Record third = {7.0F, 3.0F, 5.0F, 1.0F, 1.0F, 2.0F, 1.0F};
  ASSERT_EQ(put("HIERARCH", first), 0);
  EXPECT_EQ(put("HIERARCH", third), REC_OUTSIDE_TABLE);
  int in = 1, outf = 1, st = 0;
  SRES73(in, "DAKROL", outf, "DAKROL", 0, st);
  ASSERT_EQ(st, 0);
  for (const Record& r : {first, third}) {
    Record got(10, -1.0F);
    int nw = 0;
    const std::vector<int> ref = {static_cast<int>(r[1])};
    GRES73("HIERARCH", nw, ref, 1, got, 10, st);
    EXPECT_EQ(st, 0);
    got.resize(static_cast<std::size_t>(std::max(nw, 0)));
    EXPECT_EQ(got, r);
  }
}

// Two database files open at once: closing and opening anew the selected file 1 leaves the
// groups of file 2 (written without saving a superelement) readable; those of file 1 are gone.
TEST_F(Superelements, ClosingOneFileKeepsTheGroupsOfTheOther) {
  std::string status = "NEW";
  OPEN73(2, "", (dir / "geometry.ktn").string(), "", status);
  ASSERT_EQ(status, "EMPTY");
  ASSERT_EQ(put("IDENT", {5.0F, 1.0F, 4.0F, 3.0F, 0.0F}), 0);
  ASSERT_EQ(put("GNODE", node(1, 40.0F)), 0);
  int in = 1, outf = 1, ierr = 0;
  SRES73(in, "DAKROL", outf, "DAKROL", 0, ierr);
  ASSERT_EQ(ierr, 0);
  ASSERT_EQ(put("GNODE", node(1, 10.0F)), 0);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    in = outf = 1;
    SRES73(in, "DAKROL", outf, "DAKROL", 0, ierr);
    CLOS73(0, ierr);
    ASSERT_EQ(ierr, 0);
    status = "NEW";
    OPEN73(1, "", file, "", status);
    ASSERT_EQ(status, "EMPTY");
    int st = 0;
    (void)read_node(1, st);
    EXPECT_EQ(st, 7309) << "the node group of the closed file is released";
    in = outf = 2;
    SRES73(in, "DAKROL", outf, "DAKROL", 0, ierr);
    ASSERT_EQ(ierr, 0);
    const Record id = first_record("IDENT", 5, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(id, (Record{5.0F, 1.0F, 4.0F, 3.0F, 0.0F}));
    EXPECT_EQ(read_node(1, st), node(1, 40.0F));
    EXPECT_EQ(st, 0);
  }
}

TEST(SplitMode, AnswersByModeWord) {
  struct Row {
    int mode;
    const char* word;
    bool answer;
  };
  const Row rows[] = {
      {4, "MATRIX", true},       {4, "SPLIT+SUPER", false}, {4, "SPLIT", true},  {4, "SPLIT+MATRIX", true},
      {2, "SPLIT+SUPER", true},  {2, "MATRIX", false},      {5, "SPLIT+SUPER+MATRIX", true},
      {4, "SPLIT+SUPER+MATRIX", false}, {3, "SPLIT", false}, {0, "SPLIT", false}, {1, "SPLIT", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.word) + " " + std::to_string(r.mode));
    superelements = {};
    int v = r.mode;
    EXPECT_FALSE(SPLIT_MODE("PUT", r.word, v)) << "PUT never answers true";
    int got = -1;
    EXPECT_EQ(SPLIT_MODE("GET", r.word, got), r.answer);
    EXPECT_EQ(got, r.mode);
  }
  superelements = {};
  int v = 5;
  (void)SPLIT_MODE("PUT", "", v);
  int got = -1;
  EXPECT_FALSE(SPLIT_MODE("GET", "SUPER", got));
  EXPECT_EQ(got, 0) << "an unknown mode word";
  got = 17;
  EXPECT_FALSE(SPLIT_MODE("TAKE", "SPLIT", got));
  EXPECT_EQ(got, 17) << "an unknown operation leaves the value";
  superelements = {};
}

}  // namespace
}  // namespace kelvo::database
