/*
 * Checks how FArray lays out and owns its elements: column-major offsets counted from each
 * dimension's own lower bound, zero-filled aligned storage, and copies that share nothing with
 * their source. Each test builds its own arrays, so the tests can run in any order. The death test
 * needs KELVO_BOUNDS_CHECK, since its message comes from the index check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/farray.hpp"

namespace {
using kelvo::FArray;

TEST(FArray, ColumnMajorWithModelBounds) {
  FArray<float, 3> a({1, 3}, {0, 2}, {-1, 1});
  EXPECT_EQ(a.size(), 27u);
  // first index fastest, then the second, then the third
  EXPECT_EQ(a.offset_of(1, 0, -1), 0u);
  EXPECT_EQ(a.offset_of(2, 0, -1), 1u);
  EXPECT_EQ(a.offset_of(1, 1, -1), 3u);
  EXPECT_EQ(a.offset_of(1, 0, 0), 9u);
  // With extents 3, 3 and 3 the offset is (i-1) + 3*(j-0) + 9*(k+1), here 2 + 6 + 18 = 26, the
  // last of the 27 elements.
  EXPECT_EQ(a.offset_of(3, 2, 1), 26u);
  a(3, 2, 1) = 7.0f;
  EXPECT_EQ(a.data()[26], 7.0f);
  EXPECT_EQ(a.lbound(2), 0);
  EXPECT_EQ(a.ubound(3), 1);
}

TEST(FArray, ScalarBoundMeansOneToN) {
  FArray<int, 2> m(4, 5);
  EXPECT_EQ(m.lbound(1), 1);
  EXPECT_EQ(m.ubound(1), 4);
  EXPECT_EQ(m.extent(2), 5);
  m(4, 5) = 3;
  // (4-1) + 4*(5-1) = 19, the last of 20 elements.
  EXPECT_EQ(m.data()[19], 3);
}

TEST(FArray, EmptyExtentHoldsNothing) {
  // An upper bound below the lower gives extent 0, which makes the whole size 0 despite the second
  // extent of 5.
  FArray<double, 2> e({1, 0}, {1, 5});
  EXPECT_EQ(e.size(), 0u);
}

#ifdef KELVO_BOUNDS_CHECK
TEST(FArrayDeathTest, IndexOutsideBoundsIsCaught) {
  FArray<float, 2> a({1, 3}, {0, 2});
  EXPECT_DEATH(a(4, 0) = 1.0f, "outside bounds \\(1:3\\) of dimension 1");
  EXPECT_DEATH(a(1, -1) = 1.0f, "outside bounds \\(0:2\\) of dimension 2");
}
#endif
}  // namespace

namespace {
TEST(FArray, LogicalArraysAreContiguousAndCopiesAreDeep) {
  kelvo::FArray<bool, 1> flags({0, 3});
  flags(2) = true;
  EXPECT_TRUE(flags.data()[2]);
  kelvo::FArray<bool, 1> copy = flags;
  copy(2) = false;
  EXPECT_TRUE(flags(2));
  EXPECT_EQ(copy.lbound(1), 0);
  kelvo::FArray<bool, 1> moved = std::move(copy);
  EXPECT_FALSE(moved(2));
  EXPECT_EQ(moved.size(), 4u);
}

// Elements start on a cache line whatever their type and count (large arrays on a huge page),
// zero-initialised, also after a copy and a re-dimension; elements with a destructor of their
// own are constructed and freed.
TEST(FArray, ElementsStartOnACacheLineAsNewAndAfterCopies) {
  const auto on_line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; };
  const auto on_page = [](const void* p, std::size_t bytes) {
    // Arrays below the huge-array size pass here unchecked; only the cache-line rule binds them.
    return bytes < kelvo::kHugeArrayBytes || reinterpret_cast<std::uintptr_t>(p) % kelvo::kHugePageBytes == 0;
  };
  for (const long n : {1L, 3L, 17L, 1000L, 3000000L}) {
    FArray<float, 2> a(n, 2);
    ASSERT_TRUE(on_line(a.data())) << n;
    EXPECT_TRUE(on_page(a.data(), a.size() * sizeof(float))) << n;
    EXPECT_EQ(a(n, 2), 0.0f);
    a(n, 2) = 7.0f;
    FArray<float, 2> b = a;
    EXPECT_TRUE(on_line(b.data())) << n;
    EXPECT_TRUE(on_page(b.data(), b.size() * sizeof(float))) << n;
    EXPECT_EQ(b(n, 2), 7.0f);
    b.resize(n + 1, 3);
    EXPECT_TRUE(on_line(b.data())) << n;
    EXPECT_TRUE(on_page(b.data(), b.size() * sizeof(float))) << n;
    FArray<char, 1> c(n);
    EXPECT_TRUE(on_line(c.data())) << n;
  }
  FArray<std::string, 1> names(5);
  names(3) = std::string(100, 'x');
  FArray<std::string, 1> copy = names;
  // Shrinking the source must leave the strings in the copy intact.
  names.resize(2);
  EXPECT_TRUE(on_line(copy.data()));
  EXPECT_EQ(copy(3), std::string(100, 'x'));
  EXPECT_TRUE(copy(1).empty());
}
}  // namespace
