// Formatted output compared with gfortran: every format of a table applied to every value of
// a table, one Fortran program per table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/test_format_support.hpp"

namespace {

using namespace kelvo::fio;
using namespace kelvo::fio::format_testing;

// The formats reach gfortran's runtime as the text of a variable: its compiler rejects some
// constant formats (G0.d) that the runtime takes.
std::string f_format(const std::string& fmt) {
  std::string r = "\"";
  for (char c : fmt) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// Real formats that exercise rounding, widths, scale factors, exponent widths and G.
const std::vector<std::string> real_formats = {
    "(F10.3)",   "(F8.0)",     "(F0.2)",     "(F0.0)",     "(F5.2)",      "(F4.1)",      "(F3.1)",
    "(F20.10)",  "(F45.30)",   "(F0.5)",     "(2PF12.4)",  "(-2PF12.4)",  "(-6PF12.2)",  "(1PF0.3)",
    "(E14.6)",   "(E9.3)",     "(E10.3)",    "(E0.3)",     "(E12.4E1)",   "(E12.4E3)",   "(E15.7E4)",
    "(1PE14.6)", "(2PE12.4)",  "(5PE12.4)",  "(-2PE12.4)", "(E40.30)",    "(D14.6)",     "(1PD14.6)",
    "(D10.2)",   "(ES14.6)",   "(ES0.3)",    "(ES10.0)",   "(ES9.2)",     "(EN12.3)",    "(EN10.0)",
    "(EN0.2)",   "(EN14.4E3)", "(G12.4)",    "(G14.6)",    "(G12.4E3)",   "(1PG12.4)",   "(G0)",
    "(G0.4)",    "(G10.3)",    "(G30.20)",   "(G8.1)",     "(1PG0)",      "(2PG14.5)",   "(SP,F10.3)",
    "(SP,E12.4)", "(SP,G12.4)", "(SP,ES0.3)", "(SS,F8.2)", "(G11.4)",     "(G5.1)",      "(F7.3)",
    "(F2.0)",    "(F1.0)",     "(E7.1)",     "(3PE12.2)",  "(G0.1)",
    // G0.d where the Gw.d table would need E0.d with no digits.
    "(G0.0)",    "(1PG0.0)",   "(G0.0E2)",   "(SP,G0.0)",  "(G0.2)",      "(-1PG0.3)",
    // Zero widths with an exponent width the value does not fit.
    "(G0.4E2)",  "(SP,G0.3E1)",
};

std::vector<double> edge_values(bool single) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0,       -0.0,       1.0,        -1.0,       0.1,        0.125,      0.375,
                           2.5,       3.5,        0.5,        -0.5,       0.05,       0.09995,    0.099995,
                           0.99995,   0.9999,     9.9995,     99.995,     999.95,     9999.5,     99995.0,
                           1e10,      123456.789, -123456.789, 1e-20,     1e20,       3.14159265358979,
                           2.0 / 3.0, 1.0 / 3.0,  1e-5,       5e-4,       4.9e-4,     5.1e-4,     65504.0,
                           16777216.0, 1e7,       9999999.0,  0.00049,    -0.0004,    1e-38,      1.5e-45,
                           inf,       -inf,       std::nan(""), 7.0,      45.0,       0.999,      0.0995,
                           1234.5,    -9.5,       0.25,       100.0,      1e-3,       6e-7};
  if (single) {
    v.push_back(std::numeric_limits<float>::max());
    v.push_back(-std::numeric_limits<float>::max());
    v.push_back(std::numeric_limits<float>::min());
    v.push_back(std::numeric_limits<float>::min() / 8);
    v.push_back(std::numeric_limits<float>::denorm_min());
    v.push_back(0.999949992);  // just below the G boundary 0.99995 in double, at it in single
  } else {
    for (double x : {1e300, -1e300, 1e-300, 1e-100, 1e100, 1e22, 1e23, 0.3, 9.5, 1e-310,
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), 0.99994999, 0.999950000000001,
                     5e-324, 1.0000000000000002, 123456789012345678.0})
      v.push_back(x);
  }
  return v;
}

// Every format applied to every value, as gfortran and as the runtime edit them.
void compare_reals(const std::string& name, bool single) {
  std::vector<double> values = edge_values(single);
  if (single)
    for (double& x : values) x = static_cast<float>(x);
  std::string prog = "program t\n  implicit none\n  integer :: i\n  character(len=64) :: fmt\n";
  prog += single ? "  real(4) :: r(" : "  real(8) :: r(";
  prog += std::to_string(values.size()) + ")\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    prog += "  r(" + std::to_string(i + 1) + ") = " +
            (single ? f_real(static_cast<float>(values[i])) : f_double(values[i])) + "\n";
  }
  for (const std::string& f : real_formats) {
    prog += "  fmt = " + f_format(f) + "\n  do i = 1, size(r)\n    write(*, fmt) r(i)\n  end do\n";
  }
  prog += "end program\n";
  std::string out;
  const std::string err = run_fortran(name, prog, out);
  ASSERT_EQ(err, "");
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), real_formats.size() * values.size());
  std::vector<Diff> diffs;
  std::size_t li = 0;
  for (const std::string& f : real_formats) {
    for (double x : values) {
      const std::string ours = single ? fstr(f, static_cast<float>(x)) : fstr(f, x);
      if (ours != lines[li]) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", x);
        diffs.push_back({f + " of " + buf, ours, lines[li]});
      }
      ++li;
    }
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

TEST(FormatVsGfortran, SinglePrecisionEditsAsGfortran) {
  KELVO_NEED_GFORTRAN();
  compare_reals("single", true);
}

TEST(FormatVsGfortran, DoublePrecisionEditsAsGfortran) {
  KELVO_NEED_GFORTRAN();
  compare_reals("double", false);
}

// Integers, logicals and characters under their own descriptors and under G.
TEST(FormatVsGfortran, IntegerLogicalAndCharacterItems) {
  KELVO_NEED_GFORTRAN();
  const std::vector<std::string> int_formats = {"(I5)",  "(I0)",    "(I5.3)",   "(I3)",  "(I1)",  "(I5.0)",
                                                "(SP,I5)", "(I10.8)", "(G8.3)", "(G0)",  "(B12)", "(O12)",
                                                "(Z9)",  "(Z0)",    "(B0)",     "(Z8.8)", "(I0.4)", "(SP,I0)",
                                                "(I0.0)", "(SP,I0.0)", "(I3.0)", "(SP,I3.0)", "(B0.0)", "(O0.0)",
                                                "(Z0.0)", "(I1.0)", "(G0.0)"};
  const std::vector<long long> ints = {0, 1, -1, 7, -7, 12345, -12345, 99999, 100000, 2147483647, -2147483647 - 1, 42};
  const std::vector<std::string> log_formats = {"(L1)", "(L5)", "(G5.2)", "(G0)"};
  const std::vector<std::string> chr_formats = {"(A)", "(A1)", "(A3)", "(A8)", "(G0)", "(G6.1)"};
  const std::vector<std::string> strs = {"abc", "", "hello world", "it's", " lead", "trail  "};

  std::string prog = "program t\n  implicit none\n  character(len=64) :: fmt\n";
  for (const auto& f : int_formats)
    for (long long v : ints) prog += "  fmt = " + f_format(f) + "\n  write(*, fmt) " + f_int(v, false) + "\n";
  for (const auto& f : int_formats)
    for (long long v : {0LL, -1LL, 9223372036854775807LL, 12345678901LL})
      prog += "  fmt = " + f_format(f) + "\n  write(*, fmt) " + f_int(v, true) + "\n";
  for (const auto& f : log_formats)
    for (bool b : {true, false}) prog += "  write(*, " + f_format(f) + ") " + (b ? ".true." : ".false.") + "\n";
  for (const auto& f : chr_formats)
    for (const auto& s : strs) prog += "  write(*, " + f_format(f) + ") " + f_chars(s) + "\n";
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran("ints", prog, out), "");
  const std::vector<std::string> lines = split_lines(out);
  std::vector<std::string> ours;
  std::vector<std::string> what;
  for (const auto& f : int_formats)
    for (long long v : ints) {
      ours.push_back(fstr(f, static_cast<int>(v)));
      what.push_back(f + " of " + std::to_string(v));
    }
  for (const auto& f : int_formats)
    for (long long v : {0LL, -1LL, 9223372036854775807LL, 12345678901LL}) {
      ours.push_back(fstr(f, v));
      what.push_back(f + " of 8-byte " + std::to_string(v));
    }
  for (const auto& f : log_formats)
    for (bool b : {true, false}) {
      ours.push_back(fstr(f, b));
      what.push_back(f + (b ? " of T" : " of F"));
    }
  for (const auto& f : chr_formats)
    for (const auto& s : strs) {
      ours.push_back(fstr(f, s));
      what.push_back(f + " of '" + s + "'");
    }
  ASSERT_EQ(lines.size(), ours.size());
  std::vector<Diff> diffs;
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != lines[i]) diffs.push_back({what[i], ours[i], lines[i]});
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

// Every format applied to every float and then to every double, as gfortran and as the
// runtime edit them.
void compare_values(const std::string& name, const std::vector<std::string>& fmts, const std::vector<float>& fv,
                    const std::vector<double>& dv) {
  std::string prog = "program t\n  implicit none\n  integer :: i\n  character(len=64) :: fmt\n  real(4) :: r(" +
                     std::to_string(fv.size()) + ")\n  real(8) :: d(" + std::to_string(dv.size()) + ")\n";
  for (std::size_t i = 0; i < fv.size(); ++i) prog += "  r(" + std::to_string(i + 1) + ") = " + f_real(fv[i]) + "\n";
  for (std::size_t i = 0; i < dv.size(); ++i) prog += "  d(" + std::to_string(i + 1) + ") = " + f_double(dv[i]) + "\n";
  for (const auto& f : fmts) {
    prog += "  fmt = " + f_format(f) + "\n";
    prog += "  do i = 1, size(r)\n    write(*, fmt) r(i)\n  end do\n";
    prog += "  do i = 1, size(d)\n    write(*, fmt) d(i)\n  end do\n";
  }
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran(name, prog, out), "");
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), fmts.size() * (fv.size() + dv.size()));
  std::vector<Diff> diffs;
  std::size_t li = 0;
  char buf[64];
  for (const auto& f : fmts) {
    for (float x : fv) {
      const std::string ours = fstr(f, x);
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(x));
      if (ours != lines[li]) diffs.push_back({f + " of float " + buf, ours, lines[li]});
      ++li;
    }
    for (double x : dv) {
      const std::string ours = fstr(f, x);
      std::snprintf(buf, sizeof buf, "%.17g", x);
      if (ours != lines[li]) diffs.push_back({f + " of double " + buf, ours, lines[li]});
      ++li;
    }
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

// Random bit patterns up to n values each: finite floats, and finite doubles of magnitudes
// between lower and upper.
void add_random_values(std::mt19937_64& rng, std::size_t n, double lower, double upper, std::vector<float>& fv,
                       std::vector<double>& dv) {
  while (fv.size() < n) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (kelvo::fio::testing_halting::finite_value(x)) fv.push_back(x);
  }
  while (dv.size() < n) {
    const double x = std::bit_cast<double>(static_cast<std::uint64_t>(rng()));
    if (kelvo::fio::testing_halting::finite_value(x) && std::fabs(x) < upper && std::fabs(x) > lower)
      dv.push_back(x);
  }
}

// Random bit patterns (every exponent, random mantissas) through the formats listings use.
TEST(FormatVsGfortran, RandomValuesEditAsGfortran) {
  KELVO_NEED_GFORTRAN();
  const std::vector<std::string> fmts = {"(E14.6)", "(F20.6)", "(G14.6)", "(ES15.7)", "(EN15.6)",
                                         "(1PE14.6)", "(F0.3)", "(G0)", "(D25.16)", "(1PG15.8E3)"};
  std::mt19937_64 rng(31122026);
  std::vector<float> fv;
  std::vector<double> dv;
  add_random_values(rng, 400, 1e-40, 1e40, fv, dv);
  compare_values("random", fmts, fv, dv);
}

// Fields on both sides of the limits of the short fields written straight into the record
// (64 characters, 19 digits in one 64-bit integer, exponents of four digits), with scale
// factors, leading zeros left out for want of room, ties, subnormals and random bit patterns.
TEST(FormatVsGfortran, FieldsAroundTheShortFieldLimitsEditAsGfortran) {
  KELVO_NEED_GFORTRAN();
  const std::vector<std::string> fmts = {
      "(F64.10)",  "(F65.10)",   "(F30.19)",   "(F30.20)",     "(F25.18)",  "(2PF30.17)",    "(-3PF20.8)",
      "(F4.3)",    "(SP,F5.3)",  "(F1.0)",     "(F3.0)",       "(E64.19)",  "(E65.19)",      "(E30.19)",
      "(E30.20)",  "(1PE30.18)", "(1PE30.19)", "(3PE20.10)",   "(-2PE14.4)", "(SP,-2PE12.4)", "(E15.7E4)",
      "(E16.7E5)", "(D30.19)",   "(SP,1PD12.4)", "(SP,1PE12.4E1)", "(E9.2)",   "(SP,E9.2)", "(E8.2)",        "(G64.19)",
      "(G30.20)",  "(1PG16.9E2)", "(F50.40)"};
  std::mt19937_64 rng(20270101);
  std::vector<float> fv;
  std::vector<double> dv;
  for (double x : edge_values(true))
    if (kelvo::fio::testing_halting::finite_value(x)) fv.push_back(static_cast<float>(x));
  for (double x : edge_values(false))
    if (kelvo::fio::testing_halting::finite_value(x)) dv.push_back(x);
  for (float x : {0.5f, 1.5f, 2.5f, 0.125f, 0.0625f, 1048576.5f, 8388607.5f, 0.15f, 0.35f})
    for (float sgn : {1.0f, -1.0f}) fv.push_back(sgn * x);
  for (double x : {0.5, 2.5, 0.125, 4503599627370495.5, 0.15, 1e19, 1e20, 9.5e18, 1.5e-300})
    for (double sgn : {1.0, -1.0}) dv.push_back(sgn * x);
  // v * 10^q just above one half, with the integers at the top of their range: (2^34 - 1) *
  // 5^40 lies in [2^126, 2^127), and F50.40 of it divides by 2^127; and a value whose digits
  // under -3PF20.8 lie just above one half after a division by 2^63.
  dv.push_back(std::ldexp(17179869183.0, -167));
  dv.push_back(-5.0215697674427412e-06);
  add_random_values(rng, 250, 1e-25, 1e25, fv, dv);
  compare_values("short_fields", fmts, fv, dv);
}

// What is written with enough digits reads back bit for bit: 9 significant digits for
// single precision, 17 for double.
TEST(FormatEdit, EnoughDigitsReadBackExactly) {
  std::mt19937_64 rng(7);
  int checked = 0;
  for (int n = 0; n < 20000; ++n) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    const double y = std::bit_cast<double>(static_cast<std::uint64_t>(rng()));
    if (!kelvo::fio::testing_halting::finite_value(x) || !kelvo::fio::testing_halting::finite_value(y)) continue;
    for (const char* f : {"(1P,E16.8E2)", "(ES16.8E2)", "(G16.9E2)"}) {
      float back = 0;
      Reader r(fstr(f, x), f);
      r >> back;
      ASSERT_EQ(r.finish(), 0) << f << " " << fstr(f, x) << ": " << last_iomsg();
      ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(x)) << f << " " << fstr(f, x);
    }
    for (const char* f : {"(1P,E25.16E3)", "(ES25.16E3)", "(G25.17E3)"}) {
      double back = 0;
      Reader r(fstr(f, y), f);
      r >> back;
      ASSERT_EQ(r.finish(), 0) << f << " " << fstr(f, y) << ": " << last_iomsg();
      ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(y)) << f << " " << fstr(f, y);
    }
    ++checked;
  }
  EXPECT_GT(checked, 10000);
}

// A float and the same value in double edit alike: the binary value is what is edited.
TEST(FormatEdit, FloatAndSameDoubleEditAlike) {
  const std::vector<std::string> fmts = {"(F12.5)", "(E14.6)", "(1PE14.6)", "(ES20.12)", "(EN14.5)",
                                         "(F30.25)", "(E30.22)", "(D20.10)"};
  for (double x : edge_values(true)) {
    const float f = static_cast<float>(x);
    for (const auto& fm : fmts) EXPECT_EQ(fstr(fm, f), fstr(fm, static_cast<double>(f))) << fm << " " << x;
  }
}

}  // namespace
