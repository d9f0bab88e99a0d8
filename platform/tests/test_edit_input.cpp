// Formatted input compared with gfortran: every input text of a table read with every format
// of a table, the value's bits (or the failure) compared; and the input field rules that
// need no comparison.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"
#include "platform/tests/test_format_support.hpp"

namespace {

using namespace kelvo::fio;
using namespace kelvo::fio::format_testing;

constexpr std::size_t record_length = 60;  // the internal file of the Fortran side

std::string padded(const std::string& s) {
  std::string r = s;
  r.resize(record_length, ' ');
  return r;
}

std::string fortran_text(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

const std::vector<std::string> real_texts = {
    "12345", "1.5", "  1.5+3", "1e40", "1 2 3", "-Inf", "nan", "1.5q2", "1.5d2", "   ", "+", ".", "-",
    "1.5x", "1,5", "0.1", "-0", "-0.0", "1.5E", "E5", "1.5e+", " - 1.5", "1.5 e 3", ".5", "5.",
    "0000000001", "-.25e-1", "Infinity", "+inf", "1.5-3", "1.5D-3", "123456789012", "9.87654321e7",
    "1e-39", "-1E5", "7", "12.", "1.e2", "2.5E+0",
    // Long runs of blanks and zeros, and the 19 significant digits that fit one integer.
    "            -1.25", "00000000000000000000012.5", "0.00000000000000000000001", "000.000000000000000000125e25",
    "1234567890123456789", "12345678901234567890", "1.234567890123456789", "99999999999999999999e-20",
    "16777217", "0.000000000000000000000000000000000000000000001401298464324817"};

// Long texts that decide correct rounding to single and double precision.
const std::vector<std::string> rounding_texts = {
    "1.00000005960464477539062",       // below the midpoint between 1 and the next float
    "1.000000059604644775390625",      // exactly the midpoint: ties to even
    "1.000000059604644775390625001",   // above it
    "1.00000005960464478",             // nearest double is the midpoint; the text is above it
    "1.00000005960464477",             // the same double; the text is below the midpoint
    "1.0000001788139343261718750",     // midpoint between 1+ulp and 1+2ulp: to even, up
    "3.4028235e38",  "3.40282357e38", "3.4028236e38", "3.5e38",  "1e-45", "7e-46", "7.1e-46",
    "1.4012984643e-45", "1.17549435e-38", "1.1754942e-38", "0.1000000000000000055511151231257827",
    "2.2250738585072011e-308", "4.9406564584124654e-324", "2.4703282292062328e-324",
    "1.7976931348623157e308", "1.7976931348623159e308", "9007199254740993",
    "9007199254740993.00000000001", "0.30000000000000004", "123456789012345678901234567890",
    // Short texts at or a few units of a double's last place from a midpoint between two
    // floats, and from the float range's ends.
    "16777217.00000001", "16777216.99999999", "16777219", "8388609.5", "8388610.5", "0.500000029802322388",
    "0.500000029802322387", "1.00000011920928955", "1.0000000596046448", "3.40282356e38", "1.1754943508222875e-38",
    "1.17549428e-38"};

const std::vector<std::string> real_formats = {"(F10.2)", "(BZ,F10.2)", "(2P,F10.2)", "(-2P,F10.2)",
                                               "(F5.1)",  "(E15.3)",    "(D20.5)",    "(G15.4)",
                                               "(ES12.3)", "(1P,E20.0)", "(F40.0)"};

struct Read {
  std::string format, text;
  bool single;
};

std::string ours_real(const Read& r) {
  const std::string text = padded(r.text);  // the reader keeps a view of it
  if (r.single) {
    float x = -99.0f;
    Reader rd(text, r.format);
    rd >> x;
    if (rd.finish() != 0) return "ERR";
    char b[16];
    std::snprintf(b, sizeof b, "%08X", std::bit_cast<std::uint32_t>(x));
    return b;
  }
  double x = -99.0;
  Reader rd(text, r.format);
  rd >> x;
  if (rd.finish() != 0) return "ERR";
  char b[24];
  std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
  return b;
}

// Text tables go into character arrays and each format reads one table in a loop.
std::string fortran_table(const std::string& name, const std::vector<std::string>& texts) {
  std::string s;
  for (std::size_t i = 0; i < texts.size(); ++i)
    s += "  " + name + "(" + std::to_string(i + 1) + ") = " + fortran_text(texts[i]) + "\n";
  return s;
}

TEST(EditInputVsGfortran, RealFieldsReadAsGfortranReadsThem) {
  KELVO_NEED_GFORTRAN();
  struct Pass {
    std::string format;
    const std::vector<std::string>* texts;
    const char* table;
  };
  std::vector<Pass> passes;
  for (const auto& f : real_formats) passes.push_back({f, &real_texts, "ta"});
  passes.push_back({"(F40.0)", &rounding_texts, "tb"});
  passes.push_back({"(BN,E40.3)", &rounding_texts, "tb"});
  const std::string len = std::to_string(record_length);
  std::string prog = "program t\n  implicit none\n  character(len=" + len + ") :: ta(" +
                     std::to_string(real_texts.size()) + "), tb(" + std::to_string(rounding_texts.size()) +
                     ")\n  real(4) :: r\n  real(8) :: d\n  integer :: i, ios\n";
  prog += fortran_table("ta", real_texts) + fortran_table("tb", rounding_texts);
  std::vector<Read> reads;
  for (bool single : {true, false}) {
    for (const Pass& p : passes) {
      const std::string n = std::to_string(p.texts->size());
      prog += "  do i = 1, " + n + "\n";
      if (single) {
        prog += "    r = -99.0\n    read(" + std::string(p.table) + "(i), " + fortran_text(p.format) + ", iostat=ios) r\n";
        prog += "    if (ios /= 0) then\n      write(*,'(A)') 'ERR'\n    else\n      write(*,'(Z8.8)') r\n    end if\n";
      } else {
        prog += "    d = -99.0d0\n    read(" + std::string(p.table) + "(i), " + fortran_text(p.format) + ", iostat=ios) d\n";
        prog += "    if (ios /= 0) then\n      write(*,'(A)') 'ERR'\n    else\n      write(*,'(Z16.16)') d\n    end if\n";
      }
      prog += "  end do\n";
      for (const auto& t : *p.texts) reads.push_back({p.format, t, single});
    }
  }
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran("real_input", prog, out), "");
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), reads.size());
  std::vector<Diff> diffs;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string ours = ours_real(reads[i]);
    if (ours != lines[i])
      diffs.push_back({reads[i].format + " reading '" + reads[i].text + "'" + (reads[i].single ? " (real)" : " (double)"),
                       ours, lines[i]});
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

// Runs the Fortran program and compares what it printed, line by line, with ours.
void compare_lines(const std::string& name, const std::string& prog, const std::vector<std::string>& ours,
                   const std::vector<std::string>& what) {
  std::string out;
  ASSERT_EQ(run_fortran(name, prog, out), "");
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), ours.size());
  std::vector<Diff> diffs;
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != lines[i]) diffs.push_back({what[i], ours[i], lines[i]});
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

TEST(EditInputVsGfortran, IntegerLogicalAndCharacterFields) {
  KELVO_NEED_GFORTRAN();
  const std::vector<std::string> int_formats = {"(I5)", "(I12)", "(BZ,I10)", "(I3)", "(G8.0)"};
  const std::vector<std::string> int_texts = {" 1 2", "-12", "+7", "1.2", "99999999999", "2147483648", "-2147483648",
                                              "   ", "-", "12x", "0042", "1e3", "+ 5"};
  const std::vector<std::string> log_formats = {"(L5)", "(L1)", "(L10)", "(G6.0)"};
  // An all-blank logical field is left out of the comparison: gfortran's answer for it was seen
  // to change from run to run (an error, or false); it is checked on its own below.
  const std::vector<std::string> log_texts = {".T", "t", "  .F", "fal", ".x", "True", ".", "F", "X", " .tF"};
  struct CharRead {
    std::string format;
    std::size_t len;
  };
  const std::vector<CharRead> chr_formats = {{"(A5)", 3}, {"(A5)", 8}, {"(A)", 3}, {"(A2)", 4}, {"(T3,A4)", 4},
                                             {"(2X,A)", 5}, {"(TR1,A3,TL2,A)", 3}};
  const std::vector<std::string> chr_texts = {"abcdefghij", "ab", "", "  x  y  "};

  std::string prog = "program t\n  implicit none\n  character(len=" + std::to_string(record_length) +
                     ") :: c\n  integer :: i, ios\n  logical :: l\n  character(len=3) :: s3\n"
                     "  character(len=8) :: s8\n  character(len=4) :: s4\n  character(len=5) :: s5\n";
  std::vector<std::string> ours, what;
  for (const auto& f : int_formats)
    for (const auto& t : int_texts) {
      prog += "  c = " + fortran_text(t) + "\n  i = -99\n  read(c, " + fortran_text(f) + ", iostat=ios) i\n";
      prog += "  if (ios /= 0) then\n    write(*,'(A)') 'ERR'\n  else\n    write(*,'(I0)') i\n  end if\n";
      int v = -99;
      const std::string text = padded(t);
      Reader r(text, f);
      r >> v;
      ours.push_back(r.finish() != 0 ? "ERR" : std::to_string(v));
      what.push_back(f + " reading '" + t + "'");
    }
  for (const auto& f : log_formats)
    for (const auto& t : log_texts) {
      prog += "  c = " + fortran_text(t) + "\n  l = .false.\n  read(c, " + fortran_text(f) + ", iostat=ios) l\n";
      prog += "  if (ios /= 0) then\n    write(*,'(A)') 'ERR'\n  else\n    write(*,'(L1)') l\n  end if\n";
      bool v = false;
      const std::string text = padded(t);
      Reader r(text, f);
      r >> v;
      ours.push_back(r.finish() != 0 ? "ERR" : (v ? "T" : "F"));
      what.push_back(f + " reading '" + t + "'");
    }
  for (const auto& cf : chr_formats)
    for (const auto& t : chr_texts) {
      std::string var = "s";
      var += std::to_string(cf.len);
      const bool two = cf.format == "(TR1,A3,TL2,A)";
      prog += "  c = " + fortran_text(t) + "\n  " + var + " = '?'\n";
      prog += "  read(c, " + fortran_text(cf.format) + ", iostat=ios) " + var + (two ? ", s5" : "") + "\n";
      prog += "  write(*,'(A,A,A" + std::string(two ? ",A" : "") + ")') '[', " + var + (two ? ", s5" : "") + ", ']'\n";
      std::string v(cf.len, ' ');
      std::string w(5, ' ');
      const std::string text = padded(t);
      Reader r(text, cf.format);
      r >> chars(v, cf.len);
      if (two) r >> chars(w, 5);
      (void)r.finish();
      ours.push_back("[" + v + (two ? w : "") + "]");
      what.push_back(cf.format + " reading '" + t + "' into length " + std::to_string(cf.len));
    }
  for (const auto& f : log_formats) {
    bool v = true;
    const std::string blank = padded("  ");
    Reader r(blank, f);
    r >> v;
    EXPECT_EQ(r.finish(), ERR_INPUT_CONVERSION) << f << ": a blank logical field holds no value";
    EXPECT_TRUE(v) << f << ": the item keeps its value";
  }
  prog += "end program\n";
  compare_lines("other_input", prog, ours, what);
}

// A fields of the records of a file: there the trailing blanks of a record belong to it ("ZZ   "
// read by A5 into three characters gives three blanks); only a record really shorter than
// the field cuts it.
TEST(EditInputVsGfortran, CharacterFieldsOfFileRecords) {
  KELVO_NEED_GFORTRAN();
  const std::vector<std::string> records = {"ZZ   ", "ZZ ", "ZZ", "ZZZZ", "ABCDEFG", "A   ", "XYZ   ", "", "  x  "};
  struct CharRead {
    std::string format;
    std::size_t len;
  };
  const std::vector<CharRead> reads = {{"(A5)", 3}, {"(A5)", 8}, {"(A)", 3}, {"(A3)", 3}, {"(2X,A5)", 3},
                                       {"(T2,A4)", 2}, {"(A7)", 5}};
  const fs::path dir = scratch("file_records");
  {
    std::ofstream f(dir / "records.txt", std::ios::binary);
    for (const auto& r : records) f << r << "\n";
  }
  std::string prog = "program t\n  implicit none\n  integer :: u, k, ios\n  character(len=2) :: s2\n"
                     "  character(len=3) :: s3\n  character(len=5) :: s5\n  character(len=8) :: s8\n"
                     "  open(newunit=u, file='" + (dir / "records.txt").string() + "', status='old')\n";
  std::vector<std::string> ours, what;
  fs::path file = dir / "records.txt";
  OpenSpec spec;
  spec.file = file.string();
  spec.status = "OLD";
  ASSERT_EQ(OPEN(40, spec), 0) << last_iomsg();
  for (const auto& cr : reads) {
    const std::string var = "s" + std::to_string(cr.len);
    prog += "  rewind(u)\n  do k = 1, " + std::to_string(records.size()) + "\n    " + var + " = '?'\n";
    prog += "    read(u, " + fortran_text(cr.format) + ", iostat=ios) " + var + "\n";
    prog += "    write(*,'(3A)') '[', " + var + ", ']'\n  end do\n";
    ASSERT_EQ(REWIND(40), 0);
    for (const auto& rec : records) {
      std::string v(cr.len, '?');
      Reader r(40, cr.format);
      r >> chars(v, cr.len);
      (void)r.finish();
      ours.push_back("[" + v + "]");
      what.push_back(cr.format + " reading the record '" + rec + "' into length " + std::to_string(cr.len));
    }
  }
  ASSERT_EQ(CLOSE(40), 0);
  prog += "end program\n";
  compare_lines("file_records", prog, ours, what);
}

// Fields with hundreds of significant digits, and fields longer than any buffer: each is
// rounded as its exact decimal value is, also when the digit that decides lies far behind.
TEST(EditInput, LongFieldsRoundCorrectly) {
  // The exact midpoints above 1 (1 + 2^-53 in double, 1 + 2^-24 in single precision).
  const std::string mid_d = "1.00000000000000011102230246251565404236316680908203125";
  const std::string mid_f = "1.000000059604644775390625";
  const std::string zeros(400, '0');
  const std::string nines(400, '9');
  const double up_d = std::nextafter(1.0, 2.0);
  const float up_f = std::nextafter(1.0f, 2.0f);
  // The largest double below the midpoint: midpoint - 10^-(k) with many digits.
  std::string below_d = "1.00000000000000011102230246251565404236316680908203124" + nines;
  struct Case {
    std::string text;
    double want_d;  // as double
    float want_f;   // as single precision
  };
  const std::vector<Case> cases = {
      {mid_d, 1.0, 1.0f},                                      // a tie: to even
      {mid_d + zeros + "1", up_d, 1.0f},                       // just above the tie, 400 digits on
      {mid_d + zeros + zeros + "1", up_d, 1.0f},               // 800 digits on
      {mid_d + zeros + "0", 1.0, 1.0f},                        // zeros only: still the tie
      {below_d, 1.0, 1.0f},
      {mid_f + zeros + "1", 1.0000000596046448, up_f},         // the single precision tie, passed
      {mid_f, 1.0000000596046448, 1.0f},
      {"0." + std::string(600, '0') + "15E+601", 1.5, 1.5f},   // a field longer than 512 characters
      {std::string(700, '1') + "E-699", 10.0 / 9.0, 10.0f / 9.0f},
      {"1" + zeros + zeros + ".5E-800", 1.0, 1.0f},
  };
  for (const Case& c : cases) {
    for (const std::string& fmt : {std::string("*"), "(E" + std::to_string(c.text.size()) + ".0)"}) {
      double d = 0;
      float f = 0;
      Reader rd(c.text, fmt);
      rd >> d;
      EXPECT_EQ(rd.finish(), 0) << fmt << " " << c.text.substr(0, 80);
      Reader rf(c.text, fmt);
      rf >> f;
      EXPECT_EQ(rf.finish(), 0) << fmt;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(c.want_d))
          << fmt << " " << c.text.substr(0, 80) << "... (" << c.text.size() << " characters)";
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(c.want_f))
          << fmt << " " << c.text.substr(0, 80) << "... (" << c.text.size() << " characters)";
    }
  }
}

}  // namespace
