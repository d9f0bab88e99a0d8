// The sanitized build stops at a conversion of a real to an integer type that cannot hold it:
// such a conversion is undefined, and an optimised build quietly gives any number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The conversions go through volatile values, so that the compiler cannot fold them.
template <class To, class From>
To convert(From value) {
  volatile From v = value;
  volatile To r = static_cast<To>(v);
  return r;
}

}  // namespace

TEST(SanitizedBuildDeathTest, RealToIntegerOutOfRangeStops) {
#ifndef KELVO_SANITIZED
  GTEST_SKIP() << "only the sanitized build checks conversions";
#else
  const char* out_of_range = "is outside the range of representable values";
  EXPECT_DEATH((void)convert<int>(1e12f), out_of_range);
  EXPECT_DEATH((void)convert<int>(-1e12), out_of_range);
  EXPECT_DEATH((void)convert<int>(std::numeric_limits<float>::infinity()), out_of_range);
  EXPECT_DEATH((void)convert<int>(std::nanf("")), out_of_range);
  EXPECT_DEATH((void)convert<std::int16_t>(40000.0f), out_of_range);
  EXPECT_DEATH((void)convert<unsigned>(-2.0f), out_of_range);
  // the largest values that fit pass
  EXPECT_EQ(convert<int>(2147483520.0f), 2147483520);
  EXPECT_EQ(convert<int>(-2147483648.0), std::numeric_limits<int>::min());
#endif
}
