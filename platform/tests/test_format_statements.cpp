// Whole output statements compared with gfortran: groups, reversion, positioning, literals,
// the colon, slashes, sign and scale modes over several items.
#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/test_format_support.hpp"

namespace {

using namespace kelvo::fio;
using namespace kelvo::fio::format_testing;

using Value = std::variant<int, long long, float, double, bool, std::string, std::complex<float>>;

// The C++ type of each literal picks the alternative of Value and so the Fortran kind: 1.f goes
// out as a single precision constant, 1.0 as a double one, 42 as a default integer. An empty list
// stands for a statement without an output list.
struct Statement {
  std::string format;
  std::vector<Value> items;
};

// std::visit picks the overload for the alternative held. A type added to Value needs an overload
// here and must also be one that Writer takes with <<, since the test sends the same item down
// both paths.
std::string fortran_item(const Value& v) {
  struct V {
    std::string operator()(int x) const { return f_int(x, false); }
    std::string operator()(long long x) const { return f_int(x, true); }
    std::string operator()(float x) const { return f_real(x); }
    std::string operator()(double x) const { return f_double(x); }
    std::string operator()(bool x) const { return x ? ".true." : ".false."; }
    std::string operator()(const std::string& x) const { return f_chars(x); }
    // One complex item uses up two real descriptors, so (2F8.2) is filled by a single cmplx of 1.5
    // and -2.25.
    std::string operator()(std::complex<float> x) const {
      return "cmplx(" + f_real(x.real()) + ", " + f_real(x.imag()) + ")";
    }
  };
  return std::visit(V{}, v);
}

// The format becomes a constant inside the write or read statement, so the gfortran compiler sees
// it. A format the compiler refuses stops the whole program, and with it the comparison of every
// other entry in that table. Quotes inside are doubled as Fortran requires.
std::string fortran_text(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// Item counts are chosen against the descriptors. With ('a',2(I2,'x')) and five items the first
// record is "a 1x 2x"; reversion then returns to the group with its repeat count, not to 'a',
// giving " 3x 4x" and " 5x". Without a colon, literals run on until a descriptor lacks an item:
// (3(I3,',')) of 1 and 2 ends in a comma, while the colon in the first entry suppresses the last
// one.
const std::vector<Statement> statements = {
    {"(3(I3,:,','))", {1, 2, 3}},
    {"(3(I3,','))", {1, 2}},
    {"('a',2(I2,'x'))", {1, 2, 3, 4, 5}},
    {"(I2,2(I3,(I1)))", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"((I2,1X))", {1, 2, 3}},
    {"(1P,3E12.4)", {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f}},
    {"(1P,E12.4,(F8.2))", {1.f, 2.f, 3.f}},
    {"(T10,I2,T1,I2)", {5, 7}},
    {"(I5,TL3,I1)", {12345, 9}},
    {"(I3,5X)", {1}},
    {"(I3,5X,I2)", {1, 2}},
    {"(TR3,A,T2,A)", {std::string("abc"), std::string("x")}},
    {"(A,T1,A)", {std::string("abcdef"), std::string("XY")}},
    {"('it''s',A)", {std::string("x")}},
    {"(\"say \"\"hi\"\" \",A)", {std::string("x")}},
    {"(5HHELLO,I2)", {1}},
    {"(I2/I2//I2)", {1, 2, 3}},
    {"(A,2/)", {std::string("x")}},
    {"('header')", {}},
    {"(A)", {}},
    {"(I5)", {}},
    {"(F8.3,' m')", {1.5f}},
    {"(F8.3,:,' m')", {1.5f}},
    {"(SP,I3,SS,I3,S,I3,SP,F6.1)", {1, 2, 3, 4.f}},
    {"(BZ,I5)", {42}},
    {"(A5,A5,A)", {std::string("ab"), std::string("abcdefg"), std::string("")}},
    {"(2L3)", {true, false}},
    {"(2F8.2)", {std::complex<float>(1.5f, -2.25f)}},
    {"(3I4)", {1, 2, 3, 4, 5, 6, 7}},
    {"(A,I0,A,F0.3)", {std::string("n="), 42, std::string(" x="), 0.25f}},
    {"(10X,'x')", {}},
    {"(T5,'x',TL2,'y')", {}},
    {"(2(A,I2),/)", {std::string("a"), 1, std::string("b"), 2}},
    {"(3G12.4)", {42, 3.5f, true}},
    {"(G0,1X,G0,1X,G0,1X,G0)", {7, 2.5, false, std::string("s")}},
    {"(2PE12.4,F8.3,0PF8.3)", {1.f, 2.f, 3.f}},
    {"(-1PE12.4,F8.3,G12.4)", {1.f, 2.f, 3.f}},
    {"(1X,I2,:/)", {1}},
    {"(I2,:,/)", {1, 2}},
    {"(I4,' and ',I4)", {1, 2, 3}},
    {"( I 5 , F 8 . 3 )", {1, 2.f}},
    {"(i5,f8.3,e12.4e2,1pg10.3)", {1, 2.f, 3.f, 4.f}},
    {"(3X2I3)", {1, 2}},
    {"(1PE12.4F8.2)", {1.f, 2.f}},
    {"(2(2(I1,'-'),'|'))", {1, 2, 3, 4, 5, 6}},
    {"(D12.4,1PD12.4)", {1.0, 1e-200}},
};

// The output of the Fortran side cut into the texts of its statements: each statement's
// lines end with a line "@@", or "@@" and a status that goes into statuses.
std::vector<std::string> marked_blocks(const std::string& out, std::vector<std::string>* statuses = nullptr) {
  // Blocks and statuses grow together, one entry per marker, so equal indexes belong to the same
  // statement. Lines after the last marker are dropped, and a statement whose own output began
  // with "@@" would be split in the wrong place.
  std::vector<std::string> blocks;
  std::string cur;
  for (const std::string& l : split_lines(out)) {
    if (l.rfind("@@", 0) == 0) {
      blocks.push_back(cur);
      cur.clear();
      if (statuses != nullptr) statuses->push_back(l.substr(2));
    } else {
      // Every line gets its newline back, the last one too, so an empty record still counts: " 1"
      // followed by a blank line becomes " 1\n\n".
      cur += l + "\n";
    }
  }
  return blocks;
}

// Slashes and reversion make the number of lines differ from statement to statement, so lines
// cannot be matched by position. A marker line written after each statement gives the boundaries
// instead.
TEST(FormatVsGfortran, StatementsWithControlDescriptors) {
  KELVO_NEED_GFORTRAN();
  std::string prog = "program t\n  implicit none\n";
  for (const Statement& s : statements) {
    prog += "  write(*, " + fortran_text(s.format) + ")";
    // A blank rather than a comma precedes the first item, and nothing follows the closing
    // parenthesis when the list is empty; both are what Fortran syntax asks for.
    for (std::size_t i = 0; i < s.items.size(); ++i) prog += (i ? ", " : " ") + fortran_item(s.items[i]);
    prog += "\n  write(*, '(A)') '@@'\n";
  }
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran("statements", prog, out), "");
  const std::vector<std::string> theirs = marked_blocks(out);
  ASSERT_EQ(theirs.size(), statements.size());
  std::vector<Diff> diffs;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    std::string text;
    {
      Writer w(text, statements[i].format);
      // The generic lambda passes the item with its own static type, so overload resolution on <<
      // chooses the editing just as it would in a handwritten statement.
      for (const Value& v : statements[i].items) std::visit([&](const auto& x) { w << x; }, v);
      const int ios = w.finish();
      // A failure takes the place of the text, so it appears in the report as a difference and the
      // remaining statements are still compared.
      if (ios != 0) text = "IOSTAT " + std::to_string(ios) + ": " + last_iomsg();
    }
    // marked_blocks closes the last line with a newline as well; without this one, matching
    // records would compare unequal.
    text += "\n";
    if (text != theirs[i]) diffs.push_back({statements[i].format, text, theirs[i]});
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

// The records as the elements of a character array of length reclen hold them, one a line.
std::string internal_records(const std::vector<std::string>& records, std::size_t reclen) {
  std::string text;
  for (std::size_t j = 0; j < records.size(); ++j) {
    std::string rec = records[j];
    // resize both pads with blanks and cuts, as Fortran assignment to a character variable of
    // fixed length does. Two records at length 30 give 30 + 1 + 30 = 61 characters, with no
    // newline at the end.
    rec.resize(reclen, ' ');
    if (j > 0) text += '\n';
    text += rec;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Input statements over several records: reversion, slashes, tabs, groups and mixed items.
struct InputStatement {
  std::string format;
  std::vector<std::string> records;
  // Both sides hold six integers, six reals, three characters and two logicals; more letters of a
  // kind than that would run past the arrays. A letter other than i, r or c is taken as a logical.
  std::string items;  // letters: i integer, r real, c character(4), l logical, each the next one
};

// Tabs count from the current position: (2X,I2,TL3,I2,TR1,I1) on 123456789 reads 34 from columns
// 3-4, steps back to column 2 for 23, then skips column 4 and reads 5. Under 2P an input field
// without exponent is divided by 100, so 12345 in F8.2 is 123.45 and then 1.2345. Two items for
// (I3) with one record run into the end of the file.
const std::vector<InputStatement> input_statements = {
    {"(3I4)", {"   1   2   3"}, "iii"},
    {"(2I3)", {" 1 2", " 3 4", " 5 6"}, "iiiii"},
    {"(I3/I3)", {"  1", "  2"}, "ii"},
    {"(T5,I2,T1,I3)", {"123456789"}, "ii"},
    {"(2X,I2,TL3,I2,TR1,I1)", {"123456789"}, "iii"},
    {"(F5.1,E10.3,G8.2)", {"  1.5 1.234E+01  3.25 "}, "rrr"},
    {"(A4,1X,A2,A)", {"abcd efghij"}, "ccc"},
    {"(L2,L3)", {" T.F."}, "ll"},
    {"((I2))", {" 1 2", " 3"}, "iii"},
    {"(BZ,I4,BN,I4)", {" 1 2 1 2"}, "ii"},
    {"(2P,F8.2,F8.2)", {"   12345     1.5"}, "rr"},
    {"(3I2)", {" 1 2", " 3"}, "iii"},
    {"(I3)", {"  1"}, "ii"},
    {"(I3,A)", {"  7rest of line"}, "ic"},
    {"(I3)", {"abc"}, "i"},
    {"(I2,2(I3,(I1)))", {" 1  2345  678", " 9 10 1"}, "iiiiii"},
    {"(A,/,A2,A)", {"line one", "xyzw"}, "ccc"},
    {"(2(F6.2,1X),L1)", {"  1.25 -2.50 T", " 9.875"}, "rrlr"},
    {"(/)", {"skip", "  42"}, ""},
    {"(I5)", {"   -3"}, "i"},
};

TEST(FormatVsGfortran, InputStatementsOverSeveralRecords) {
  KELVO_NEED_GFORTRAN();
  // Must equal the len=30 spelled out in the generated declarations, or the two sides would read
  // records of different length.
  constexpr std::size_t reclen = 30;
  std::string prog =
      "program t\n  implicit none\n  integer :: i(6), ios\n  real :: r(6)\n  character(len=4) :: c(3)\n"
      "  logical :: l(2)\n";
  // All declarations come out in a loop of their own because Fortran wants them ahead of the first
  // executable statement.
  for (std::size_t k = 0; k < input_statements.size(); ++k)
    prog += "  character(len=30) :: f" + std::to_string(k) + "(" +
            std::to_string(input_statements[k].records.size()) + ")\n";
  for (std::size_t k = 0; k < input_statements.size(); ++k) {
    const InputStatement& s = input_statements[k];
    for (std::size_t j = 0; j < s.records.size(); ++j)
      prog += "  f" + std::to_string(k) + "(" + std::to_string(j + 1) + ") = " + f_chars(s.records[j]) + "\n";
    // Variables are reset before each read, to the same values as on the C++ side below. Items a
    // read does not reach then show these values instead of leftovers from the statement before.
    prog += "  i = -1\n  r = -1.0\n  c = '####'\n  l = .false.\n";
    prog += "  read(f" + std::to_string(k) + ", " + fortran_text(s.format) + ", iostat=ios)";
    int ni = 0, nr = 0, nc = 0, nl = 0;
    for (std::size_t j = 0; j < s.items.size(); ++j) {
      prog += j ? ", " : " ";
      switch (s.items[j]) {
        case 'i': prog += "i(" + std::to_string(++ni) + ")"; break;
        case 'r': prog += "r(" + std::to_string(++nr) + ")"; break;
        case 'c': prog += "c(" + std::to_string(++nc) + ")"; break;
        default: prog += "l(" + std::to_string(++nl) + ")"; break;
      }
    }
    // Error codes are folded to 0, -1 for end conditions and 1 for other errors, so the exact
    // numbers need not agree. transfer prints the bits of the reals as integers, making the
    // comparison exact: 1.5 appears as 1069547520.
    prog += "\n  write(*, '(I0,6(1X,I0),6(1X,I0),3(1X,\"[\",A,\"]\"),2(1X,L1))') "
            "merge(0, merge(-1, 1, ios < 0), ios == 0), i, transfer(r, i), c, l\n";
  }
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran("input_statements", prog, out), "");
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), input_statements.size());
  std::vector<Diff> diffs;
  for (std::size_t k = 0; k < input_statements.size(); ++k) {
    const InputStatement& s = input_statements[k];
    const std::string text = internal_records(s.records, reclen);
    int iv[6];
    float rv[6];
    std::string cv[3];
    bool lv[2] = {false, false};
    for (int& x : iv) x = -1;
    for (float& x : rv) x = -1.0f;
    for (std::string& x : cv) x = "####";
    int ios = 0;
    {
      Reader rd(text, s.format);
      int ni = 0, nr = 0, nc = 0, nl = 0;
      for (char item : s.items) {
        switch (item) {
          case 'i': rd >> iv[ni++]; break;
          case 'r': rd >> rv[nr++]; break;
          // The length 4 matches character(len=4) in the program. For (A4,1X,A2,A) on "abcd
          // efghij" the second item is "ef" padded to "ef  ", and the brackets in the output make
          // those blanks visible.
          case 'c': rd >> chars(cv[nc++], 4); break;
          default: rd >> lv[nl++]; break;
        }
      }
      ios = rd.finish();
    }
    std::string ours = std::to_string(ios == 0 ? 0 : (ios < 0 ? -1 : 1));
    for (int x : iv) ours.append(" ").append(std::to_string(x));
    // The cast is to a signed integer because the Fortran side prints a default integer: -1.0 must
    // come out as -1082130432.
    for (float x : rv) ours.append(" ").append(std::to_string(std::bit_cast<std::int32_t>(x)));
    for (const std::string& x : cv) ours += " [" + x + "]";
    for (bool x : lv) ours += x ? " T" : " F";
    if (ours != lines[k]) diffs.push_back({s.format + " items " + s.items, ours, lines[k]});
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

// Whole real and double precision arrays read by one item: the repeats of a descriptor over
// the elements, fields cut by the record's end, bad fields inside the array, BZ, scale
// factors, implied decimals, groups, reversion and positioning between the fields.
struct ArrayRead {
  std::string format;
  std::vector<std::string> records;
};

// A field without a point takes its decimals from the descriptor: under F5.2 "  150" is 1.50 and "
// -3 5", its blank ignored, is -0.35, while "  4.5" keeps its own point. A record shorter than the
// format's fields is padded to 72 columns, so the missing fields are blank and read as zero rather
// than continuing in the next record.
const std::vector<ArrayRead> array_reads = {
    {"(6F5.1)", {"  1.5  2.5 -3.5  4.5  5.5  6.5"}},
    {"(3F5.1)", {"  1.5  2.5  3.5", " -4.5  5.5  6.5"}},
    {"(6F6.1)", {"   1.5   2.5   3.5   4.5   5.5   6.5   7.5   8.5   9.5  10.5  11.5"}},
    {"(6F5.1)", {"  1.5  2.5  x.5  4.5  5.5  6.5"}},
    {"(6F5.1)", {"  1.5  2.5  3.5  4.5  5.5  6.x"}},
    {"(BZ,6F5.1)", {"  1 5  2 5 3  5  4.5 5.  6 .5 "}},
    {"(2P,6F6.1)", {"   1.5   250 3.5e1   4.5   5.5   6.5"}},
    {"(6F5.2)", {"  150   25 -3 5  4.5  555 66666"}},
    {"(1X,6F4.1)", {" 1.52.53.54.55.56.5"}},
    {"(2(F4.1,1X),F4.1)", {" 1.5  2.5  3.5", " 4.5  5.5  6.5"}},
    {"(F5.1,5F5.2)", {"  1.5  2.5  3.5  4.5  5.5  6.5"}},
    {"(6E11.3)", {"  1.500E+00 -2.500E-01  3.500E+10  4.5      5.500D-03  6.5E0", ""}},
    {"(6G9.2)", {"      1.5      2.5     3.5E3      4.5      5.5      6.5"}},
    {"(3F5.1,T2,3F5.1)", {"  1.5  2.5  3.5  4.5  5.5  6.5"}},
    {"(6F5.1)", {"  1.5  2.5  3.5", "  4.5"}},
    {"(6F13.1)", {"          1.5          2.5          3.5          4.5         -5.5    6.5"}},
};

TEST(FormatVsGfortran, WholeRealArraysReadAsGfortranReadsThem) {
  KELVO_NEED_GFORTRAN();
  // Must equal the len=72 in the generated declarations.
  constexpr std::size_t reclen = 72;
  std::string prog = "program t\n  implicit none\n  integer :: ios, j\n  real :: r(6)\n  double precision :: d(6)\n";
  for (std::size_t k = 0; k < array_reads.size(); ++k)
    prog += "  character(len=72) :: f" + std::to_string(k) + "(" + std::to_string(array_reads[k].records.size()) + ")\n";
  for (std::size_t k = 0; k < array_reads.size(); ++k) {
    const ArrayRead& a = array_reads[k];
    const std::string f = "f" + std::to_string(k);
    for (std::size_t j = 0; j < a.records.size(); ++j)
      prog += "  " + f + "(" + std::to_string(j + 1) + ") = " + f_chars(a.records[j]) + "\n";
    prog += "  r = -1.0\n  d = -1.0d0\n";
    prog += "  read(" + f + ", " + fortran_text(a.format) + ", iostat=ios) r\n";
    // Hexadecimal output shows the stored bits, so a difference in the last place or in the sign
    // of zero is not hidden. Each entry yields two lines, real and then double, which is why the
    // results are looked up at 2k and 2k + 1.
    prog += "  write(*, '(I0,6(1X,Z8.8))') merge(0, merge(-1, 1, ios < 0), ios == 0), r\n";
    prog += "  read(" + f + ", " + fortran_text(a.format) + ", iostat=ios) d\n";
    prog += "  write(*, '(I0,6(1X,Z16.16))') merge(0, merge(-1, 1, ios < 0), ios == 0), (d(j), j = 1, 6)\n";
  }
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran("array_reads", prog, out), "");
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_EQ(lines.size(), 2 * array_reads.size());
  std::vector<Diff> diffs;
  for (std::size_t k = 0; k < array_reads.size(); ++k) {
    const ArrayRead& a = array_reads[k];
    const std::string text = internal_records(a.records, reclen);
    const auto status = [](int ios) { return std::to_string(ios == 0 ? 0 : (ios < 0 ? -1 : 1)); };
    char hex[24];
    std::vector<float> r(6, -1.0f);
    std::vector<double> d(6, -1.0);
    std::string ours_r, ours_d;
    {
      Reader rd(text, a.format);
      rd >> r;
      ours_r = status(rd.finish());
    }
    for (float x : r) {
      std::snprintf(hex, sizeof hex, " %08X", std::bit_cast<std::uint32_t>(x));
      ours_r += hex;
    }
    {
      // A second Reader starts again at the first record, as a new Fortran read of an internal
      // file does.
      Reader rd(text, a.format);
      rd >> d;
      ours_d = status(rd.finish());
    }
    for (double x : d) {
      // The cast fits the argument to %llX, since uint64_t may be a different type of the same
      // size. A blank, 16 digits and the terminator need 18 of the 24 characters in hex.
      std::snprintf(hex, sizeof hex, " %016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
      ours_d += hex;
    }
    if (ours_r != lines[2 * k]) diffs.push_back({a.format + " into a real array", ours_r, lines[2 * k]});
    if (ours_d != lines[2 * k + 1]) diffs.push_back({a.format + " into a double array", ours_d, lines[2 * k + 1]});
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

// Whole real and double precision arrays written by one item: the repeats of a descriptor
// over the elements, groups, reversion, positioning and literals between the fields, sign and
// scale modes, fields too narrow, specials, a scale factor E editing cannot take, and records
// longer than an internal file's.
struct ArrayWrite {
  std::string format;
  std::size_t record_length;  // 0: standard output, else an internal file of this length
};

// Seven elements go through every format. (7F9.3) needs 63 characters and does not fit a record of
// 40; (3F9.3) needs three records where the internal file has one; (7E12.4) needs 84 and fits in
// 200. With -2P and E10.2 the rule that the scale factor be greater than -d is broken, as both are
// -2.
const std::vector<ArrayWrite> array_writes = {
    {"(7F9.3)", 0},         {"(3F9.3)", 0},          {"(2(F7.1,1X),F7.1)", 0}, {"(1P,7E12.4)", 0},
    {"(7E11.3E3)", 0},      {"(SP,7F9.2)", 0},       {"(3F9.2,T2,4F9.2)", 0},  {"(7G12.4)", 0},
    {"(-2P,7E10.2)", 0},    {"(F6.1,6F6.2)", 0},     {"(7F5.1)", 0},           {"(2P,7F10.2)", 0},
    {"(7D12.4)", 0},        {"(7ES11.3)", 0},        {"(7EN12.3)", 0},         {"(4F9.2,:,'|')", 0},
    {"(7F0.2)", 0},         {"(7(F8.2,','))", 0},    {"(7F9.3)", 40},          {"(3F9.3)", 30},
    {"(7E12.4)", 200}};

TEST(FormatVsGfortran, WholeRealArraysWriteAsGfortranWritesThem) {
  KELVO_NEED_GFORTRAN();
  const std::vector<float> r = {1.5f, -2.25f, 123.456f, 1e10f, 0.0f, -0.0f, 7.0e-3f};
  // Same length as r, because the loop below indexes both. 1e-300 stands where r has 0.0: it needs
  // a three-digit exponent and would become zero in single precision.
  const std::vector<double> d = {1.5, -2.25, 123.456, 1e10, 1e-300, -0.0, 7.0e-3};
  std::string prog = "program t\n  implicit none\n  integer :: ios\n  real :: r(7)\n  double precision :: d(7)\n"
                     "  character(len=200) :: line\n";
  for (std::size_t i = 0; i < r.size(); ++i) {
    prog += "  r(" + std::to_string(i + 1) + ") = " + f_real(r[i]) + "\n";
    prog += "  d(" + std::to_string(i + 1) + ") = " + f_double(d[i]) + "\n";
  }
  for (const ArrayWrite& a : array_writes) {
    for (const char* v : {"r", "d"}) {
      if (a.record_length == 0) {
        prog += "  write(*, " + fortran_text(a.format) + ", iostat=ios) " + v + "\n";
        prog += "  write(*, '(A,I0)') '@@', merge(0, 1, ios == 0)\n";
      } else {
        const std::string len = std::to_string(a.record_length);
        // Blanking the line first keeps text of an earlier statement out of the result. The
        // substring acts as an internal file of one record, so a record_length above the 200
        // characters of line would be out of bounds.
        prog += "  line = ''\n  write(line(1:" + len + "), " + fortran_text(a.format) + ", iostat=ios) " + v + "\n";
        prog += "  write(*, '(A)') line(1:" + len + ")\n  write(*, '(A,I0)') '@@', merge(0, 1, ios == 0)\n";
      }
    }
  }
  prog += "end program\n";
  std::string out;
  ASSERT_EQ(run_fortran("array_writes", prog, out), "");
  // Each statement's text (when it succeeded) and its status.
  std::vector<std::string> statuses;
  std::vector<std::string> theirs = marked_blocks(out, &statuses);
  // When a statement fails, its partial output is discarded and just the failure is compared. On
  // success the block already ends in a newline, so adding "ok" matches the text + "\nok" built on
  // the C++ side.
  for (std::size_t i = 0; i < theirs.size(); ++i) theirs[i] = statuses[i] == "0" ? theirs[i] + "ok" : "failed";
  ASSERT_EQ(theirs.size(), 2 * array_writes.size());
  std::vector<Diff> diffs;
  std::size_t k = 0;
  for (const ArrayWrite& a : array_writes) {
    // Single comes first, in the order "r", "d" of the generated program; k relies on this and
    // advances whether or not the texts agree.
    for (bool single : {true, false}) {
      std::string text;
      int ios = 0;
      {
        // Both branches are temporaries of type Writer, so w is constructed in place without a
        // copy or move.
        Writer w = a.record_length == 0 ? Writer(text, a.format) : Writer(text, a.format, a.record_length);
        if (single) w << r;
        else w << d;
        ios = w.finish();
      }
      const std::string ours = ios == 0 ? text + "\nok" : std::string("failed");
      if (ours != theirs[k])
        diffs.push_back({a.format + (single ? " of a real array" : " of a double array"), ours, theirs[k]});
      ++k;
    }
  }
  EXPECT_TRUE(diffs.empty()) << report(diffs);
}

}  // namespace
