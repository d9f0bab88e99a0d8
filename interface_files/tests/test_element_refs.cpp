// Element reference data: single and per-node references of GELREF1 records, abbreviations,
// the capacity of the value list, the element read last, and every failure status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_files/element_refs.hpp"
#include "model_db.hpp"

namespace kelvo::interface_files {
namespace {

using testing::rec;
using Ints = std::vector<int>;

class ElementReferences : public testing::ModelDb {
 protected:
  void SetUp() override {
    ModelDb::SetUp();
    element_refs = {};
  }
  // GELMNT1: external number, internal number, type, 0, nodes.
  static testing::Record gelmnt1(int internal, int type, const Ints& nodes) {
    std::vector<float> w = {static_cast<float>(100 + internal), static_cast<float>(internal),
                            static_cast<float>(type), 0};
    for (int n : nodes) w.push_back(static_cast<float>(n));
    return rec(w);
  }
  // GELREF1: internal number, the eleven reference words, then the lists.
  static testing::Record gelref1(int internal, const std::vector<float>& refs, const std::vector<float>& lists) {
    std::vector<float> w = {static_cast<float>(internal)};
    w.insert(w.end(), refs.begin(), refs.end());
    w.insert(w.end(), lists.begin(), lists.end());
    return rec(w);
  }
  void write_model() {
    // element 1: MATNO 4, STRENO 0, STREPONO and GEONO per node, TRANSNO 5 for the element
    ASSERT_EQ(put("GELMNT1", gelmnt1(1, 15, {1, 2})), 0);
    ASSERT_EQ(put("GELMNT1", gelmnt1(2, 15, {2, 3})), 0);
    ASSERT_EQ(put("GELMNT1", gelmnt1(3, 70, {1, 2, 3})), 0);
    ASSERT_EQ(put("GELMNT1", gelmnt1(5, 15, {1, 3})), 0);
    ASSERT_EQ(put("GELREF1", gelref1(1, {4, 0, 0, 0, 0, 0, -1, -1, 0, 0, 5}, {21, 22, 31, 32})), 0);
    // element 2: GEONO 7; FIXNO, ECCNO and TRANSNO per node
    ASSERT_EQ(put("GELREF1", gelref1(2, {3, 0, 0, 0, 0, 6, 0, 7, -1, -1, -1}, {41, 42, 51, 52, 61, 62})), 0);
    // element 3: type 70 has no fixed node count
    ASSERT_EQ(put("GELREF1", gelref1(3, {3, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0}, {1, 2, 3})), 0);
    // element 4: no GELMNT1 record
    ASSERT_EQ(put("GELREF1", gelref1(4, {3, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0}, {1, 2})), 0);
    // element 5: a per-node GEONO without its list
    ASSERT_EQ(put("GELREF1", gelref1(5, {3, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0}, {})), 0);
    read_back();
  }
  struct Got {
    int status = -99;
    Ints values;
  };
  static Got ask(const std::string& option, int element, int mxval = 8) {
    Got g;
    Ints buf(8, -7);
    int n = -1;
    KTFGF1(option, element, mxval, n, buf, g.status);
    g.values.assign(buf.begin(), buf.begin() + std::max(n, 0));
    return g;
  }
};

TEST_F(ElementReferences, ElementZeroBeforeAnyRead) {
  const Got g = ask("TRANSNO", 0);
  EXPECT_EQ(g.status, -3);
  EXPECT_TRUE(g.values.empty());
  const auto lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, "KTFGF1 called with IELNO = 0, but no data has"));
  EXPECT_TRUE(testing::has_line_with(lines, "number first."));
}

TEST_F(ElementReferences, OptionsOfOneElementAfterAnother) {
  write_model();
  struct Case {
    const char* option;
    int element, mxval;
    int status;
    Ints values;
  };
  const std::vector<Case> cases = {
      {"TRANSNO", 1, 8, 0, {5}},
      {"trans", 0, 8, 0, {5}},
      {"GEONO", 0, 8, 0, {31, 32}},      // after STREPONO's list in words 14 and 15
      {"GEONO", 0, 1, 1, {31}},          // cut to the capacity
      {"STREPONO", 0, 8, 0, {21, 22}},   // the first of the lists
      {"MATNO", 0, 8, 0, {4}},
      {"STRENO", 0, 8, 0, {0}},          // a single value, also when 0
      {"FIXNO", 0, 8, 0, {}},            // no reference
      {"FIXNO", 0, 0, 0, {}},            // no value due: the capacity does not matter
      {"GEONO", 0, 0, -6, {}},
      {"MATNO", 0, -1, -6, {}},
      {"M", 0, 8, -2, {}},               // MATNO and MINTNO
      {"X", 0, 8, -2, {}},
      {"GEONO", 2, 8, 0, {7}},
      {"STRENO", 2, 8, 0, {6}},
      {"FIXNO", 2, 8, 0, {41, 42}},
      {"ecc", 2, 8, 0, {51, 52}},
      {"TRANSNO", 2, 8, 0, {61, 62}},    // after two earlier lists
      {"MATNO", 3, 8, 0, {3}},
      {"GEONO", 3, 8, -5, {}},
      {"GEONO", 4, 8, -4, {}},
      {"GEONO", 5, 8, -1, {}},
      {"GEONO", 99, 8, -1, {}},
      {"GEONO", 0, 8, -3, {}},           // a failed read leaves nothing to answer from
  };
  for (const Case& c : cases) {
    const Got g = ask(c.option, c.element, c.mxval);
    EXPECT_EQ(g.status, c.status) << c.option << " " << c.element << " " << c.mxval;
    EXPECT_EQ(g.values, c.values) << c.option << " " << c.element << " " << c.mxval;
  }
  const auto lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, "KTFGF1 called with illegal OPTION: M"));
  EXPECT_TRUE(testing::has_line_with(lines, "KTFGF1 called with illegal value of MXVAL:       0"));
  EXPECT_TRUE(testing::has_line_with(lines, ". The value must be positive."));
  EXPECT_TRUE(testing::has_line_with(lines, "element type      70 of element       3 has no node count"));
}

TEST_F(ElementReferences, ARecordLongerThanTheBufferIsRefused) {
  std::vector<float> lists(GELREF1_WORDS, 1.0F);
  ASSERT_EQ(put("GELMNT1", gelmnt1(1, 15, {1, 2})), 0);
  ASSERT_EQ(put("GELREF1", gelref1(1, {4, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0}, lists)), 0);
  read_back();
  EXPECT_EQ(ask("GEONO", 1).status, -1);
  EXPECT_TRUE(testing::has_line_with(out->lines(), "the GELREF1 record of element       1 has more than  420 words"));
}

}  // namespace
}  // namespace kelvo::interface_files
