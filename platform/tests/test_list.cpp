// List-directed reading and writing, compared with what gfortran reads and writes for the
// same text and values, plus the messages of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/test_list_harness.hpp"

namespace kelvo::fio {
namespace {

using namespace kelvo::fio::testing;

// ---------------------------------------------------------------------------------------------
// Reading. Each case is a file and one or more READ statements; the item letters of a statement
// are i integer, k integer(8), r real, d double precision, l logical, z complex, c character(6),
// I an integer array of 3, R a real array of 3; '|' separates statements. Every variable starts
// with a known value, so that the comparison shows which items a read left unchanged.
struct ReadCase {
  const char* what;
  // Each letter is one variable, each part between '|' one READ. A part may be empty: "|i" first
  // issues a READ without items, then reads one integer. A part may not exceed 64 letters, because
  // runtime_reads keeps its logicals in a buffer of that size.
  const char* items;
  // Written without the final line end, which the test adds to every input that is not empty.
  const char* input;
};

// No expected values are stored here, since gfortran supplies them at run time. A null value shows
// up as the starting value: "2*,4" read into iii is two nulls and then 4, so the variables end as
// -7, -7, 4.
const ReadCase kReadCases[] = {
    {"blanks and commas separate", "iii", "1 2,3"},
    {"values go on over lines", "iiii", "1\n\n 2\n3 4"},
    {"blank lines before the first value", "i", "\n   \n7"},
    {"tabs are blanks", "ii", "1\t2"},
    {"two commas give a null", "iiii", "1,,3,\n,5"},
    {"a comma after a line end ends the value before", "ii", "1\n,2"},
    {"a leading comma is a null", "ii", ",5"},
    {"repeat counts", "iiiirr", "3*7 8 2*1.5"},
    {"null repeat", "iiii", "2* 5 6"},
    {"null repeat before a comma", "iii", "2*,4"},
    {"null repeat at a line end", "iii", "1 2*\n9"},
    {"slash ends the read", "iii|i", "1 / 2\n3"},
    {"slash after a comma", "iii", "1,/"},
    {"slash inside an array", "Ii", "1 /"},
    {"the rest of the record is dropped", "ii|i", "1 2 3\n4"},
    {"each read starts a new record", "i|i|i", "1 2\n3\n4 5"},
    {"a read without items skips a record", "|i", "1\n2"},
    {"arrays", "IR", "1 2 3 4.5 5.5 6.5"},
    {"real forms", "rrrrrrr", "1 1. .5 -1.5e3 2.5D-2 1+3 1.5q1"},
    {"real specials", "rrr", "inf -Infinity NaN"},
    {"real extremes", "rrrrr", "3.4028235e38 1e-38 1.4e-45 -0.0 3.40282357e38"},
    {"real overflow and underflow", "rr", "1e39 1e-50"},
    {"rounding to single precision", "rrr", "0.1 16777217 1.00000006"},
    {"reals next to a midpoint of single precision", "rrrrrrr",
     "16777217.00000001 16777216.99999999 8388609.5 8388610.5 0.500000029802322388 -1.0000000596046448 16777219"},
    {"double precision", "ddddd", "0.1 1.7976931348623157d308 4.9e-324 0.30000000000000004 -0d0"},
    {"integers", "iiiik", "+5 -0 08 2147483647 -9223372036854775808"},
    {"an integer read into a real", "r", "5"},
    {"logicals", "llllllll", "t .f. TRUE .False. tx Fy .T F("},
    {"logical followed by a slash", "ll", ".true./"},
    {"complex", "zz", "(1,2) ( 1.5 ,\n -2 )"},
    {"complex repeat", "zz", "2*(3,4)"},
    {"quoted strings", "cc", "'it''s' \"a\"\"b\""},
    {"undelimited strings", "ccc", "abc def,ghi"},
    {"strings cut and padded", "cc", "'abcdefghij' x"},
    {"a string over two lines", "ci", "'ab\ncd' 7"},
    {"doubled quotes at a line end", "ci", "'ab''\n''cd' 8"},
    {"string repeat", "cc", "2*'x y'"},
    {"digits as a string", "c", "123"},
    {"a slash ends an undelimited string", "cc", "ab/cd"},
    {"a quote inside an undelimited string", "c", "ab'cd"},
    {"mixed items", "ircld", "1 2.5 abc T 1d-3"},
    {"lines ending in CR LF", "iic|c", "1 2\r\nabc\r\n'q'\r"},
    {"a slash right after a value", "ii", "5/ 6"},
    {"a quoted string before a comma", "ci", "'a',5"},
    {"complex parts with exponents", "z", "(1e3,-2d-1)"},
    {"a string over three lines", "c", "'a\nb\nc'"},
    {"integer(8) values", "kk", "123456789012 -5"},
    {"reals after commas and blanks", "rrrrr", "1.5, 2.5 ,3.5,4.5  ,  5.5"},
    {"null values between reals", "rrrr", "1.5,,2.5, ,3.5"},
    {"a repeat count after a real", "rrrr", "1.5 2*2.5 3.5"},
    {"a slash right after a real", "rrr", "1.5/ 2.5"},
    {"reals over lines, tabs and line ends", "rrrr", "1.5\t2.5\n\n 3.5\r\n,4.5"},
    {"a comma at a line end before a real", "rrr", "1.5,\n2.5 3.5"},
    {"a real run into a letter", "rr|r", "1.5 2.5x\n3.5"},
    {"a real run into a quote", "rr|r", "1.5 2.5'a'\n3.5"},
    {"reals with many digits and zeros", "rrr", "0.000000000000000000000000012345 123456789012345678901 -000000000000000000002.5"},
    {"double precision after commas", "dddd", "0.1,0.2 , 1d300,-2.5e-310"},
    {"reals in an array after a null", "R", ",1e3 2e-3"},
    // Errors; the next statement reads the record after the bad one.
    {"bad integer", "ii|i", "1 x\n5"},
    {"a real read into an integer", "i|i", "2.5\n3"},
    {"integer overflow", "i|i", "2147483648\n3"},
    {"integer(8) overflow", "k", "9223372036854775808"},
    {"bad real", "rr", "1.5 1.5e"},
    {"a word read into a real", "r", "abc"},
    {"bad logical", "l", "x"},
    {"bad complex", "z", "(,2)"},
    {"complex without a parenthesis", "z", "1"},
    {"zero repeat count", "i", "0*1"},
    {"text after a closing quote", "c", "'a'b"},
    {"end of file", "ii", "1"},
    {"end of file in an empty file", "i", ""},
    {"the end of the file ends a string", "c", "'abc"},
    {"a repeat read into another type", "ir", "2*5"},
    {"values before an error stay", "iii", "1 2 x"},
};

// One line per statement status and per item value, the same in both languages.
std::string status_line(int ios) { return "ios " + (ios > 0 ? std::string("err") : std::to_string(ios)); }

// Builds one internal subroutine per case, called in table order. For each item letter it collects
// four pieces of text: the declaration, the starting value, the name for the item list, and the
// statement that prints the variable afterwards. The printed lines must match runtime_reads
// exactly, so a new item letter needs a branch here and in both switches there.
std::string fortran_read_program(const std::vector<ReadCase>& cases) {
  std::string src = "program p\n  implicit none\n  integer :: out\n";
  // The file names in the program are relative, so it has to run in the folder where the test
  // writes the inputs and looks for expected.txt.
  src += "  open(newunit=out, file='expected.txt')\n";
  for (std::size_t n = 0; n < cases.size(); ++n) src += "  call case" + std::to_string(n) + "(out)\n";
  src += "contains\n";
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const std::string items = cases[n].items;
    std::string decl, init, reads;
    std::string list;
    // Not reset at '|': every statement of a case gets fresh variables and the names stay unique
    // within the subroutine. "iii|i" uses v1 to v3 and then v4.
    int v = 0;
    // Ends one READ statement: emits the read for the names gathered so far, then its status line.
    // An empty list gives a read without items, which skips a record.
    auto flush_read = [&] {
      reads += "  read(u,*,iostat=ios) " + list + "\n";
      // Positive status codes differ between the two runtimes, so they are reduced to 'err', as
      // status_line does. Zero and the negative end-of-file status are compared as numbers.
      reads += "  if (ios > 0) then\n    write(out,'(A)') 'ios err'\n  else\n"
               "    write(out,'(A,I0)') 'ios ', ios\n  end if\n";
      list.clear();
    };
    // Held back until the read has been emitted, so that the values are printed after the
    // statement that sets them and not before.
    std::string dump;
    for (char c : items) {
      if (c == '|') {
        flush_read();
        reads += dump;
        dump.clear();
        continue;
      }
      const std::string name = "v" + std::to_string(++v);
      if (!list.empty()) list += ", ";
      list += name;
      switch (c) {
        // The starting values must equal those in runtime_reads; otherwise an item that a read
        // leaves alone would count as a difference.
        case 'i': decl += "  integer :: " + name + "\n"; init += "  " + name + " = -7\n";
          dump += "  write(out,'(I0)') " + name + "\n"; break;
        case 'k': decl += "  integer(8) :: " + name + "\n"; init += "  " + name + " = -7\n";
          dump += "  write(out,'(I0)') " + name + "\n"; break;
        // Reals are printed as the hexadecimal digits of their bits, so a last-bit rounding
        // difference or a lost sign of zero shows. An untouched real prints as C0E00000, the bits
        // of -7.0.
        case 'r': decl += "  real :: " + name + "\n"; init += "  " + name + " = -7\n";
          dump += "  write(out,'(Z8.8)') " + name + "\n"; break;
        case 'd': decl += "  double precision :: " + name + "\n"; init += "  " + name + " = -7\n";
          dump += "  write(out,'(Z16.16)') " + name + "\n"; break;
        case 'l': decl += "  logical :: " + name + "\n"; init += "  " + name + " = .false.\n";
          dump += "  write(out,'(L1)') " + name + "\n"; break;
        case 'z': decl += "  complex :: " + name + "\n"; init += "  " + name + " = (-7.0,-7.0)\n";
          dump += "  write(out,'(Z8.8,1X,Z8.8)') " + name + "\n"; break;
        // The brackets make the blanks that pad a short string visible in the comparison.
        case 'c': decl += "  character(len=6) :: " + name + "\n"; init += "  " + name + " = 'zzzzzz'\n";
          dump += "  write(out,'(3A)') '[', " + name + ", ']'\n"; break;
        // A format with a single I0 or Z8.8 is reused for each array element, with a new record
        // each time. An array therefore prints three lines, as the loops over j do in
        // runtime_reads.
        case 'I': decl += "  integer :: " + name + "(3)\n"; init += "  " + name + " = -7\n";
          dump += "  write(out,'(I0)') " + name + "\n"; break;
        case 'R': decl += "  real :: " + name + "(3)\n"; init += "  " + name + " = -7\n";
          dump += "  write(out,'(Z8.8)') " + name + "\n"; break;
        default: ADD_FAILURE() << "bad item letter " << c;
      }
    }
    // The last statement has no '|' after it, so it is emitted here.
    flush_read();
    reads += dump;
    // Fortran wants the declarations before the first executable statement, which is why decl and
    // init are collected apart. The case line comes first, so that the output can be matched to
    // its case.
    src += "subroutine case" + std::to_string(n) + "(out)\n  integer :: out, u, ios\n" + decl;
    src += "  write(out,'(A)') 'case " + std::to_string(n) + "'\n" + init;
    src += "  open(newunit=u, file='case" + std::to_string(n) + ".txt', status='old')\n" + reads;
    src += "  close(u)\nend subroutine\n";
  }
  src += "end program\n";
  return src;
}

// The same statements through the runtime.
std::string runtime_reads(const std::vector<ReadCase>& cases, const fs::path& dir) {
  std::string got;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    got += "case " + std::to_string(n) + "\n";
    OpenSpec spec;
    spec.file = (dir / ("case" + std::to_string(n) + ".txt")).string();
    spec.status = "OLD";
    spec.action = "READ";
    // A failed open leaves its message in the text of this case, which then differs from
    // gfortran's, and the other cases still run.
    if (OPEN(21, spec) != 0) {
      got += "open failed: " + last_iomsg() + "\n";
      continue;
    }
    const std::string items = cases[n].items;
    std::size_t b = 0;
    // The bound is <= so that an empty last part still runs as a statement. For "|i" the parts
    // start at 0 and 1; b then becomes 3, past the size of 2, and the loop ends.
    while (b <= items.size()) {
      std::size_t e = items.find('|', b);
      if (e == std::string::npos) e = items.size();
      const std::string st = items.substr(b, e - b);
      // The first st.size() elements serve the scalar items, and after them each item has three
      // more for an array. Item k uses iv[k] or the three from st.size() + 3k on, so they never
      // overlap. For "Ii" there are 8 elements: the array takes 2 to 4 and the scalar takes 1.
      std::vector<int> iv(st.size() * 4, -7);
      std::vector<long long> kv(st.size(), -7);
      std::vector<float> rv(st.size() * 4, -7.0f);
      std::vector<double> dv(st.size(), -7.0);
      // A plain array, because an element of std::vector<bool> is a proxy and cannot be bound to a
      // bool reference.
      bool lbuf[64] = {};
      std::vector<std::complex<float>> zv(st.size(), {-7.0f, -7.0f});
      std::vector<std::string> cv(st.size(), "zzzzzz");
      int ios = 0;
      {
        // One Reader stands for one READ statement. The next part gets a new one and so starts at
        // a new record, whatever was left of the last.
        Reader r(21, "*");
        // The status is not looked at between items: the rest are still handed over after a bad
        // one, and the dump below shows what they hold then.
        for (std::size_t k = 0; k < st.size(); ++k) {
          switch (st[k]) {
            case 'i': r >> iv[k]; break;
            case 'k': r >> kv[k]; break;
            case 'r': r >> rv[k]; break;
            case 'd': r >> dv[k]; break;
            case 'l': r >> lbuf[k]; break;
            case 'z': r >> zv[k]; break;
            // The 6 matches character(len=6) on the Fortran side, so longer values are cut and
            // shorter ones padded to the same length.
            case 'c': r >> chars(cv[k], 6); break;
            case 'I': r >> std::span<int>(&iv[st.size() + 3 * k], 3); break;
            case 'R': r >> std::span<float>(&rv[st.size() + 3 * k], 3); break;
          }
        }
        ios = r.finish();
      }
      got += status_line(ios) + "\n";
      for (std::size_t k = 0; k < st.size(); ++k) {
        switch (st[k]) {
          case 'i': got += std::to_string(iv[k]) + "\n"; break;
          case 'k': got += std::to_string(kv[k]) + "\n"; break;
          case 'r': got += hex8(rv[k]) + "\n"; break;
          case 'd': got += hex16(dv[k]) + "\n"; break;
          case 'l': got += std::string(lbuf[k] ? "T" : "F") + "\n"; break;
          case 'z': got += hex8(zv[k].real()) + " " + hex8(zv[k].imag()) + "\n"; break;
          case 'c': got += "[" + cv[k] + "]\n"; break;
          case 'I':
            for (int j = 0; j < 3; ++j) got += std::to_string(iv[st.size() + 3 * k + j]) + "\n";
            break;
          case 'R':
            for (int j = 0; j < 3; ++j) got += hex8(rv[st.size() + 3 * k + j]) + "\n";
            break;
        }
      }
      b = e + 1;
    }
    // The next case opens the same unit number for another file, so the unit has to be closed
    // here.
    EXPECT_EQ(CLOSE(21), 0);
  }
  return got;
}

TEST(ListRead, ReadsAsGfortranDoes) {
  KELVO_REQUIRE_GFORTRAN();
  const fs::path dir = scratch_dir("list_read");
  const std::vector<ReadCase> cases(std::begin(kReadCases), std::end(kReadCases));
  // An empty input stays a file of zero bytes, which is not the same as a file with one blank
  // line: the case of the empty file expects the end of the file at once.
  for (std::size_t n = 0; n < cases.size(); ++n)
    write_text(dir / ("case" + std::to_string(n) + ".txt"),
               std::string(cases[n].input) + (std::string(cases[n].input).empty() ? "" : "\n"));
  // The inputs must be on disk by now, because the generated program opens them with status='old'.
  // An empty string back means that it compiled and ran.
  const std::string err = run_fortran(dir, fortran_read_program(cases));
  ASSERT_TRUE(err.empty()) << err;
  const auto want = by_case(read_text(dir / "expected.txt"), cases.size());
  const auto got = by_case(runtime_reads(cases, dir), cases.size());
  for (std::size_t n = 0; n < cases.size(); ++n)
    EXPECT_EQ(got[n], want[n]) << cases[n].what << "\ninput: " << cases[n].input;
}

// ---------------------------------------------------------------------------------------------
// Writing: one WRITE statement per case, compared byte for byte.
struct OutValue {
  // Tells which one of the fields below holds the value; the others keep their defaults and are
  // not read. Kinds i and k share the field i and differ in the integer size they are written
  // with.
  char kind = 'i';  // i k r d l c z
  long long i = 0;
  float f = 0;
  double d = 0;
  std::complex<float> z;
  bool l = false;
  std::string s;
};
OutValue make(char kind) {
  OutValue o;
  o.kind = kind;
  return o;
}
// Takes a long long, but the value must fit in 32 bits, since the test narrows it to int before
// writing. The lowest one is given as -2147483648LL because 2147483648 alone is no int literal.
OutValue I(long long v) { OutValue o = make('i'); o.i = v; return o; }
OutValue K(long long v) { OutValue o = make('k'); o.i = v; return o; }
OutValue R(float v) { OutValue o = make('r'); o.f = v; return o; }
OutValue D(double v) { OutValue o = make('d'); o.d = v; return o; }
OutValue L(bool v) { OutValue o = make('l'); o.l = v; return o; }
OutValue S(std::string v) { OutValue o = make('c'); o.s = std::move(v); return o; }
OutValue Z(float re, float im) { OutValue o = make('z'); o.z = {re, im}; return o; }

struct WriteCase {
  const char* what;
  // May be empty, which stands for a WRITE without items and gives a record of its own.
  std::vector<OutValue> values;
};

// Each case must come out as exactly one record, because the test pairs lines with cases by
// position. A string with a line end in it would shift all cases after it.
std::vector<WriteCase> write_cases() {
  const float fmax = std::numeric_limits<float>::max();
  const float fden = std::numeric_limits<float>::denorm_min();
  const double dmax = std::numeric_limits<double>::max();
  const double dden = std::numeric_limits<double>::denorm_min();
  const float finf = std::numeric_limits<float>::infinity();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  // The neighbours of each power of ten up to the last one written in fixed form, where the
  // digits before the point change.
  std::vector<OutValue> float_steps, double_steps;
  // Gives 30 values, three for each power. For k = 9 they are 999999936, 1000000000 and
  // 1000000064, as floats lie 64 apart there. They are negated, so the sign's column is covered as
  // well.
  for (int k = 0; k <= 9; ++k) {
    const float p = std::pow(10.0f, static_cast<float>(k));
    for (float x : {std::nextafter(p, 0.0f), p, std::nextafter(p, finf)}) float_steps.push_back(R(-x));
  }
  // Goes on to 1e17, since doubles stay in fixed form longer than floats do; 54 values in all.
  for (int k = 0; k <= 17; ++k) {
    const double p = std::pow(10.0, k);
    for (double x : {std::nextafter(p, 0.0), p, std::nextafter(p, dmax)}) double_steps.push_back(D(x));
  }
  return {
      {"integers", {I(1), I(-3), I(0), I(2147483647), I(-2147483648LL)}},
      {"reals next to the powers of ten", float_steps},
      {"doubles next to the powers of ten", double_steps},
      {"integer(8)", {K(123456789012LL), K(-1), K(std::numeric_limits<long long>::min())}},
      {"reals", {R(1.0f), R(1e-10f), R(-0.0f), R(fmax), R(1e-38f), R(fden), R(123456.7f), R(0.1f), R(0.0f)}},
      {"fixed and exponent form boundaries",
       {R(1e8f), R(1e9f), R(999999936.0f), R(std::nextafter(0.1f, 0.0f)), R(0.0999999995f), R(0.01f),
        R(-99999992.0f), R(0.5f)}},
      {"rounding that carries", {R(9.9999999f), R(0.099999994f), R(999999.94f), R(7.0e-45f)}},
      {"real specials", {R(finf), R(-finf), R(fnan)}},
      {"doubles", {D(1.0), D(1e-100), D(0.1), D(-0.0), D(1e300), D(dmax), D(dden), D(1e16), D(0.1 - 1e-18),
                   D(123456789.123)}},
      {"logicals", {L(true), L(false), I(1), L(true)}},
      {"strings next to other items",
       {S("abc"), S("def"), I(1), S("x"), R(2.0f), S("y"), L(true), L(false), S("z")}},
      {"a string first", {S("abc")}},
      {"an empty string", {S(""), I(1), S(""), S("")}},
      {"strings with blanks and quotes", {S(" a'b\" "), S("  ")}},
      {"complex", {Z(1.0f, 2.0f), Z(1e10f, -2e-10f), Z(0.1f, 123456.7f), I(3)}},
      {"complex between strings", {S("a"), Z(-1.0f, -0.0f), S("b")}},
      {"nothing", {}},
      {"a long record is not wrapped",
       {R(1.5f), R(2.5f), R(3.5f), R(4.5f), R(5.5f), R(6.5f), R(7.5f), R(8.5f), R(9.5f), R(10.5f), I(1), I(2),
        I(3), I(4), I(5), I(6), I(7), I(8), D(1.0), D(2.0), D(3.0), S("end")}},
  };
}

// The constants have to give the program the very value that the runtime writes. Reals therefore
// go through f_real and f_double instead of being spelled in decimal, which could round on the
// way.
std::string fortran_literal(const OutValue& v) {
  switch (v.kind) {
    case 'i': return f_int(v.i);
    case 'k': return f_int(v.i, true);
    case 'r': return f_real(v.f);
    case 'd': return f_double(v.d);
    case 'l': return v.l ? ".true." : ".false.";
    case 'c': return f_string(v.s);
    case 'z': return "cmplx(" + f_real(v.z.real()) + ", " + f_real(v.z.imag()) + ")";
  }
  // Not valid Fortran, so an unknown kind makes the compilation fail instead of writing something
  // else.
  return "?";
}

TEST(ListWrite, WritesAsGfortranDoes) {
  KELVO_REQUIRE_GFORTRAN();
  const fs::path dir = scratch_dir("list_write");
  const auto cases = write_cases();
  std::string src = "program p\n  implicit none\n  integer :: u\n  open(newunit=u, file='expected.txt')\n";
  for (const auto& c : cases) {
    src += "  write(u,*)";
    // Each value stands on its own continuation line, which keeps the source lines short for cases
    // with dozens of values. Without values the statement stays a bare write(u,*).
    for (std::size_t k = 0; k < c.values.size(); ++k)
      src += std::string(k == 0 ? " &\n    " : ", &\n    ") + fortran_literal(c.values[k]);
    src += "\n";
  }
  src += "  close(u)\nend program\n";
  const std::string err = run_fortran(dir, src);
  ASSERT_TRUE(err.empty()) << err;

  OpenSpec spec;
  spec.file = (dir / "got.txt").string();
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(22, spec), 0) << last_iomsg();
  for (const auto& c : cases) {
    // A new Writer for each case, as each case is one WRITE statement and so one record.
    Writer w(22, "*");
    for (const auto& v : c.values) {
      switch (v.kind) {
        // The C++ type selects the field width, so the cast matters: as a long long the value
        // would be written like an integer(8), in a wider field.
        case 'i': w << static_cast<int>(v.i); break;
        case 'k': w << v.i; break;
        case 'r': w << v.f; break;
        case 'd': w << v.d; break;
        case 'l': w << v.l; break;
        case 'c': w << v.s; break;
        case 'z': w << v.z; break;
      }
    }
    EXPECT_EQ(w.finish(), 0) << c.what << ": " << last_iomsg();
  }
  // Closed before the file is read back as text, so that the comparison sees all that was written.
  ASSERT_EQ(CLOSE(22), 0);
  const std::string want = read_text(dir / "expected.txt");
  const std::string got = read_text(dir / "got.txt");
  // Line by line, to name the case that differs.
  std::size_t wp = 0, gp = 0;
  // Steps through both texts together, one line per case. A missing line stops the test, because
  // the positions after it would no longer belong to the same case.
  for (const auto& c : cases) {
    const std::size_t we = want.find('\n', wp), ge = got.find('\n', gp);
    ASSERT_NE(we, std::string::npos);
    ASSERT_NE(ge, std::string::npos) << c.what << ": line missing";
    EXPECT_EQ(got.substr(gp, ge - gp), want.substr(wp, we - wp)) << c.what;
    wp = we + 1;
    gp = ge + 1;
  }
  // Also catches what the loop does not reach, such as extra text after the last case.
  EXPECT_EQ(got, want);
}

// Many values of every magnitude: bit patterns spread over the whole range, six per record.
std::vector<std::uint32_t> float_patterns(std::size_t n) {
  std::vector<std::uint32_t> v;
  // A fixed seed, so every run tests the same values and a failure can be repeated.
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  while (v.size() < n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper half is taken because the low bits of such a generator, which works modulo 2^64,
    // repeat after short periods.
    auto b = static_cast<std::uint32_t>(s >> 32);
    // Every other value near the switch between fixed and exponent form (2^-7 to 2^32).
    if (v.size() % 2 == 1) b = (b & 0x807FFFFFu) | ((120u + (b >> 8) % 41u) << 23);
    // A NaN is written as the bare word, so its bits could not come back in the read-back test.
    // Skipping does not advance v.size(), so the alternation of the two sorts of values is kept.
    if (testing_halting::nan_bits(b)) continue;
    v.push_back(b);
  }
  return v;
}
std::vector<std::uint64_t> double_patterns(std::size_t n) {
  std::vector<std::uint64_t> v;
  std::uint64_t s = 0x243F6A8885A308D3ULL;
  while (v.size() < n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // Folds the upper bits into the weaker low ones, since here all 64 bits are used.
    std::uint64_t b = s ^ (s >> 29);
    // Keeps the sign and the fraction and sets the exponent field to 1016 up to 1079. That is 2^-7
    // to just below 2^57, about 1.4e17, and so spans the end of the fixed form for doubles.
    if (v.size() % 2 == 1) b = (b & 0x800FFFFFFFFFFFFFULL) | ((1016ULL + (b >> 20) % 64ULL) << 52);
    if (testing_halting::nan_bits(b)) continue;
    v.push_back(b);
  }
  return v;
}

TEST(ListWrite, ManyValuesAsGfortranAndBack) {
  KELVO_REQUIRE_GFORTRAN();
  const fs::path dir = scratch_dir("list_many");
  // The Fortran loop runs n / 6 times and the loops below take spans of six, so another count
  // would drop values on one side and run past the vectors on the other.
  const std::size_t n = 12000;  // a multiple of 6
  const auto fb = float_patterns(n);
  const auto db = double_patterns(n);
  {
    // The bit patterns as integers, read by the Fortran side.
    std::string text;
    // Written as signed numbers because Fortran integers are signed. The float -1.0 has the bits
    // BF800000 and appears as -1082130432, which transfer turns back into the same bits.
    for (std::size_t k = 0; k < n; ++k)
      text += std::to_string(static_cast<std::int32_t>(fb[k])) + " " + std::to_string(static_cast<std::int64_t>(db[k])) + "\n";
    write_text(dir / "bits.txt", text);
  }
  const std::string src = R"(program p
  implicit none
  integer :: u, v, k, j
  integer :: fb(6)
  integer(8) :: db(6)
  real :: x(6)
  double precision :: d(6)
  open(newunit=u, file='bits.txt', status='old')
  open(newunit=v, file='expected.txt')
  do k = 1, )" + std::to_string(n / 6) + R"(
    read(u,*) (fb(j), db(j), j = 1, 6)
    x = transfer(fb, x)
    d = transfer(db, d)
    write(v,*) x
    write(v,*) d
  end do
  close(v)
end program
)";
  const std::string err = run_fortran(dir, src);
  ASSERT_TRUE(err.empty()) << err;

  std::vector<float> x(n);
  std::vector<double> d(n);
  for (std::size_t k = 0; k < n; ++k) {
    x[k] = float_of(fb[k]);
    d[k] = double_of(db[k]);
  }
  OpenSpec spec;
  spec.file = (dir / "got.txt").string();
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(24, spec), 0) << last_iomsg();
  // The order has to follow the Fortran loop: a record of six reals, then one of six doubles, 4000
  // records in all. The reading loop below relies on it too.
  for (std::size_t k = 0; k < n; k += 6) {
    Writer wx(24, "*");
    wx << std::span<const float>(&x[k], 6);
    ASSERT_EQ(wx.finish(), 0);
    Writer wd(24, "*");
    wd << std::span<const double>(&d[k], 6);
    ASSERT_EQ(wd.finish(), 0);
  }
  // The same unit is read next, so it has to go back to the first record.
  ASSERT_EQ(REWIND(24), 0);
  // Read back: every bit returns.
  std::vector<float> xb(6);
  std::vector<double> dbk(6);
  // Mismatches are counted, so that a systematic error gives one failure and not thousands.
  std::size_t bad = 0;
  for (std::size_t k = 0; k < n; k += 6) {
    Reader rx(24, "*");
    rx >> xb;
    ASSERT_EQ(rx.finish(), 0);
    Reader rd(24, "*");
    rd >> dbk;
    ASSERT_EQ(rd.finish(), 0);
    for (std::size_t j = 0; j < 6; ++j) {
      // Compares bits and not values, as -0.0 == 0.0 would hide a lost sign.
      if (bits(xb[j]) != fb[k + j] || bits(dbk[j]) != db[k + j]) ++bad;
    }
  }
  EXPECT_EQ(bad, 0u);
  ASSERT_EQ(CLOSE(24), 0);
  const std::string want = read_text(dir / "expected.txt");
  const std::string got = read_text(dir / "got.txt");
  // Only the first differing record is shown, since the whole texts are far too long to print.
  if (got != want) {
    std::size_t p = 0;
    while (p < got.size() && p < want.size() && got[p] == want[p]) ++p;
    const std::size_t ls = want.rfind('\n', p) == std::string::npos ? 0 : want.rfind('\n', p) + 1;
    ADD_FAILURE() << "first difference in the record\n"
                  << want.substr(ls, want.find('\n', ls) - ls) << "\nwe wrote\n"
                  << got.substr(ls, got.find('\n', ls) - ls);
  }
}

// ---------------------------------------------------------------------------------------------
// Bad input: the status, and a message that names the file and the line.
TEST(ListRead, ErrorNamesFileAndLine) {
  const fs::path dir = scratch_dir("list_error");
  write_text(dir / "values.txt", "1 2\n3\n4 x 5\n6\n");
  OpenSpec spec;
  spec.file = (dir / "values.txt").string();
  spec.status = "OLD";
  ASSERT_EQ(OPEN(23, spec), 0) << last_iomsg();
  int a = 0, b = 0, c = 0, d = -1;
  {
    Reader r(23, "*");
    r >> a >> b;
    ASSERT_EQ(r.finish(), 0);
  }
  {
    Reader r(23, "*");
    r >> c >> d >> b;
    EXPECT_EQ(r.finish(), ERR_INPUT_CONVERSION);
  }
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 4);  // read before the error
  EXPECT_NE(last_iomsg().find("values.txt"), std::string::npos) << last_iomsg();
  EXPECT_NE(last_iomsg().find("line 3"), std::string::npos) << last_iomsg();
  EXPECT_NE(last_iomsg().find("item 3"), std::string::npos) << last_iomsg();
  {
    Reader r(23, "*");  // goes on with the record after the bad one
    r >> a;
    EXPECT_EQ(r.finish(), 0);
  }
  EXPECT_EQ(a, 6);
  {
    // The record with 6 was the last, so this read finds the end of the file, which is a status of
    // its own and not an input error.
    Reader r(23, "*");
    r >> a;
    EXPECT_EQ(r.finish(), IOSTAT_END);
  }
  EXPECT_EQ(CLOSE(23), 0);
}

TEST(ListRead, SyntaxErrorsGiveTheirStatus) {
  struct Case {
    const char* text;
    int status;
  };
  // A bad repeat count, zero or too large, and text after a closing quote are syntax errors. A
  // value that is malformed for its type is a conversion error, such as a complex without its
  // comma.
  const Case cases[] = {
      {"0*5", ERR_LIST_SYNTAX},
      {"99999999999*5", ERR_LIST_SYNTAX},
      {"'a'b", ERR_LIST_SYNTAX},
      {"(1 2)", ERR_INPUT_CONVERSION},
      {"1.5.5", ERR_INPUT_CONVERSION},
      {"--1", ERR_INPUT_CONVERSION},
  };
  for (const auto& c : cases) {
    std::complex<float> z;
    std::string s(4, ' ');
    float x = 0;
    Reader r(c.text, "*");
    // The first character selects the type of the item: a parenthesis reads a complex, an
    // apostrophe a string, anything else a real.
    if (c.text[0] == '(') r >> z;
    else if (c.text[0] == '\'') r >> s;
    else r >> x;
    EXPECT_EQ(r.finish(), c.status) << c.text;
    // A Reader over a string has no file to name, so the message carries this text instead.
    EXPECT_NE(last_iomsg().find("(internal file)"), std::string::npos) << last_iomsg();
  }
}

// Random text made of the characters that mean something to the reader: every read ends with
// a status (an error with its message), never with a crash or a hang.
TEST(ListRead, RandomTextNeverCrashes) {
  const char alphabet[] = "0123456789+-.eEdD*,/;' \"()\n\tTFtfxa_!&=";
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Leaves 31 bits, which fit in an unsigned, and drops the weak low ones.
    return static_cast<unsigned>(seed >> 33);
  };
  int errors = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const unsigned len = next() % 40;
    // The - 1 leaves out the terminating null of the array. The length runs from 0 to 39, so empty
    // text occurs as well.
    for (unsigned k = 0; k < len; ++k) text += alphabet[next() % (sizeof alphabet - 1)];
    int i = 0;
    float x = 0;
    double d = 0;
    bool l = false;
    std::complex<float> z;
    std::string c(5, ' ');
    Reader r(text, "*");
    // One item of each of six types, so that the random text can meet the parser of each.
    r >> i >> x >> c >> l >> z >> d;
    const int ios = r.finish();
    EXPECT_TRUE(ios == 0 || ios == IOSTAT_END || ios == ERR_LIST_SYNTAX || ios == ERR_INPUT_CONVERSION)
        << ios << " for [" << text << "]";
    // Only errors are positive. Text that merely ends too early gives IOSTAT_END and is not
    // counted.
    if (ios > 0) {
      ++errors;
      EXPECT_NE(last_iomsg().find("item"), std::string::npos) << last_iomsg();
    }
  }
  EXPECT_GT(errors, 100);  // the text is bad often enough to test the error paths
}

TEST(ListRead, StringTakesItsLengthOrTheWholeValue) {
  // The length of a string when it is passed decides: fixed has three characters and gets "abc",
  // with the rest of that value dropped, while the empty whole grows to the full value.
  std::string fixed(3, ' '), whole;
  Reader r("'abcdef' 'a b c d'", "*");
  r >> fixed >> whole;
  ASSERT_EQ(r.finish(), 0);
  EXPECT_EQ(fixed, "abc");
  EXPECT_EQ(whole, "a b c d");
}

TEST(ListWrite, InternalRecordTooShortIsAnError) {
  std::string text;
  // The third argument is the record length. A real takes 17 columns in list form, so two need 34
  // and do not fit in 20.
  Writer w(text, "*", 20);
  w << 1.0f << 2.0f;
  EXPECT_EQ(w.finish(), ERR_RECORD_OVERFLOW);
  std::string fits;
  Writer v(fits, "*", 20);
  v << 1;
  EXPECT_EQ(v.finish(), 0);
  // The integer takes 12 columns, a blank and a field of 11, and the record is filled with 8
  // blanks to its length of 20.
  EXPECT_EQ(fits, "           1        ");
}

}  // namespace
}  // namespace kelvo::fio
