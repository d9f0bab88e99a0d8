// Namelist input and output, compared with gfortran reading the same texts and writing the same
// values; the echo read back keeps every bit; bad input reports the offending line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
const char* kFortranGroup = R"(
  integer :: i, ia(5), ib(0:2,2)
  real :: x, xa(6), xc(-1:1)
  double precision :: d, da(3)
  logical :: l, la(4), tx
  character(len=6) :: c, ca(3)
  namelist /grp/ i, ia, ib, x, xa, xc, d, da, l, la, tx, c, ca
)";

// C++ twin of kFortranGroup: names, bounds and the character length of 6 have to match it. A
// variable added here also needs a place in nml(), reset(), dump(), kFortranDump, the start values
// in fortran_nml_program and fortran_assignments.
struct Group {
  int i = 0;
  FArray<int, 1> ia{5};
  // Bounds are 0 to 2 by 1 to 2, so six elements. The lower bound of 0 lets the cases check that
  // subscripts count from the declared bound.
  FArray<int, 2> ib{{0, 2}, 2};
  float x = 0;
  FArray<float, 1> xa{6};
  FArray<float, 1> xc{{-1, 1}};
  double d = 0;
  FArray<double, 1> da{3};
  bool l = false;
  FArray<bool, 1> la{4};
  bool tx = false;
  std::string c;
  FArray<std::string, 1> ca{3};

  // The description refers to this object's own members: a read through it changes the Group, and
  // it is usable only while that Group lives. The order follows the Fortran namelist statement,
  // since the echo is compared as text. The 6 is the character length.
  NmlGroup nml() {
    return {"GRP",
            {nml_var("I", i), nml_var("IA", ia), nml_var("IB", ib), nml_var("X", x), nml_var("XA", xa),
             nml_var("XC", xc), nml_var("D", d), nml_var("DA", da), nml_var("L", l), nml_var("LA", la),
             nml_var("TX", tx), nml_var("C", c, 6), nml_var("CA", ca, 6)}};
  }
  // The known values every read starts from.
  void reset() {
    // The -1 marks an element that a read left alone. With ia = 1, , 2*, 2 the nulls skip three
    // elements, so the dump shows 1, -1, -1, -1, 2. fortran_nml_program sets the same values
    // before its READ.
    i = -1;
    ia.fill(-1);
    ib.fill(-1);
    x = -1;
    xa.fill(-1);
    xc.fill(-1);
    d = -1;
    da.fill(-1);
    l = false;
    la.fill(false);
    tx = false;
    c = "zzzzzz";
    ca.fill("zzzzzz");
  }
  // One line per element, as the Fortran side prints them.
  std::string dump() const {
    // Reals go out as their bit patterns, so 0.0 and -0.0 give different lines and no decimal
    // rounding can hide a difference.
    std::string s;
    // The helpers take a pointer and a count, so a scalar passes as an array of one. Arrays are
    // printed in storage order, which must run with the first index fastest to agree with
    // Fortran's own order for ib.
    auto ints = [&](const int* p, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) s += std::to_string(p[k]) + "\n";
    };
    auto reals = [&](const float* p, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) s += hex8(p[k]) + "\n";
    };
    auto bools = [&](const bool* p, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) s += std::string(p[k] ? "T" : "F") + "\n";
    };
    // From here on the order is that of the WRITE statements in kFortranDump; the two outputs are
    // compared as whole strings, so moving one line means moving its partner.
    ints(&i, 1);
    ints(ia.data(), ia.size());
    ints(ib.data(), ib.size());
    reals(&x, 1);
    reals(xa.data(), xa.size());
    reals(xc.data(), xc.size());
    s += hex16(d) + "\n";
    for (std::size_t k = 0; k < da.size(); ++k) s += hex16(da.data()[k]) + "\n";
    bools(&l, 1);
    bools(la.data(), la.size());
    bools(&tx, 1);
    // The brackets make trailing blanks visible. A value cut to six characters shows as [abcdef],
    // and 'a' must come back padded to six to match the Fortran line.
    s += "[" + c + "]\n";
    for (std::size_t k = 0; k < ca.size(); ++k) s += "[" + ca.data()[k] + "]\n";
    return s;
  }
};

// Each numeric and logical format holds a single item, so Fortran starts it again on a new record
// for the next value and gives one line per element. Z8.8 and Z16.16 keep leading zeros as hex8
// and hex16 do. The variables out and k are declared by fortran_nml_program.
const char* kFortranDump = R"(
    write(out,'(I0)') i, ia, ib
    write(out,'(Z8.8)') x, xa, xc
    write(out,'(Z16.16)') d, da
    write(out,'(L1)') l, la, tx
    write(out,'(3A)') '[', c, ']'
    do k = 1, 3
      write(out,'(3A)') '[', ca(k), ']'
    end do
)";

// Holds plain pointers, so the texts must outlive the case. The field what appears only in the
// failure message.
struct NmlCase {
  const char* what;
  const char* input;
  int reads = 1;  // READ statements on the file
};

// No expected results are listed: gfortran supplies them at run time, and a new case needs only a
// title and a text. As an example, xa(6:1:-2) = 1,2,3 sets xa(6), xa(4) and xa(2) in that order
// and leaves the other three at -1.
const NmlCase kNmlCases[] = {
    {"assignments on one line", "&GRP i=3, ia=1,2 ib(1,2)=9 x=1.5 /"},
    {"lines and other groups before the group are skipped", "this line is skipped\n &other i=5 /\n&grp i=4 /"},
    {"names without case, comments, elements, sections and &END",
     " &grp\n   I = 4          ! comment\n   ia(2) = 7, 8, 9\n   ib(0:2,1) = 3*5\n   xa(2:6:2) = 1, 2, 3\n"
     "   d = 1.5d0 la = t .f. , T tx = T\n   c = 'it''s' ca(2) = \"a\"\"b\" l = .true.\n &end"},
    {"nulls and null repeats", "&grp ia = 1, , 2*, 2 xa(4:) = 2*4 /"},
    {"lower bounds other than one", "&grp xc(-1) = 1.0 xc(1)=3, ib(0,1) = 4 ib(2,2)=5 /"},
    {"a two-dimensional array, first index fastest", "&grp ib = 1 2 3 4 5 6 /"},
    {"two-dimensional sections", "&grp ib(1:2, 1:2) = 1,2,3,4 ib(:,2) = 7,8,9 /"},
    {"a section with a negative stride", "&grp xa(6:1:-2) = 1,2,3 /"},
    {"the last assignment wins", "&grp i=1 i=2 ia(1)=5 ia=2*3 /"},
    {"an element and the elements after it", "&grp ia(4) = 8 9 /"},
    {"strings over two lines and doubled delimiters", "&grp c = 'ab\ncd' ca = 'x''y', \"q\" /"},
    {"strings cut and padded", "&grp c = 'abcdefghij' ca(3) = 'a' /"},
    {"logical forms and a name starting with T", "&grp la = t .false. .T. F tx=t l=.true./"},
    {"real forms", "&grp x = 1e-45 xa = 1, 1.5d0, -0.0, inf, 3.4028235e38, 1.17549435E-38 d = 0.1 da = 1d300 2*-0.0/"},
    {"dollar signs", "$grp i = 5 $end"},
    {"the slash on a line of its own", "&grp\n i = 1,\n x = 2.,\n/"},
    {"two groups read one after the other", "&grp i = 1 /\n&grp x = 2 /", 2},
    {"an empty group", "&grp /"},
    {"lines ending in CR LF", "&grp i = 3,\r\n c = 'xy'\r\n x = 1.5\r\n/\r"},
    {"comments, blank lines and tabs",
     "&grp\n\n! a comment line\n\ti\t=\t5\t! five\n\n  x = 2.5 ! and more\n/ trailing text"},
    {"blanks between a name and its subscript", "&grp ia (2) = 5 /"},
    {"string repeats and nulls", "&grp ca = 2*'ab', , c = , /"},
    {"a value on the line after the name", "&grp i =\n 7 /"},
    {"values going on after a comma at a line end", "&grp ia = 1, 2,\n 3, 4 /"},
    {"group end in mixed case", "&Grp i = 1 &End"},
    {"an empty value list", "&grp i = /"},
    {"the group name must match as a whole", "&grpx i = 1 /\n&grp i = 2 /"},
    {"real forms in an array", "&grp xa = +1.5E+00 -2.5e-1 .5 5. 1+2 -0 /"},
    {"reals beyond the range of their kind", "&grp x = 1e39 xa = -1.0E+39, 1e-50 d = 1d309 da(2) = -1e400 /"},
    {"double precision digits",
     "&grp d = 0.30000000000000004 da = 1.7976931348623157D+308 4.9406564584124654E-324 2.2250738585072014d-308 /"},
    // Errors: the values before the error stay assigned.
    {"a string for an integer", "&grp i = 'a' /"},
    {"a missing equals sign", "&grp x = 1 i 5 /"},
    {"an unclosed subscript", "&grp ia(2 = 5 /"},
    {"an unknown name", "&grp i = 1 j = 2 /"},
    {"more values than the array has", "&grp ia = 1 2 3 4 5 6 /"},
    {"a repeat count beyond the array", "&grp ia = 6*1 /"},
    {"more values than the section has", "&grp ia(2:3) = 5 6 7 /"},
    {"two values for a scalar", "&grp i = 1, 2 /"},
    {"an index beyond the upper bound", "&grp ia(6) = 1 /"},
    {"an index below a lower bound", "&grp xc(-2) = 1 /"},
    {"a real for an integer", "&grp i = 1.5 /"},
    {"an undelimited string", "&grp c = abc /"},
    {"a bad logical", "&grp l = 7 /"},
    {"the group is missing", "&other i = 1 /"},
    {"an empty file", ""},
};

// Puts the whole table into one program, so gfortran compiles once per table. The "case N" line
// before each block is what by_case later splits the output at.
std::string fortran_nml_program(const std::vector<NmlCase>& cases) {
  std::string src = "program p\n  implicit none\n  integer :: out, u, ios, k, n\n";
  src += kFortranGroup;
  src += "  open(newunit=out, file='expected.txt')\n";
  for (std::size_t n = 0; n < cases.size(); ++n) {
    src += "  write(out,'(A)') 'case " + std::to_string(n) + "'\n";
    // The name is relative: run_fortran changes into the scratch folder before starting the
    // program, so the case files have to be there already.
    src += "  open(newunit=u, file='case" + std::to_string(n) + ".txt', status='old')\n";
    src += "  do n = 1, " + std::to_string(cases[n].reads) + "\n";
    // The same start values as Group::reset(), set again before each READ so that the second read
    // of a file shows only what it assigned itself.
    src += "    i = -1; ia = -1; ib = -1; x = -1; xa = -1; xc = -1; d = -1; da = -1\n"
           "    l = .false.; la = .false.; tx = .false.; c = 'zzzzzz'; ca = 'zzzzzz'\n";
    // With iostat a failed READ goes on to the dump, so the values assigned before the error are
    // compared too. Without it the program would stop at the first bad case.
    src += "    read(u, nml=grp, iostat=ios)\n";
    // Positive codes are written as "err" because the two runtimes need not number their errors
    // alike. Zero and negative codes, such as end of file, are compared as numbers.
    src += "    if (ios > 0) then\n      write(out,'(A)') 'ios err'\n    else\n"
           "      write(out,'(A,I0)') 'ios ', ios\n    end if\n";
    src += kFortranDump;
    src += "  end do\n  close(u)\n";
  }
  src += "  close(out)\nend program\n";
  return src;
}

// Runs the cases through gfortran and through the runtime and compares status and values.
void compare_with_gfortran(const std::string& name, const std::vector<NmlCase>& cases) {
  const fs::path dir = scratch_dir(name);
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const std::string in = cases[n].input;
    // A final newline is added except for the empty input, which has to stay a file of zero bytes
    // to test reading at end of file.
    write_text(dir / ("case" + std::to_string(n) + ".txt"), in.empty() ? in : in + "\n");
  }
  const std::string err = run_fortran(dir, fortran_nml_program(cases));
  // A failed ASSERT here returns from this helper only, so a caller that added steps after the
  // call would still run them.
  ASSERT_TRUE(err.empty()) << err;
  // A case for which the program printed nothing yields an empty string, which then fails the
  // comparison below instead of shifting the later cases.
  const auto want = by_case(read_text(dir / "expected.txt"), cases.size());

  Group g;
  // One description serves the whole loop because it refers to g, which is reset before each read.
  const NmlGroup nml = g.nml();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    OpenSpec spec;
    spec.file = (dir / ("case" + std::to_string(n) + ".txt")).string();
    spec.status = "OLD";
    ASSERT_EQ(OPEN(31, spec), 0) << last_iomsg();
    std::string got;
    for (int r = 0; r < cases[n].reads; ++r) {
      g.reset();
      const int ios = read_namelist(31, nml);
      // Builds the status line exactly as the Fortran program prints it, "ios err" or for instance
      // "ios 0", followed by the values.
      got += "ios " + (ios > 0 ? std::string("err") : std::to_string(ios)) + "\n" + g.dump();
    }
    ASSERT_EQ(CLOSE(31), 0);
    // EXPECT rather than ASSERT, so one differing case does not hide the ones after it.
    EXPECT_EQ(got, want[n]) << cases[n].what << "\ninput: " << cases[n].input;
  }
}

TEST(NmlRead, ReadsAsGfortranDoes) {
  // The macro skips by returning from the function it stands in, so it belongs in the test body
  // and not in compare_with_gfortran.
  KELVO_REQUIRE_GFORTRAN();
  compare_with_gfortran("nml_read", std::vector<NmlCase>(std::begin(kNmlCases), std::end(kNmlCases)));
}

// The first lines of an input followed by a line holding "/": how a bad line is searched for.
// Each prefix reads with the same status and values as in gfortran, so the search stops at
// the same line.
TEST(NmlRead, PrefixesReadAsGfortranDoes) {
  KELVO_REQUIRE_GFORTRAN();
  const char* inputs[] = {
      "&grp\n i = 3,\n c = 'ab\ncd'\n ia = 1, 2,\n 3\n zz = 1\n x = 2\n/",
      " text before\n&grp\n xa(2:3) = 1.5,\n  2.5 la = t\n f\n d = 1d0 ! comment\n ib(1,3) = 1\n/",
      "&grp ca(1) = 'x',\n  'y' ca(3)\n = 'z' tx =\n t l = .t\n/",
  };
  std::vector<std::string> texts;
  for (const char* in : inputs) {
    std::string lines = in;
    std::size_t p = 0;
    for (;;) {
      const std::size_t e = lines.find('\n', p);
      // Each line end gives one text: the first input has nine lines and yields nine, from "&grp"
      // plus "/" up to the full text with a further "/". The prefix ending in c = 'ab puts its
      // slash inside the open string, where it does not end the group.
      texts.push_back(lines.substr(0, e == std::string::npos ? lines.size() : e) + "\n/");
      if (e == std::string::npos) break;
      p = e + 1;
    }
  }
  std::vector<NmlCase> cases;
  // The cases keep pointers into the strings of texts, so this runs only once texts is complete; a
  // later push_back could move the strings and leave the pointers dangling.
  for (const auto& t : texts) cases.push_back({"a prefix", t.c_str()});
  compare_with_gfortran("nml_prefixes", cases);
}

// ---------------------------------------------------------------------------------------------
// The echo: gfortran's layout, and every bit back on reading.

// Values that break echoes: signed zeros, the extremes of single precision, denormals, runs of
// equal values of every length around the six-per-line wrap, quotes and blank strings.
void edge_values(Group& g) {
  // Written as a difference because 2147483648 does not fit an int.
  g.i = -2147483647 - 1;
  // Gives 7, 7, 3000000, 4000000, 5000000: a run of two followed by single values.
  for (int k = 1; k <= 5; ++k) g.ia(k) = k <= 2 ? 7 : 1000000 * k;
  int v = 0;
  for (int j = 1; j <= 2; ++j)
    for (int k = 0; k <= 2; ++k) g.ib(k, j) = ++v;
  g.x = -0.0f;
  g.xa(1) = 1e-38f;
  g.xa(2) = std::numeric_limits<float>::max();
  g.xa(3) = std::numeric_limits<float>::denorm_min();
  // Next to the 0.0 in xa(4) this compares equal but has other bits; an echo that joined the two
  // under one repeat count would lose the sign.
  g.xa(4) = 0.0f;
  g.xa(5) = -0.0f;
  g.xa(6) = 0.1f;
  g.xc.fill(1e10f);
  g.d = std::numeric_limits<double>::denorm_min();
  g.da(1) = 0.1;
  g.da(2) = -0.0;
  g.da(3) = std::numeric_limits<double>::max();
  g.l = true;
  // Elements 2 and 3 are not set here and keep what the caller's reset() gave them, so la reads T
  // F F T.
  g.la(1) = true;
  g.la(4) = true;
  g.tx = false;
  // Character(6) values hold six characters, as the reader leaves them.
  g.c = "it's  ";
  g.ca(1) = "      ";
  g.ca(2) = "a\"b   ";
  g.ca(3) = "      ";
}

// Turns the values of g into Fortran assignments. Reals are passed as bit patterns through
// transfer, so no decimal conversion comes in between: -0.0f has the bits 80000000, which f_int
// writes as (-2147483647-1).
std::string fortran_assignments(const Group& g) {
  std::string s;
  // The subscript is k + 1, which suits only arrays with lower bound one; ib and xc therefore have
  // loops of their own below.
  auto ints = [&](const std::string& name, const int* p, std::size_t n, bool array) {
    for (std::size_t k = 0; k < n; ++k)
      s += "  " + name + (array ? "(" + std::to_string(k + 1) + ")" : "") + " = " + f_int(p[k]) + "\n";
  };
  ints("i", &g.i, 1, false);
  ints("ia", g.ia.data(), 5, true);
  for (int j = 1; j <= 2; ++j)
    for (int k = 0; k <= 2; ++k)
      s += "  ib(" + std::to_string(k) + "," + std::to_string(j) + ") = " + f_int(g.ib(k, j)) + "\n";
  s += "  x = " + f_real(g.x) + "\n";
  for (int k = 1; k <= 6; ++k) s += "  xa(" + std::to_string(k) + ") = " + f_real(g.xa(k)) + "\n";
  for (int k = -1; k <= 1; ++k) s += "  xc(" + std::to_string(k) + ") = " + f_real(g.xc(k)) + "\n";
  s += "  d = " + f_double(g.d) + "\n";
  for (int k = 1; k <= 3; ++k) s += "  da(" + std::to_string(k) + ") = " + f_double(g.da(k)) + "\n";
  s += std::string("  l = ") + (g.l ? ".true." : ".false.") + "\n";
  for (int k = 1; k <= 4; ++k) s += "  la(" + std::to_string(k) + ") = " + (g.la(k) ? ".true." : ".false.") + "\n";
  s += std::string("  tx = ") + (g.tx ? ".true." : ".false.") + "\n";
  s += "  c = " + f_string(g.c) + "\n";
  for (int k = 1; k <= 3; ++k) s += "  ca(" + std::to_string(k) + ") = " + f_string(g.ca(k)) + "\n";
  return s;
}

TEST(NmlWrite, EchoHasGfortransLayout) {
  KELVO_REQUIRE_GFORTRAN();
  const fs::path dir = scratch_dir("nml_write");
  Group g;
  g.reset();
  edge_values(g);
  std::string err;
  // gfortran_echo declares the unit u itself, so the declarations passed in must not declare it
  // again.
  const std::string want = gfortran_echo(dir, kFortranGroup, fortran_assignments(g), "grp", err);
  ASSERT_TRUE(err.empty()) << err;
  EXPECT_EQ(runtime_echo(dir, 32, g.nml()), want);
}

// Integer(8) and complex objects, which only a hand-made group description holds.
TEST(NmlWrite, Integer8AndComplexAsGfortranAndBack) {
  KELVO_REQUIRE_GFORTRAN();
  const fs::path dir = scratch_dir("nml_kinds");
  long long k = std::numeric_limits<long long>::min();
  long long ka[2] = {5, 5};
  std::complex<float> z{1.0f, -2.5f};
  std::complex<float> za[3] = {{1e10f, 0.0f}, {1e10f, 0.0f}, {-0.0f, 0.1f}};
  // Built by hand from pointers to the locals above, so a read through it writes into them. The
  // last braces hold the bounds and are empty for a scalar.
  const auto group = [&] {
    return NmlGroup{"KINDS",
                    {NmlVar{"K", Kind::Integer8, &k, 0, {}}, NmlVar{"KA", Kind::Integer8, ka, 0, {Bounds(2)}},
                     NmlVar{"Z", Kind::Complex, &z, 0, {}}, NmlVar{"ZA", Kind::Complex, za, 0, {Bounds(3)}}}};
  };
  std::string src = "program p\n  implicit none\n  integer :: u\n  integer(8) :: k, ka(2)\n"
                    "  complex :: z, za(3)\n  namelist /kinds/ k, ka, z, za\n";
  src += "  k = " + f_int(k, true) + "\n  ka = 5\n";
  src += "  z = cmplx(" + f_real(z.real()) + ", " + f_real(z.imag()) + ")\n";
  for (int j = 0; j < 3; ++j)
    src += "  za(" + std::to_string(j + 1) + ") = cmplx(" + f_real(za[j].real()) + ", " + f_real(za[j].imag()) + ")\n";
  src += "  open(newunit=u, file='expected.txt', delim='apostrophe')\n  write(u, nml=kinds)\n  close(u)\nend program\n";
  const std::string err = run_fortran(dir, src);
  ASSERT_TRUE(err.empty()) << err;
  OpenSpec spec;
  spec.file = (dir / "got.txt").string();
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(36, spec), 0) << last_iomsg();
  ASSERT_EQ(write_namelist(36, group()), 0) << last_iomsg();
  // The unit stays open for the read further down, so its buffered output has to reach the file
  // before read_text opens that file separately.
  ASSERT_EQ(FLUSH(36), 0);
  EXPECT_EQ(read_text(dir / "got.txt"), read_text(dir / "expected.txt"));
  // And back.
  const long long k0 = k;
  const std::complex<float> za2 = za[2];
  // Cleared so that the checks below can pass only if the read really assigns these variables.
  k = 0;
  ka[0] = ka[1] = 0;
  za[2] = {};
  ASSERT_EQ(REWIND(36), 0);
  ASSERT_EQ(read_namelist(36, group()), 0) << last_iomsg();
  EXPECT_EQ(k, k0);
  EXPECT_EQ(ka[1], 5);
  // Compared as bits because za[2] has a real part of -0.0, which == would accept as 0.0.
  EXPECT_EQ(bits(za[2].real()), bits(za2.real()));
  EXPECT_EQ(bits(za[2].imag()), bits(za2.imag()));
  ASSERT_EQ(CLOSE(36), 0);
}

// Writes the echo of g and reads it back into a fresh group.
Group round_trip(const Group& g, const fs::path& file) {
  // nml() is not const, since a description can also be read into, so the const argument is copied
  // first.
  Group src = g;
  OpenSpec spec;
  spec.file = file.string();
  spec.status = "REPLACE";
  EXPECT_EQ(OPEN(33, spec), 0) << last_iomsg();
  EXPECT_EQ(write_namelist(33, src.nml()), 0) << last_iomsg();
  EXPECT_EQ(REWIND(33), 0);
  Group back;
  // Starts from the reset values, so an element missing from the echo shows up in the dump unless
  // the source held that same value.
  back.reset();
  NmlError e;
  EXPECT_EQ(read_namelist(33, back.nml(), &e), 0) << e.message << " at line " << e.line << ": " << e.text;
  EXPECT_EQ(CLOSE(33), 0);
  return back;
}

TEST(NmlWrite, EchoReadsBackBitIdentical) {
  const fs::path dir = scratch_dir("nml_round_trip");
  Group g;
  g.reset();
  edge_values(g);
  Group back = round_trip(g, dir / "echo.nml");
  EXPECT_EQ(back.dump(), g.dump());
  // Every element different from its neighbour, across several records.
  for (int k = 1; k <= 6; ++k) g.xa(k) = std::nextafter(1.0f, 2.0f) * static_cast<float>(k) / 3.0f;
  g.da(1) = 1.0 / 3.0;
  // This and da(1) are neighbouring doubles; an echo with too few digits would read both back as
  // the same number.
  g.da(2) = std::nextafter(1.0 / 3.0, 1.0);
  g.da(3) = 2.0 / 3.0;
  back = round_trip(g, dir / "echo2.nml");
  EXPECT_EQ(back.dump(), g.dump());
  // The comparison sees one ulp.
  back.xa(3) = std::nextafter(back.xa(3), INFINITY);
  EXPECT_NE(back.dump(), g.dump());
}

// ---------------------------------------------------------------------------------------------
// Bad input: status, line number, the line's text and a message; earlier values stay set.
TEST(NmlRead, ErrorGivesLineTextAndMessage) {
  const fs::path dir = scratch_dir("nml_error");
  struct Case {
    const char* input;
    int status;
    long line;
    const char* text;
    const char* message_part;
  };
  // Each input sets i = 3 before its fault, which the check of g.i in the loop relies on; a new
  // case must do the same.
  const Case cases[] = {
      {"&grp\n i = 3\n zz = 1\n/\n", ERR_LIST_SYNTAX, 3, " zz = 1", "Cannot match namelist object name zz"},
      {"&grp\n i = 3, ia = 1 2 3 4 5 6\n/\n", ERR_LIST_SYNTAX, 2, " i = 3, ia = 1 2 3 4 5 6", "6"},
      {"&grp i = 3\n ia(9) = 1 /\n", ERR_LIST_SYNTAX, 2, " ia(9) = 1 /", "out of range"},
      {"&grp i = 3\n x = 1.5.5 /\n", ERR_INPUT_CONVERSION, 2, " x = 1.5.5 /", "X"},
      {"&grp i = 3\n ia = 0*1 /\n", ERR_LIST_SYNTAX, 2, " ia = 0*1 /", "repeat"},
      {"&grp i = 3\n ib(1) = 1 /\n", ERR_LIST_SYNTAX, 2, " ib(1) = 1 /", "subscripts"},
      {"&grp i = 3\n ia(1:5:0) = 1 /\n", ERR_LIST_SYNTAX, 2, " ia(1:5:0) = 1 /", "stride"},
      {"&grp i = 3\n x 1 /\n", ERR_LIST_SYNTAX, 2, " x 1 /", "'='"},
      {"&grp i = 3\n c = 'abc\n", IOSTAT_END, 0, "", "End of file"},
  };
  Group g;
  const NmlGroup nml = g.nml();
  for (const auto& c : cases) {
    write_text(dir / "bad.nml", c.input);
    OpenSpec spec;
    spec.file = (dir / "bad.nml").string();
    spec.status = "OLD";
    ASSERT_EQ(OPEN(34, spec), 0);
    // Puts i back to -1, so the 3 checked below comes from this read and not from the previous
    // case.
    g.reset();
    NmlError e;
    EXPECT_EQ(read_namelist(34, nml, &e), c.status) << c.input;
    EXPECT_EQ(e.iostat, c.status) << c.input;
    EXPECT_EQ(e.line, c.line) << c.input;
    EXPECT_EQ(e.text, c.text) << c.input;
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
    EXPECT_EQ(g.i, 3) << c.input;  // assigned before the error
    if (c.status > 0) {
      EXPECT_NE(last_iomsg().find("bad.nml"), std::string::npos) << last_iomsg();
    }
    ASSERT_EQ(CLOSE(34), 0);
  }
}

// Names of the description are matched without case too, and the echo writes them in upper
// case as the runtime writes every name.
TEST(NmlRead, DescriptionNamesWithoutCase) {
  const fs::path dir = scratch_dir("nml_case");
  int alpha = 0;
  // Group and variable are in mixed case here while the input has &MIXED and alpha, so matching
  // must ignore case on both sides.
  const NmlGroup nml{"Mixed", {nml_var("Alpha", alpha)}};
  write_text(dir / "in.nml", "&MIXED alpha = 2 /\n");
  OpenSpec spec;
  spec.file = (dir / "in.nml").string();
  spec.status = "OLD";
  ASSERT_EQ(OPEN(37, spec), 0);
  ASSERT_EQ(read_namelist(37, nml), 0) << last_iomsg();
  EXPECT_EQ(alpha, 2);
  ASSERT_EQ(CLOSE(37), 0);
  spec.file = (dir / "out.nml").string();
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(37, spec), 0);
  ASSERT_EQ(write_namelist(37, nml), 0);
  ASSERT_EQ(CLOSE(37), 0);
  EXPECT_EQ(read_text(dir / "out.nml"), "&MIXED\n ALPHA=2          ,\n /\n");
}

TEST(NmlRead, RandomTextNeverCrashes) {
  const fs::path dir = scratch_dir("nml_random");
  // Mostly characters that mean something in a namelist, plus letters of the group's names, so
  // that many texts get past the first token. The newline lets errors fall on later lines.
  const char alphabet[] = "0123456789+-.eE*,/' \"()\n:TFtf_!&$=iaIAbxcl";
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::uint64_t seed = 99;
  auto next = [&] {
    // A linear congruential generator that relies on unsigned wraparound. The low bits of such a
    // generator repeat quickly, so the shift keeps the upper 31.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(seed >> 33);
  };
  Group g;
  const NmlGroup nml = g.nml();
  int errors = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text = "&grp ";
    const unsigned len = next() % 50;
    // The size less one leaves out the terminating zero of the literal.
    for (unsigned k = 0; k < len; ++k) text += alphabet[next() % (sizeof alphabet - 1)];
    write_text(dir / "random.nml", text + "\n");
    OpenSpec spec;
    spec.file = (dir / "random.nml").string();
    spec.status = "OLD";
    ASSERT_EQ(OPEN(35, spec), 0);
    g.reset();
    NmlError e;
    const int ios = read_namelist(35, nml, &e);
    EXPECT_TRUE(ios == 0 || ios == IOSTAT_END || ios == ERR_LIST_SYNTAX || ios == ERR_INPUT_CONVERSION)
        << ios << " for [" << text << "]";
    // The error record carries the status on success and at end of file too, not only for positive
    // codes.
    EXPECT_EQ(e.iostat, ios);
    if (ios > 0) {
      ++errors;
      // The line and its text are those of the input.
      std::vector<std::string> lines;
      std::size_t p = 0;
      for (std::size_t q; (q = text.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(text.substr(p, q - p));
      // The rest after the last newline is a line as well, and is empty when the text ends in one.
      // The newline added when writing the file is not part of text.
      lines.push_back(text.substr(p));
      // ASSERT, because the line number is used as an index just below and has to lie within lines
      // first.
      ASSERT_GE(e.line, 1) << text;
      ASSERT_LE(e.line, static_cast<long>(lines.size())) << text;
      EXPECT_EQ(e.text, lines[static_cast<std::size_t>(e.line - 1)]) << text;
      EXPECT_FALSE(e.message.empty());
    }
    ASSERT_EQ(CLOSE(35), 0);
  }
  // Guards the test itself: the checks on line and text run only for positive codes, so a good
  // share of the 1500 rounds must produce one.
  EXPECT_GT(errors, 100);
}

}  // namespace
}  // namespace kelvo::fio
