// Namelist designators beyond names and subscripts: character substrings and the components of
// records (derived types), compared with gfortran reading the same texts and writing the same
// values; the echo of records reads back bit-identical.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "platform/tests/test_list_harness.hpp"

namespace kelvo::fio {
namespace {

using namespace kelvo::fio::testing;

// The group of the differential tests, the same on both sides.
const char* kFortranTypes = R"(
  type box
    real :: x_min, x_cen, x_max, cdx
  end type
  type tag
    integer :: n
    character(len=5) :: name
    logical :: on
    double precision :: v
  end type
  integer :: nd
  type(box) :: db(4)
  type(box) :: one
  type(tag) :: tg(0:1,2)
  character(len=8) :: ch, ca(3)
  namelist /rec/ nd, db, one, tg, ch, ca
)";

// Member order follows the Fortran type box, because a whole-record read hands out values in
// component order: `db(2) = 1,2,3,4` gives x_min 1, x_cen 2, x_max 3 and cdx 4.
struct Box {
  float x_min = 0, x_cen = 0, x_max = 0, cdx = 0;
};
// A std::string carries no declared length, so the five characters of the Fortran component are
// stated where nml() describes NAME.
struct Tag {
  int n = 0;
  std::string name;
  bool on = false;
  double v = 0;
};

// The components are named through member pointers rather than addresses, so one list serves both
// the array db and the scalar one. The order of the list is the order in which a whole record
// takes its values.
std::vector<NmlComponent> box_components() {
  return {nml_component("X_MIN", &Box::x_min), nml_component("X_CEN", &Box::x_cen),
          nml_component("X_MAX", &Box::x_max), nml_component("CDX", &Box::cdx)};
}

// The C++ twin of the variables in kFortranTypes. Names, bounds, lengths and order in nml() have
// to agree with that text, or the two sides read different groups.
struct Group {
  int nd = 0;
  FArray<Box, 1> db{4};
  Box one;
  // The first dimension runs from 0 to 1 and the second from 1 to 2, so `tg(0,1)` is the first
  // record and index zero is valid here, while `db(0)` is out of bounds.
  FArray<Tag, 2> tg{{0, 1}, 2};
  std::string ch;
  FArray<std::string, 1> ca{3};

  // The descriptors refer to this object's members: a read through the returned group changes
  // them, and dump() then shows the result. The object must therefore outlive the returned group.
  NmlGroup nml() {
    return {"REC",
            {nml_var("ND", nd), nml_records("DB", db, box_components()), nml_record("ONE", one, box_components()),
             nml_records("TG", tg,
                         {nml_component("N", &Tag::n), nml_component("NAME", &Tag::name, 5),
                          nml_component("ON", &Tag::on), nml_component("V", &Tag::v)}),
             nml_var("CH", ch, 8), nml_var("CA", ca, 8)}};
  }
  // Every variable gets a value that shows whether the read touched it. The values must equal
  // those fortran_program assigns before its own read, since untouched variables are compared too.
  void reset() {
    nd = -1;
    for (int k = 1; k <= 4; ++k) db(k) = Box{-1, -1, -1, -1};
    one = Box{-1, -1, -1, -1};
    for (int j = 1; j <= 2; ++j)
      for (int i = 0; i <= 1; ++i) tg(i, j) = Tag{-1, "zzzzz", false, -1};
    // Eight different letters show exactly which positions a substring replaced: `ch(2:4) = 'q'`
    // turns this into "aq  efgh", the value padded with blanks to the three positions.
    ch = "abcdefgh";
    ca.fill("zzzzzzzz");
  }
  // One line per scalar, as the Fortran side prints them.
  std::string dump() const {
    // The order and format of the lines must match kFortranDump one for one, as the two texts are
    // compared whole.
    std::string s = std::to_string(nd) + "\n";
    auto box = [&](const Box& b) {
      // Reals go out as their bits in hexadecimal, so no rounding in decimal output can hide a
      // difference, and -0.0 (80000000) differs from 0.0 (00000000).
      for (float x : {b.x_min, b.x_cen, b.x_max, b.cdx}) s += hex8(x) + "\n";
    };
    for (int k = 1; k <= 4; ++k) box(db(k));
    box(one);
    // The first subscript runs fastest, as in Fortran's array element order and in the loops of
    // kFortranDump.
    for (int j = 1; j <= 2; ++j)
      for (int i = 0; i <= 1; ++i) {
        const Tag& t = tg(i, j);
        // The brackets make trailing blanks, and so the length of the text, visible in a failure.
        s += std::to_string(t.n) + "\n[" + t.name + "]\n" + (t.on ? "T" : "F") + "\n" + hex16(t.v) + "\n";
      }
    s += "[" + ch + "]\n";
    for (int k = 1; k <= 3; ++k) s += "[" + ca(k) + "]\n";
    return s;
  }
};

// The text goes in after each read and uses out, k and j from the program around it. A format with
// a single edit descriptor starts a new record for each further item, so the four reals of a box
// come out on four lines.
const char* kFortranDump = R"(
    write(out,'(I0)') nd
    do k = 1, 4
      write(out,'(Z8.8)') db(k)%x_min, db(k)%x_cen, db(k)%x_max, db(k)%cdx
    end do
    write(out,'(Z8.8)') one%x_min, one%x_cen, one%x_max, one%cdx
    do j = 1, 2
      do k = 0, 1
        write(out,'(I0)') tg(k,j)%n
        write(out,'(3A)') '[', tg(k,j)%name, ']'
        write(out,'(L1)') tg(k,j)%on
        write(out,'(Z16.16)') tg(k,j)%v
      end do
    end do
    write(out,'(3A)') '[', ch, ']'
    do k = 1, 3
      write(out,'(3A)') '[', ca(k), ']'
    end do
)";

struct Case {
  const char* what;
  const char* input;
};

// No expected results stand here, since gfortran supplies them, for refused inputs too. A case's
// index names its input file and its block in expected.txt. Two traces: `db(4:1:-3)%cdx = 5 6`
// visits db(4), then db(1), giving them 5 and 6; `ca(1:2)(2:3) = 'a','b'` makes ca(1) "za zzzzz",
// one value for each element.
const Case kCases[] = {
    // Substrings.
    {"a substring of a scalar", "&rec ch(3:5) = 'XYZ' /"},
    {"a substring, value shorter and longer", "&rec ch(2:4) = 'q' ca(1)(1:2) = 'LONGER' /"},
    {"substring bounds left out", "&rec ch(:2) = 'ab12' ch(7:) = 'q' /"},
    {"a substring after an element subscript", "&rec ca(2)(2:3) = 'QQ' /"},
    {"a substring after a section", "&rec ca(1:2)(2:3) = 'a','b' /"},
    {"a substring of a whole array", "&rec ca(:)(8:8) = 3*'!' /"},
    {"a substring of one character", "&rec ch(1:1) = 'Z', ch(8:8)='Y' /"},
    {"a substring and a repeat and a null", "&rec ca(1:3)(4:5) = 2*'ok', , /"},
    {"a substring of a character component", "&rec tg(1,2)%name(2:3) = 'ab' /"},
    {"a substring over the length", "&rec ch(7:9) = 'a' /"},
    {"a substring starting at zero", "&rec ch(0:4) = 'a' /"},
    {"an empty substring", "&rec ch(5:4) = 'a' /"},
    {"a substring of a substring", "&rec ch(2:3)(1:1) = 'a' /"},
    {"a substring of a number", "&rec nd(1:2) = 4 /"},
    {"a substring without a colon", "&rec ch(3) = 'a' /"},
    // Record components.
    {"a component of one record", "&rec db(3)%x_min = 1.5 /"},
    {"components in any case, one after the other", "&rec db(2)%X_Cen= 3 DB(2)%cdx = -2 db(4)%x_max=1e3 /"},
    {"a component of every record", "&rec db%x_min = 7 8 /"},
    {"a component over a section", "&rec db(2:3)%x_cen = 1,2 db(4:1:-3)%cdx = 5 6 /"},
    {"a whole record", "&rec db(2) = 1,2,3,4 /"},
    {"a whole record with fewer values", "&rec one%x_max = 3 one = 1 /"},
    {"the whole array of records", "&rec db = 1,2,3,4,5,6,7,8,9,10 /"},
    {"records of mixed components", "&rec tg(1,1) = 5 'abc' t 1d-300 tg(0,2)%on = .true. tg(:,1)%n = 1 2 /"},
    {"a two-dimensional record array whole", "&rec tg = 1 'a' t 2, 3 'b' f 4 /"},
    {"a scalar record's component", "&rec one%cdx = 0.25 one%x_min = -0.0 /"},
    {"records and plain objects together", "&rec nd = 3 db(1)%x_min = 1 ch = 'hello' db(3)%cdx = 2 /"},
    {"a component on lines of its own", "&rec\n db(1)%x_min = 1.0,\n db(1)%x_cen =\n 2.0\n/"},
    {"record index beyond the upper bound", "&rec nd = 2 db(5)%x_min = 1 /"},
    {"record index zero", "&rec db(0)%x_min = 1 /"},
    {"an unknown component", "&rec db(1)%y = 1 /"},
    {"a component of a plain object", "&rec nd%x = 1 /"},
    {"blanks around the percent sign", "&rec db(1) % x_min = 3 /"},
    {"more values than a record has", "&rec db(2) = 1,2,3,4,5 /"},
    {"more values than an element component takes", "&rec db(3)%x_min = 1,2 /"},
    {"a string for a real component", "&rec db(1)%cdx = 'a' /"},
    {"a real for an integer component", "&rec tg(0,1)%n = 1.5 /"},
    {"a substring of a whole record", "&rec tg(0,1)(1:2) = 'a' /"},
    {"a subscript on a component", "&rec db(1)%x_min(1) = 1 /"},
};

// All cases go into one program, so gfortran compiles and runs once. Each case writes a "case n"
// line first, which is what lets the output be split again.
std::string fortran_program(const std::vector<Case>& cases) {
  std::string src = "program p\n  implicit none\n  integer :: out, u, ios, k, j\n";
  src += kFortranTypes;
  src += "  open(newunit=out, file='expected.txt')\n";
  for (std::size_t n = 0; n < cases.size(); ++n) {
    src += "  write(out,'(A)') 'case " + std::to_string(n) + "'\n";
    src += "  open(newunit=u, file='case" + std::to_string(n) + ".txt', status='old')\n";
    // The same starting values as Group::reset(), set anew for each case so that nothing carries
    // over from the read before.
    src += "  nd = -1; db = box(-1.,-1.,-1.,-1.); one = box(-1.,-1.,-1.,-1.)\n"
           "  tg = tag(-1,'zzzzz',.false.,-1d0); ch = 'abcdefgh'; ca = 'zzzzzzzz'\n";
    // With iostat given, a refused input sets ios instead of stopping the program, and the cases
    // after it still run.
    src += "  read(u, nml=rec, iostat=ios)\n";
    // Positive error numbers belong to each runtime, so they are reduced to "err". Zero and the
    // negative end conditions are compared by number.
    src += "  if (ios > 0) then\n    write(out,'(A)') 'ios err'\n  else\n"
           "    write(out,'(A,I0)') 'ios ', ios\n  end if\n";
    src += kFortranDump;
    src += "  close(u)\n";
  }
  src += "  close(out)\nend program\n";
  return src;
}

// Gives the text the Fortran program writes for one case, without its "case n" line. The checks
// are EXPECT because gtest's ASSERT macros need a function returning void. Unit 41 is closed
// again, so the next call can open it.
std::string read_case(Group& g, const fs::path& file) {
  OpenSpec spec;
  spec.file = file.string();
  spec.status = "OLD";
  EXPECT_EQ(OPEN(41, spec), 0) << last_iomsg();
  // The reset comes before each read, which lets the callers reuse one Group for all their cases.
  g.reset();
  const int ios = read_namelist(41, g.nml());
  EXPECT_EQ(CLOSE(41), 0);
  return "ios " + (ios > 0 ? std::string("err") : std::to_string(ios)) + "\n" + g.dump();
}

TEST(NmlDesignators, ReadAsGfortranDoes) {
  KELVO_REQUIRE_GFORTRAN();
  const std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  const fs::path dir = scratch_dir("nml_designators");
  for (std::size_t n = 0; n < cases.size(); ++n)
    write_text(dir / ("case" + std::to_string(n) + ".txt"), std::string(cases[n].input) + "\n");
  const std::string err = run_fortran(dir, fortran_program(cases));
  // Without a compiled and finished program there is no expected.txt worth comparing, so the test
  // ends here with the reported text.
  ASSERT_TRUE(err.empty()) << err;
  const auto want = by_case(read_text(dir / "expected.txt"), cases.size());
  Group g;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    EXPECT_EQ(read_case(g, dir / ("case" + std::to_string(n) + ".txt")), want[n])
        << cases[n].what << "\ninput: " << cases[n].input;
  }
}

// Where gfortran's runtime is wrong, the standard holds: a repeat count r*c stands for r values
// that go to the next r targets, across components and records as across array elements
// (gfortran takes one value, or none, and reports a repeat count too large).
TEST(NmlDesignators, RepeatsSpreadOverRecords) {
  // The expected values are written by hand, so this test runs without gfortran as well.
  const fs::path dir = scratch_dir("nml_record_repeats");
  struct RepeatCase {
    const char* input;
    bool error;
    float db[4][4];  // db(k) components after the read; -1 where untouched
  };
  // Trace of `db = 1, , 2*3, 4*, 9`: 1 goes to db(1)%x_min, the null value skips x_cen, 2*3 fills
  // x_max and cdx, 4* skips the four components of db(2), and 9 lands in db(3)%x_min. The slash
  // leaves the rest at -1. In `db = 17*1` four records of four components take 16 values, so the
  // seventeenth has no target.
  const RepeatCase cases[] = {
      {"&rec db%x_max = 3*9 db(2:4)%cdx = 2*5 /",
       false,
       {{-1, -1, 9, -1}, {-1, -1, 9, 5}, {-1, -1, 9, 5}, {-1, -1, -1, -1}}},
      {"&rec db(3:4) = 8*2.5 /", false, {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {2.5, 2.5, 2.5, 2.5}, {2.5, 2.5, 2.5, 2.5}}},
      {"&rec db = 1, , 2*3, 4*, 9 /", false, {{1, -1, 3, 3}, {-1, -1, -1, -1}, {9, -1, -1, -1}, {-1, -1, -1, -1}}},
      {"&rec db(2) = 4*7 /", false, {{-1, -1, -1, -1}, {7, 7, 7, 7}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}},
      // Beyond the last target: the values before stay assigned.
      {"&rec db = 17*1 /", true, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
      {"&rec db(2) = 5*7 /", true, {{-1, -1, -1, -1}, {7, 7, 7, 7}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}},
  };
  Group g;
  for (const RepeatCase& c : cases) {
    write_text(dir / "in.nml", std::string(c.input) + "\n");
    const std::string got = read_case(g, dir / "in.nml");
    // rfind with position 0 can match only at the start, so this tests the prefix of the text, the
    // status line.
    EXPECT_EQ(got.rfind(c.error ? "ios err" : "ios 0", 0), 0u) << c.input;
    for (int k = 1; k <= 4; ++k) {
      const Box& b = g.db(k);
      // Listed in the component order of box_components(), which the columns of the expected table
      // follow.
      const float have[] = {b.x_min, b.x_cen, b.x_max, b.cdx};
      for (int m = 0; m < 4; ++m) EXPECT_EQ(have[m], c.db[k - 1][m]) << c.input << " db(" << k << ") component " << m;
    }
  }
}

// Bad designators report the line and a message naming what was wrong.
TEST(NmlDesignators, ErrorsNameTheDesignator) {
  const fs::path dir = scratch_dir("nml_designator_errors");
  struct Bad {
    const char* input;
    const char* message_part;
  };
  const Bad cases[] = {
      {"&rec nd = 1\n db(101)%x_min = 1 /\n", "Subscript 101 of dimension 1 out of range (1:4)"},
      {"&rec nd = 1\n db(1)%y = 1 /\n", "Cannot match namelist object name DB(1)%Y"},
      {"&rec nd = 1\n ch(7:9) = 'a' /\n", "Substring (7:9) out of range (1:8) for namelist object CH"},
      {"&rec nd = 1\n ch(5:4) = 'a' /\n", "Empty substring for namelist object CH"},
      {"&rec nd = 1\n nd(1:2) = 4 /\n", "Qualifier for a scalar or non-character namelist object ND"},
      {"&rec nd = 1\n db(1)%cdx = 'a' /\n", "for namelist object DB(1)%CDX"},
      {"&rec nd = 1\n tg(0,1)(1:2) = 'a' /\n", "non-character namelist object TG(0,1)"},
  };
  Group g;
  for (const Bad& c : cases) {
    write_text(dir / "bad.nml", c.input);
    OpenSpec spec;
    spec.file = (dir / "bad.nml").string();
    spec.status = "OLD";
    ASSERT_EQ(OPEN(42, spec), 0);
    g.reset();
    // A fresh object for each input, so a line or message left from the previous case cannot
    // satisfy the checks.
    NmlError e;
    EXPECT_GT(read_namelist(42, g.nml(), &e), 0) << c.input;
    EXPECT_EQ(e.line, 2) << c.input;
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
    // reset() left -1 here, so 1 proves that assignments ahead of the bad designator are kept.
    EXPECT_EQ(g.nd, 1) << c.input;
    ASSERT_EQ(CLOSE(42), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The echo of records: gfortran's layout, and every bit back on reading.

void edge_values(Group& g) {
  g.nd = 150;
  // The ends of the float range: negative zero, a value below the smallest normal float (about
  // 1.18e-38), the largest finite one and the smallest subnormal.
  g.db(1) = Box{-0.0f, 1e-38f, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
  g.db(2) = Box{0.1f, 2.5f, 1e10f, -3.0f};
  g.db(3) = Box{0, 0, 0, 0};
  // One third has no exact decimal form, so it comes back only if enough digits are written. The
  // equal neighbours after it, like ca(1) and ca(2) below, are places where a repeat count could
  // stand.
  g.db(4) = Box{1.0f / 3.0f, 7.0f, 7.0f, 7.0f};
  g.one = Box{12345.678f, -1e-5f, 0.5f, 1e9f};
  // The smallest int is written as a difference because 2147483648 does not fit an int literal.
  // The apostrophe here and the double quote in tg(0,2) test how delimiters inside a text are
  // written. Texts are filled with blanks to their declared length, as Fortran holds them.
  g.tg(0, 1) = Tag{-2147483647 - 1, "it's ", true, 0.1};
  g.tg(1, 1) = Tag{0, "     ", false, -0.0};
  g.tg(0, 2) = Tag{7, "a\"b  ", true, std::numeric_limits<double>::max()};
  g.tg(1, 2) = Tag{99, "abcde", false, std::numeric_limits<double>::denorm_min()};
  g.ch = "x y z   ";
  g.ca(1) = "same    ";
  g.ca(2) = "same    ";
  g.ca(3) = "other   ";
}

// Writes the state of g as Fortran statements, so that gfortran echoes the same values. Every
// member needs a statement here, or the Fortran variable would be undefined when written.
std::string fortran_assignments(const Group& g) {
  std::string s = "  nd = " + f_int(g.nd) + "\n";
  auto box = [&](const std::string& name, const Box& b) {
    s += "  " + name + "%x_min = " + f_real(b.x_min) + "\n  " + name + "%x_cen = " + f_real(b.x_cen) + "\n  " +
         name + "%x_max = " + f_real(b.x_max) + "\n  " + name + "%cdx = " + f_real(b.cdx) + "\n";
  };
  for (int k = 1; k <= 4; ++k) box("db(" + std::to_string(k) + ")", g.db(k));
  box("one", g.one);
  for (int j = 1; j <= 2; ++j)
    for (int i = 0; i <= 1; ++i) {
      const Tag& t = g.tg(i, j);
      const std::string n = "tg(" + std::to_string(i) + "," + std::to_string(j) + ")";
      s += "  " + n + "%n = " + f_int(t.n) + "\n  " + n + "%name = " + f_string(t.name) + "\n  " + n +
           "%on = " + (t.on ? ".true." : ".false.") + "\n  " + n + "%v = " + f_double(t.v) + "\n";
    }
  s += "  ch = " + f_string(g.ch) + "\n";
  for (int k = 1; k <= 3; ++k) s += "  ca(" + std::to_string(k) + ") = " + f_string(g.ca(k)) + "\n";
  return s;
}

TEST(NmlRecordsWrite, EchoHasGfortransLayout) {
  KELVO_REQUIRE_GFORTRAN();
  const fs::path dir = scratch_dir("nml_records_write");
  Group g;
  g.reset();
  edge_values(g);
  std::string err;
  const std::string want = gfortran_echo(dir, kFortranTypes, fortran_assignments(g), "rec", err);
  ASSERT_TRUE(err.empty()) << err;
  // The whole text is compared, so spacing, line breaks and digits count as well as values.
  EXPECT_EQ(runtime_echo(dir, 43, g.nml()), want);
}

TEST(NmlRecordsWrite, EchoReadsBackBitIdentical) {
  const fs::path dir = scratch_dir("nml_records_round_trip");
  Group g;
  g.reset();
  edge_values(g);
  OpenSpec spec;
  spec.file = (dir / "echo.nml").string();
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(44, spec), 0) << last_iomsg();
  ASSERT_EQ(write_namelist(44, g.nml()), 0) << last_iomsg();
  // The unit is closed before read_case opens the same file on unit 41, so that the whole echo has
  // reached the file.
  ASSERT_EQ(CLOSE(44), 0);
  // A second Group, which read_case fills with the reset values first: a variable the echo left
  // out would still show them in the dump.
  Group back;
  const std::string got = read_case(back, dir / "echo.nml");
  EXPECT_EQ(got, "ios 0\n" + g.dump());
  // The comparison sees one ulp.
  back.db(4).x_cen = std::nextafter(back.db(4).x_cen, INFINITY);
  // Guards the comparison itself: x_cen was 7.0f, bits 40E00000, and the next float up is
  // 40E00001, so the two dumps must differ in that one line.
  EXPECT_NE(back.dump(), g.dump());
}

}  // namespace
}  // namespace kelvo::fio
