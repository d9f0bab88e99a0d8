// Superelement lists: depth-first walks of the hierarchy records for every selection, the
// capacity of the list, models with one and with no HIERARCH record, read failures, and the
// integer stack with its overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_files/superelement_lists.hpp"
#include "model_db.hpp"
#include "platform/stop.hpp"

namespace kelvo::interface_files {
namespace {

using testing::rec;
using Ints = std::vector<int>;

// The HIERARCH record of one superelement occurrence.
testing::Record hierarch(int index, int number, int level, int parent, const Ints& children) {
  // Order of the values: index, number, 0, level, index again, parent, number of children, then
  // the children. For example hierarch(2, 20, 2, 1, {4, 5}) gives 2, 20, 0, 2, 2, 1, 2, 4, 5.
  std::vector<float> w = {static_cast<float>(index), static_cast<float>(number), 0, static_cast<float>(level),
                          static_cast<float>(index), static_cast<float>(parent),
                          static_cast<float>(children.size())};
  for (int c : children) w.push_back(static_cast<float>(c));
  return rec(w);
}

// Fixture for the walks. A test puts its records, calls read_back and only then walks the
// hierarchy through gls or geslst.
class SuperelementLists : public testing::ModelDb {
 protected:
  void SetUp() override {
    ModelDb::SetUp();
    // The stack is a global that outlives a test, so entries left by a walk that was stopped
    // halfway must not reach the next one.
    integer_stack = {};
  }
  struct Listed {
    Ints list;
    // A start value that differs from the 0, 1 and -1 the tests compare with.
    int status = -99;
  };
  static Listed gls(int start, const std::string& select, int capacity = 1024) {
    Listed l;
    // The buffer keeps 1024 places whatever the capacity, so only the capacity argument can cut
    // the list here.
    Ints buf(1024, -7);
    int n = -1;
    KTFGLS(start, select, capacity, buf, n, l.status);
    // A count still at -1 gives an empty list instead of an invalid iterator range.
    l.list.assign(buf.begin(), buf.begin() + std::max(n, 0));
    return l;
  }
  static Listed geslst(int start, std::size_t capacity = 1024) {
    Listed l;
    // GESLST gets no capacity argument; the size of the vector is the limit.
    Ints buf(capacity, -7);
    int n = -1;
    GESLST(start, buf, n, l.status);
    l.list.assign(buf.begin(), buf.begin() + std::max(n, 0));
    return l;
  }
  // A top of level 3 with children 2 (level 2, children 4 and 5) and 3; 3, 4 and 5 of level 1.
  void write_tree() {
    // A failed ASSERT leaves only write_tree, and the calling test goes on. Number 30 is used by
    // both index 3 and index 4; the lists expected by the tests hold indices, not numbers.
    ASSERT_EQ(put("HIERARCH", hierarch(1, 10, 3, 1, {2, 3})), 0);
    ASSERT_EQ(put("HIERARCH", hierarch(2, 20, 2, 1, {4, 5})), 0);
    ASSERT_EQ(put("HIERARCH", hierarch(3, 30, 1, 1, {})), 0);
    ASSERT_EQ(put("HIERARCH", hierarch(4, 30, 1, 2, {})), 0);
    ASSERT_EQ(put("HIERARCH", hierarch(5, 40, 1, 2, {})), 0);
    read_back();
  }
};

TEST_F(SuperelementLists, DepthFirstForEverySelection) {
  write_tree();
  struct Case {
    int start;
    const char* select;
    Ints expected;
  };
  // From 1 the walk goes down through 2 to 4 and 5 before it turns to 3. FIRST-LEVEL keeps the
  // entries of level 1, HIGHER-LEVEL those above it, and a selection that matches nothing is an
  // empty list with status 0. The last two cases use shortened lower-case selections.
  const std::vector<Case> cases = {
      {1, "ALL", {1, 2, 4, 5, 3}},   {1, "FIRST-LEVEL", {4, 5, 3}}, {1, "HIGHER-LEVEL", {1, 2}},
      {2, "ALL", {2, 4, 5}},         {2, "FIRST-LEVEL", {4, 5}},    {2, "HIGHER-LEVEL", {2}},
      {3, "ALL", {3}},               {3, "FIRST-LEVEL", {3}},       {3, "HIGHER-LEVEL", {}},
      {1, "first", {4, 5, 3}},       {1, "high", {1, 2}},
  };
  for (const Case& c : cases) {
    const Listed l = gls(c.start, c.select);
    EXPECT_EQ(l.status, 0) << c.start << " " << c.select;
    EXPECT_EQ(l.list, c.expected) << c.start << " " << c.select;
  }
  EXPECT_EQ(geslst(1).list, (Ints{4, 5, 3}));
  EXPECT_EQ(geslst(2).list, (Ints{4, 5}));
  EXPECT_EQ(geslst(4).list, (Ints{4})) << "the start itself when it is of level 1";
  EXPECT_EQ(integer_stack.count, 0) << "every walk ends with an empty stack";
}

TEST_F(SuperelementLists, CapacityCutsTheList) {
  write_tree();
  // The full list has five entries, so capacity 5 is an exact fit with status 0, while 2 keeps 1
  // and 2 and returns 1.
  const std::vector<std::pair<int, Ints>> cases = {{2, {1, 2}}, {1, {1}}, {5, {1, 2, 4, 5, 3}}};
  for (const auto& [cap, expected] : cases) {
    const Listed l = gls(1, "ALL", cap);
    EXPECT_EQ(l.list, expected) << cap;
    EXPECT_EQ(l.status, cap < 5 ? 1 : 0) << cap;
  }
  // Only listed entries use up capacity: 1 and 2 are passed on the way down without taking a
  // place, 4 and 5 fill the list, and 3 no longer fits.
  const Listed first = gls(1, "FIRST-LEVEL", 2);
  EXPECT_EQ(first.list, (Ints{4, 5}));
  EXPECT_EQ(first.status, 1);
  // GESLST: the caller's list is never written past its end
  const Listed cut = geslst(1, 2);
  EXPECT_EQ(cut.list, (Ints{4, 5}));
  EXPECT_EQ(cut.status, 1);
  EXPECT_TRUE(testing::has_line_with(out->lines(), "GESLST: more first-level superelements than the list holds"));
  // An unknown selection gives -1, distinct from the 1 of a cut list.
  EXPECT_EQ(gls(1, "SOME").status, -1);
  EXPECT_TRUE(testing::has_line_with(out->lines(), "ERROR: KTFGLS: unknown superelement selection SOME"));
}

TEST_F(SuperelementLists, OneAndNoHierarchyRecord) {
  // no HIERARCH record at all
  ASSERT_EQ(put("GNODE", rec({1, 1, 6, 123456})), 0);
  read_back();
  // A model without a hierarchy is not an error: status 0 and an empty list.
  for (const char* s : {"ALL", "FIRST-LEVEL", "HIGHER-LEVEL"}) {
    const Listed l = gls(1, s);
    EXPECT_EQ(l.status, 0);
    EXPECT_TRUE(l.list.empty()) << s;
  }
  const Listed none = geslst(1);
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.list.empty());
}

TEST_F(SuperelementLists, ASingleHierarchyRecord) {
  ASSERT_EQ(put("HIERARCH", hierarch(1, 7, 1, 1, {})), 0);
  read_back();
  EXPECT_EQ(gls(1, "ALL").list, (Ints{1}));
  EXPECT_EQ(gls(1, "FIRST-LEVEL").list, (Ints{1}));
  EXPECT_EQ(gls(1, "HIGHER-LEVEL").list, Ints{});
  EXPECT_EQ(geslst(1).list, (Ints{1}));
}

TEST_F(SuperelementLists, AMissingChildEndsTheWalk) {
  // Child 9 has no record. The walk passes the 0 and handles child 2 first, so the empty list
  // checked below shows that entries already found are dropped too.
  ASSERT_EQ(put("HIERARCH", hierarch(1, 10, 2, 1, {2, 0, 9})), 0);
  ASSERT_EQ(put("HIERARCH", hierarch(2, 20, 1, 1, {})), 0);
  read_back();
  const Listed l = gls(1, "ALL");
  EXPECT_NE(l.status, 0);
  EXPECT_TRUE(l.list.empty()) << "the count is 0 after a failure";
  EXPECT_TRUE(testing::has_line_with(out->lines(), "ERROR RETURN FROM KTFGLS, IHA =       9"));
  const Listed g = geslst(1);
  EXPECT_NE(g.status, 0);
  EXPECT_TRUE(g.list.empty());
  EXPECT_TRUE(testing::has_line_with(out->lines(), "ERROR RETURN FROM GESLST, IHA =       9"));
}

TEST_F(SuperelementLists, ZeroChildIndexIsSkipped) {
  // The count of 2 includes the zero, and the walk must go on past it to reach child 2.
  ASSERT_EQ(put("HIERARCH", hierarch(1, 10, 2, 1, {0, 2})), 0);
  ASSERT_EQ(put("HIERARCH", hierarch(2, 20, 1, 1, {})), 0);
  read_back();
  EXPECT_EQ(gls(1, "ALL").list, (Ints{1, 2}));
}

TEST_F(SuperelementLists, ADeepHierarchyOverflowsTheStack) {
  // a chain 1 -> 2 -> ... -> 102: 101 descents need 202 stack entries
  constexpr int depth = 102;
  // Record 1 has level 102 and is its own parent through std::max; record 102 has level 1, parent
  // 101 and no child.
  for (int i = 1; i <= depth; ++i)
    ASSERT_EQ(put("HIERARCH", hierarch(i, i, depth + 1 - i, std::max(i - 1, 1), i < depth ? Ints{i + 1} : Ints{})), 0);
  read_back();
  // An overflow stops the run instead of returning a status, so the call has to go through
  // run_until_stop.
  const int status = run_until_stop([] { (void)gls(1, "ALL"); });
  EXPECT_EQ(status, 1);
  const auto lines = out->lines();
  EXPECT_TRUE(testing::has_line_with(lines, "ERROR RETURN FROM IPUSH, ERROR FLAG=    -2"));
  EXPECT_TRUE(testing::has_line_with(lines, "SYSTEM ERROR IN ROUTINE: IPUSH"));
}

TEST_F(SuperelementLists, ANinetyNineLevelChainFits) {
  constexpr int depth = 101;  // 100 descents: 200 entries
  for (int i = 1; i <= depth; ++i)
    ASSERT_EQ(put("HIERARCH", hierarch(i, i, depth + 1 - i, std::max(i - 1, 1), i < depth ? Ints{i + 1} : Ints{})), 0);
  read_back();
  const Listed l = gls(1, "FIRST-LEVEL");
  EXPECT_EQ(l.status, 0);
  // The braces make a list with the single entry 101; parentheses would make 101 zeros.
  EXPECT_EQ(l.list, Ints{depth});
}

// Runs without the fixture, so it resets the global stack itself at the start and at the end.
TEST(IntegerStack, LastInFirstOutAndEmptyPop) {
  integer_stack = {};
  ISTCLR();
  EXPECT_EQ(ISTEMP(), -1);
  IPUSH(3);
  IPUSH(-4);
  IPUSH(8);
  EXPECT_EQ(ISTEMP(), 0);
  int v = 0;
  Ints popped;
  // ISTEMP gives 0 while entries remain and -1 when there are none. It must be asked before each
  // IPOP, because popping an empty stack stops the run.
  while (ISTEMP() == 0) {
    IPOP(v);
    popped.push_back(v);
  }
  EXPECT_EQ(popped, (Ints{8, -4, 3}));
  IPUSH(1);
  ISTCLR();
  EXPECT_EQ(ISTEMP(), -1);
  services::message_module = {};
  int nstars = 5, mstaru = 5;
  services::MESSAG(6, nstars, mstaru);
  EXPECT_EQ(run_until_stop([&] { IPOP(v); }), 1);
  // The count is set by hand to check that IPOP tests the upper bound as well as the empty stack.
  integer_stack.count = STACK_CAPACITY + 1;
  EXPECT_EQ(run_until_stop([&] { IPOP(v); }), 1) << "a count above the capacity";
  integer_stack.count = -1;
  EXPECT_EQ(run_until_stop([] { IPUSH(1); }), 1) << "a negative count";
  // Both globals are put back so that a later test does not start with a count of -1.
  integer_stack = {};
  services::message_module = {};
}

}  // namespace
}  // namespace kelvo::interface_files
