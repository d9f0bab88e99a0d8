// Conversions under floating-point halting: reals beyond their kind's range and signalling
// NaNs convert as they do without halting, nothing traps, and the caller's exception flags
// come back as they were.
#include <gtest/gtest.h>
#include <fenv.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/fio.hpp"
#include "platform/fpe.hpp"
#include "platform/tests/scratch_files.hpp"

namespace kelvo::fio {
namespace {

const float kSignallingNanF = std::bit_cast<float>(0x7FA00000u);
const double kSignallingNanD = std::bit_cast<double>(0x7FF4000000000000ULL);
constexpr std::uint32_t kInfF = 0x7F800000u;
constexpr std::uint64_t kInfD = 0x7FF0000000000000ULL;

struct Conversion {
  const char* what;
  std::function<std::string()> run;  // the converted value (bits or text) and the status
  std::string want;
};

std::string bits_of(float x, int ios) { return std::to_string(std::bit_cast<std::uint32_t>(x)) + " " + std::to_string(ios); }
std::string bits_of(double x, int ios) { return std::to_string(std::bit_cast<std::uint64_t>(x)) + " " + std::to_string(ios); }

template <class T>
std::string read_one(const std::string& text, const char* format) {
  T v{};
  Reader r(text, format);
  r >> v;
  return bits_of(v, r.finish());
}
template <class T>
std::string write_one(T v, const char* format) {
  return fstr(format, v);
}

std::string read_group(const std::string& text) {
  float x = 0;
  double d = 0;
  const auto dir = test_support::test_dir();
  test_support::spit(dir / "in.nml", text);
  OpenSpec spec;
  spec.file = (dir / "in.nml").string();
  spec.status = "OLD";
  if (OPEN(51, spec) != 0) return "open failed";
  const int ios = read_namelist(51, NmlGroup{"G", {nml_var("X", x), nml_var("D", d)}});
  (void)CLOSE(51);
  return bits_of(x, ios) + " " + bits_of(d, ios);
}

const std::string kInfFText = std::to_string(kInfF) + " 0";
const std::string kMinusInfFText = std::to_string(kInfF | 0x80000000u) + " 0";
const std::string kInfDText = std::to_string(kInfD) + " 0";

const Conversion kConversions[] = {
    {"E input beyond float", [] { return read_one<float>("1.0E+39", "(E10.3)"); }, kInfFText},
    {"F input beyond float, negative", [] { return read_one<float>("-1.0E+39", "(F12.0)"); }, kMinusInfFText},
    {"list input beyond double", [] { return read_one<double>("1e309", "*"); }, kInfDText},
    {"list input beyond float", [] { return read_one<float>("3.5e38", "*"); }, kInfFText},
    {"list input below float", [] { return read_one<float>("1e-50", "*"); }, "0 0"},
    {"namelist input beyond both", [] { return read_group("&G x = 1e39 d = 1d309 /\n"); },
     kInfFText + " " + kInfDText},
    {"signalling NaN, F", [] { return write_one(kSignallingNanF, "(F10.3)"); }, "       NaN"},
    {"signalling NaN, E", [] { return write_one(kSignallingNanF, "(E12.4)"); }, "         NaN"},
    {"signalling NaN, G0", [] { return write_one(kSignallingNanF, "(G0)"); }, "NaN"},
    {"signalling NaN, list", [] { return write_one(kSignallingNanF, "*"); }, "              NaN"},
    {"signalling NaN in double, ES", [] { return write_one(kSignallingNanD, "(ES12.4)"); }, "         NaN"},
    {"signalling NaN in double, list", [] { return write_one(kSignallingNanD, "*"); },
     "                       NaN"},
};

// The flags a conversion could raise. Inexact is left out: the unit table's hashing raises it
// on OPEN, outside any conversion.
constexpr int kFlags = FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO | FE_UNDERFLOW;

// Without halting: the reference answers, and the flags the caller had stay.
TEST(QuietConversions, ValuesAndFlagsWithoutHalting) {
  set_my_ieee_modes(false, false, false);
  for (const Conversion& c : kConversions) {
    feclearexcept(FE_ALL_EXCEPT);
    feraiseexcept(FE_DIVBYZERO);
    EXPECT_EQ(c.run(), c.want) << c.what;
    EXPECT_EQ(fetestexcept(kFlags), FE_DIVBYZERO) << c.what;
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(c.run(), c.want) << c.what;
    EXPECT_EQ(fetestexcept(kFlags), 0) << c.what;
  }
}

// With halting on: the same answers, no trap, halting still on afterwards.
TEST(QuietConversions, NoTrapWithHalting) {
  set_my_ieee_modes(true, true, true);
  for (const Conversion& c : kConversions) {
    feclearexcept(FE_ALL_EXCEPT);
    const std::string got = c.run();
    const int traps = fegetexcept();
    const int flags = fetestexcept(kFlags);
    set_my_ieee_modes(false, false, false);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(traps & (FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO) << c.what;
    EXPECT_EQ(flags, 0) << c.what;
    set_my_ieee_modes(true, true, true);
  }
  set_my_ieee_modes(false, false, false);
}

}  // namespace
}  // namespace kelvo::fio
