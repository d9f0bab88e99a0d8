// Floating-point halting: a trap ends the run with status 1 and names the exception on
// stderr and in the listing; switched off, the IEEE results come back; unsupported halting
// stops the run with its message.
#include <gtest/gtest.h>
#include <fenv.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fio.hpp"
#include "platform/fpe.hpp"
#include "platform/stop.hpp"

namespace fs = std::filesystem;

namespace {

volatile float zero = 0.0f;
volatile float one = 1.0f;
volatile float big = 3.0e38f;
volatile float sink = 0.0f;

void divide_by_zero() { sink = one / zero; }
void overflow() { sink = big * big; }
void invalid() { sink = zero / zero; }

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

fs::path test_file(const char* leaf) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = fs::current_path() / (std::string(info->test_suite_name()) + "_" + info->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d / leaf;
}

kelvo::fio::OpenSpec text_file(const fs::path& p) {
  kelvo::fio::OpenSpec s;
  s.file = p.string();
  s.status = "REPLACE";
  return s;
}

TEST(FpeHalting, EachExceptionEndsTheRunWithItsKind) {
  struct Case {
    void (*op)();
    const char* message;
  };
  const Case cases[] = {
      {divide_by_zero, "ERROR: floating-point exception: division by zero"},
      {overflow, "ERROR: floating-point exception: overflow"},
      {invalid, "ERROR: floating-point exception: invalid operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EXIT(
        {
          kelvo::set_my_ieee_modes(true, true, true);
          c.op();
          std::_Exit(7);  // not reached when the trap works
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(FpeHalting, OnlyTheRequestedKindsHalt) {
  // Halting on division by zero alone: an overflow computes on.
  EXPECT_EXIT(
      {
        kelvo::set_my_ieee_modes(false, false, true);
        overflow();
        if (!std::isinf(sink)) std::_Exit(5);
        divide_by_zero();
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(1), "division by zero");
}

TEST(FpeHalting, TheListingKeepsItsOutputAndGetsTheMessage) {
  const fs::path lis = test_file("run.LIS");
  EXPECT_EXIT(
      {
        if (kelvo::fio::OPEN(6, text_file(lis)) != 0) std::_Exit(3);
        if (kelvo::fio::write_line(6, "buffered before the trap") != 0) std::_Exit(4);
        kelvo::set_fpe_listing_unit(6);
        kelvo::set_my_ieee_modes(true, true, true);
        overflow();
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(1), "overflow");
  EXPECT_EQ(slurp(lis), "buffered before the trap\nERROR: floating-point exception: overflow\n");
}

TEST(FpeHalting, SwitchedOffTheIeeeResultsComeBack) {
  kelvo::set_my_ieee_modes(true, true, true);
  kelvo::set_my_ieee_modes(false, false, false);
  divide_by_zero();
  EXPECT_TRUE(std::isinf(sink));
  invalid();
  EXPECT_TRUE(std::isnan(sink));
  EXPECT_EQ(fegetexcept() & (FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
}

bool overflow_only(int except) { return except == FE_OVERFLOW; }

TEST(FpeHalting, UnsupportedHaltingStopsWithItsMessage) {
  const fs::path out = test_file("stdout.txt");
  kelvo::fpe_detail::set_support_query(overflow_only);
  fedisableexcept(FE_ALL_EXCEPT);
  bool returned = false;
  const int status = kelvo::run_until_stop([&] {
    ASSERT_EQ(kelvo::fio::OPEN(6, text_file(out)), 0);
    kelvo::set_my_ieee_modes(true, true, true);
    returned = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(slurp(out), "Error detected in set_my_ieee_modes\nCompiler does not support halt_invalid=.true.\n");
  EXPECT_EQ(fegetexcept() & FE_OVERFLOW, 0);  // left alone after the stop

  // A false request for an unsupported kind is no error.
  kelvo::fpe_detail::set_support_query([](int except) { return except != FE_DIVBYZERO; });
  kelvo::set_my_ieee_modes(false, false, false);
  kelvo::fpe_detail::set_support_query(nullptr);
  EXPECT_EQ(fegetexcept() & (FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
}

}  // namespace

namespace {

// A stretch of code without halting: inside it the exceptions give IEEE results; after it the
// halting modes and flags are the caller's again, also when a stop unwinds through it.
TEST(FpeHalting, HaltingOffForAStretchRestoresTheCallersStatus) {
  for (const bool stop_inside : {false, true}) {
    SCOPED_TRACE(stop_inside);
    kelvo::set_my_ieee_modes(true, true, false);
    feclearexcept(FE_ALL_EXCEPT);
    feraiseexcept(FE_DIVBYZERO);
    const int modes = fegetexcept(), flags = fetestexcept(FE_ALL_EXCEPT);
    (void)kelvo::run_until_stop([&] {
      const kelvo::FpHaltingOff guard;
      overflow();
      invalid();
      EXPECT_TRUE(std::isinf(sink) || std::isnan(sink));
      EXPECT_NE(fetestexcept(FE_OVERFLOW), 0);
      EXPECT_EQ(fetestexcept(FE_DIVBYZERO), 0) << "flags are cleared inside";
      if (stop_inside) kelvo::STOP_PROGRAM(3);
    });
    const int modes_after = fegetexcept(), flags_after = fetestexcept(FE_ALL_EXCEPT);
    kelvo::set_my_ieee_modes(false, false, false);
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(modes_after, modes);
    EXPECT_EQ(flags_after, flags);
  }
}

}  // namespace
