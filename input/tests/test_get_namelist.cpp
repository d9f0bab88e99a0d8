/*
 * Feeds small namelist texts to get_namelist and checks the values, the listing and the log files
 * it leaves. run_reader does the common work: it writes the text into its own folder, opens the
 * units, runs the reader until it returns or stops, and hands back what was written. The tests
 * then compare items with defaults, derived values and limits, or read the echo file case.log_nml2
 * back into a second KelvoInp. Some items live in module storage shared by every KelvoInp, so that
 * storage is reset before a run and left out of the comparisons.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include <cmath>

#include "platform/tests/scratch_files.hpp"
#include "input/get_namelist.hpp"
#include "services/text.hpp"
#include "platform/stop.hpp"

namespace {
namespace fs = std::filesystem;
using kelvo::input::KelvoInp;

// Returns the whole file as text, or an empty string when it cannot be opened, so a missing log
// shows up as a failed search and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The outcome of one reader run. A refused input stops with status 0, so the status alone does not
// tell success from failure; returned is set only when get_namelist came back to its caller.
struct ReaderRun {
  bool returned = false;
  int status = -1;
  std::string log;
  std::string listing;
  std::unique_ptr<KelvoInp> inp = std::make_unique<KelvoInp>();
};

// Runs the reader on an input text in a fresh folder, with the listing (unit 6) on a file.
ReaderRun run_reader(const std::string& name, const std::string& text) {
  // The name is the folder, and an existing one is wiped, so two runs need different names if the
  // files of both are to be looked at afterwards.
  const fs::path dir = kelvo::fio::test_support::work_root() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  // The units below are opened by relative names, so the folder must be current first. The block
  // after this line closes the stream, which puts the text on disk before unit 20 reads it.
  fs::current_path(dir);
  { std::ofstream(dir / "case.inp") << text; }
  ReaderRun r;
  // These items are global and not part of the new KelvoInp; without the reset, values from an
  // earlier test would carry over.
  kelvo::input::namelist_module = {};
  kelvo::FArray<float, 1> extra(100);
  // A failed ASSERT in here leaves only the lambda, so returned stays false and the caller's own
  // check on it ends the test.
  r.status = kelvo::run_until_stop([&] {
    kelvo::fio::OpenSpec lis;
    lis.file = "case.LIS";
    lis.status = "REPLACE";
    ASSERT_EQ(kelvo::fio::OPEN(6, lis), 0);
    kelvo::fio::OpenSpec in;
    in.file = "case.inp";
    in.status = "OLD";
    ASSERT_EQ(kelvo::fio::OPEN(20, in), 0);
    kelvo::fio::OpenSpec log;
    log.file = "case.log_nml";
    log.status = "REPLACE";
    ASSERT_EQ(kelvo::fio::OPEN(21, log), 0);
    kelvo::input::get_namelist(20, 21, *r.inp, extra);
    r.returned = true;
  });
  // Read only after the run is over, when its units have been closed and their text has reached
  // the files.
  r.log = slurp("case.log_nml");
  r.listing = slurp("case.LIS");
  // The scratch file must be gone however the run ended, by return or by stop.
  EXPECT_FALSE(fs::exists("scratch.nml")) << name;
  fs::current_path(old);
  return r;
}

TEST(GetNamelist, DefaultsAndDerivedItems) {
  // Values fill an array with the first index running fastest: 1,2,3 go to XLOAD(1:3,1) and 4,5,6
  // to XLOAD(1:3,2). That is why the first value of the second cut is 4.
  ReaderRun r = run_reader("defaults", "&KELVO_INP\n SPEEDX = 2.5, NLOAD = 2, XLOAD = 1,2,3, 4,5,6\n"
                                 " DETFRC = 'ship', IJET = 2, IRUD = 1 /\n");
  ASSERT_TRUE(r.returned) << r.listing;
  const KelvoInp& in = *r.inp;
  EXPECT_EQ(in.ALENGTH, 1.0f);
  EXPECT_EQ(in.REFSPEEDX, 2.5f);  // not given: the forward speed
  EXPECT_EQ(in.ISPLINE(0), 1);
  EXPECT_EQ(in.DAMPRAMP(1), 1.0f);
  EXPECT_EQ(in.DAMPRAMP(3), 0.0f);
  EXPECT_EQ(in.DAMPRAMP(6), 1.0f);
  EXPECT_EQ(in.NLOAD1, 2);        // ICOMP defaults to (1, 0, 0)
  EXPECT_EQ(in.XLOAD1(1, 2), 4.0f);
  EXPECT_EQ(in.NLOAD2, 0);
  constexpr float M = std::numeric_limits<float>::max();
  EXPECT_EQ(in.BOXLOAD1(1, 2), 4.0f);  // boxes built from the x of the cuts
  // Only the first slot comes from the cut. The 5 and 6 given for it are not used here; the next
  // two slots hold the largest finite float with opposite signs.
  EXPECT_EQ(in.BOXLOAD1(2, 2), M);
  EXPECT_EQ(in.BOXLOAD1(3, 2), -M);
  // IRUD comes back as the sum of the rudders and jets given, 1 + 2 = 3.
  EXPECT_EQ(in.IRUD, 3);
  // Text items are padded with blanks to their fixed length, 200 here, so only the leading
  // characters are compared.
  EXPECT_EQ(in.FILEFRC.substr(0, 14), "ship_total.frc");
  EXPECT_EQ(in.FILEFRC.size(), 200u);
  EXPECT_NE(r.log.find("Reading namelist data from: case.inp"), std::string::npos);
  EXPECT_TRUE(fs::exists(kelvo::fio::test_support::work_root() / "defaults" / "case.log_nml2"));
}

TEST(GetNamelist, UnsetFileNamesMeanNoFile) {
  // DETFRC and FILLD have no default: left unset they are blank, and blank is no file
  ReaderRun r = run_reader("unset_names", "&KELVO_INP IFOUT(3) = 1, ILOUT(2) = 1 /\n");
  ASSERT_TRUE(r.returned) << r.listing;
  EXPECT_EQ(r.inp->FILEFRC.substr(0, 2), "0 ");
  // Both switches were given as 1; the reader turns them off because there is no file name to
  // write to.
  EXPECT_EQ(r.inp->IFOUT(3), 0);
  EXPECT_EQ(r.inp->ILOUT(2), 0);
  EXPECT_EQ(r.inp->DETFRC, std::string(200, ' '));
}

TEST(GetNamelist, ValuesSectionsRepeatsAndQuotes) {
  // Covers a title before the group, lower-case names and list syntax. 3*1.5 fills elements 1 to
  // 3, the empty place between two commas skips element 4, and 7.0 lands in element 5. The doubled
  // apostrophe stands for one, and the text after the exclamation mark is dropped.
  ReaderRun r = run_reader("values", "some title line\n&kelvo_inp\n sdis0 = 3*1.5, , 7.0\n XLOAD(1:3,2) = 9, 8, 7\n"
                               " FILEWP = 'it''s here' ! a comment\n ISPLINE(0) = 5 /\n");
  ASSERT_TRUE(r.returned) << r.listing;
  const KelvoInp& in = *r.inp;
  EXPECT_EQ(in.SDIS0(1), 1.5f);
  EXPECT_EQ(in.SDIS0(3), 1.5f);
  EXPECT_EQ(in.SDIS0(4), 0.0f);  // null value: unchanged
  EXPECT_EQ(in.SDIS0(5), 7.0f);
  EXPECT_EQ(in.XLOAD(2, 2), 8.0f);
  EXPECT_EQ(in.FILEWP.substr(0, 11), "it's here  ");
  EXPECT_EQ(in.ISPLINE(0), 5);
  // Setting element 0 must leave its neighbour at the default of 1.
  EXPECT_EQ(in.ISPLINE(1), 1);
}

TEST(GetNamelist, FailuresEndTheRunWithStatusZero) {
  struct Case {
    const char* name;
    const char* text;
    const char* where;      // "log+listing" or "listing"
    const char* expected;   // text that must appear
  };
  // Several cases sit one past a limit, such as 1001 waves against 1000 or 201 sections against
  // 200. Rudders and jets are refused on their sum, 60 + 41 = 101. In limit_first an unknown item
  // follows the excessive count, and the limit message must still appear. The runs of blanks in
  // the expected texts are the fixed width of the printed integers and must be kept.
  const Case cases[] = {
      {"bad_line3", "&KELVO_INP\n SPEEDX = 1.0\n NOSUCHITEM = 3\n GRAV = 9.81 /\n", "log+listing",
       "reading line            3\n NOSUCHITEM = 3"},
      {"bad_line1", "SPEEDX = 1.0\n/\n", "log+listing", "reading line            1\nSPEEDX = 1.0"},
      {"late_start", "title\n&KELVO_INP\n GRAV = x /\n", "log+listing", "reading line            1\ntitle"},
      {"too_many_waves", "&KELVO_INP NOMEGA = 1001 /\n", "listing",
       "wave components is beyond the limit of         1000"},
      {"irestyp", "&KELVO_INP IRESTYP = 2 /\n", "listing", "ERROR: Invalid input value for IRESTYP,"},
      {"limit_first", "&KELVO_INP\n NREL = 101\n BAD = 1 /\n", "listing", "relative motion points is beyond"},
      {"nload_held", "&KELVO_INP NLOAD1 = 100 /\n", "listing", "NLOAD1 =          100"},
      {"rudders_held", "&KELVO_INP IRUD = 60, IJET = 41 /\n", "listing", "IRUD + IJET =          101"},
      {"sections_held", "&KELVO_INP M2D_NSECT = 201 /\n", "listing", "M2D_NSECT =          201"},
      {"pressure_areas_held", "&KELVO_INP PAE_NELEM = 5001 /\n", "listing", "PAE_NELEM =         5001"},
      {"sections_negative", "&KELVO_INP M2D_NSECT = -1 /\n", "listing", "M2D_NSECT =           -1"},
      {"anchors_held", "&KELVO_INP ANC_NELEM = 101 /\n", "listing", "ANC_NELEM =          101"},
  };
  for (const Case& c : cases) {
    ReaderRun r = run_reader(c.name, c.text);
    EXPECT_FALSE(r.returned) << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << ":\n" << r.listing;
    // The listing is checked for every case; this column only adds the same check on the log.
    if (std::strcmp(c.where, "log+listing") == 0) {
      EXPECT_NE(r.log.find(c.expected), std::string::npos) << c.name << ":\n" << r.log;
    }
    // A refused input must leave no echo file behind.
    EXPECT_FALSE(fs::exists(kelvo::fio::test_support::work_root() / c.name / "case.log_nml2")) << c.name;
  }
}

TEST(GetNamelist, EchoReadsBackToIdenticalValues) {
  // 0.1 and 9.80665 have no exact binary form, so they survive only if the echo prints enough
  // digits. The negative zero tests the sign, and the title tests quotes inside a text.
  ReaderRun r = run_reader("echo", "&KELVO_INP SPEEDX = 0.1, GRAV = 9.80665, SDIS0(7) = -0.0, DENSITY = 1.025e3,\n"
                             " TITLEVTF = 'a \"b\" c', MFFB(3) = -4 /\n");
  ASSERT_TRUE(r.returned) << r.listing;
  const fs::path dir = kelvo::fio::test_support::work_root() / "echo";
  // No defaults are set here, so the values compared below come from the echo and not from a
  // second run of the default code.
  auto back = std::make_unique<KelvoInp>();
  kelvo::fio::OpenSpec in;
  in.file = (dir / "case.log_nml2").string();
  in.status = "OLD";
  ASSERT_EQ(kelvo::fio::OPEN(30, in), 0);
  const auto group = kelvo::input::kelvo_inp_group(*back);
  ASSERT_EQ(kelvo::fio::read_namelist(30, group), 0) << kelvo::fio::last_iomsg();
  ASSERT_EQ(kelvo::fio::CLOSE(30), 0);
  // every item, element by element, bit for bit
  const auto a = kelvo::input::kelvo_inp_table(*r.inp);
  const auto b = kelvo::input::kelvo_inp_table(*back);
  // Pins the number of items: adding or removing one in the table means changing this count too.
  ASSERT_EQ(a.size(), 342u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& va = a[i].var;
    const auto& vb = b[i].var;
    // The number of elements is the product of the extents; a scalar has no bounds and keeps n =
    // 1. Bounds 0:4 and 1:3 would give 5 * 3 = 15.
    std::size_t n = 1;
    for (const auto& bd : va.bounds) n *= static_cast<std::size_t>(bd.extent());
    // Strings are objects with their own storage, so they are compared one by one; comparing their
    // bytes would compare pointers.
    if (va.kind == kelvo::fio::Kind::Character) {
      for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(static_cast<std::string*>(va.data)[k], static_cast<std::string*>(vb.data)[k]) << va.name;
    } else {
      const std::size_t bytes = va.kind == kelvo::fio::Kind::Logical ? sizeof(bool) : 4;
      if (va.data == vb.data) continue;  // module items: same storage
      // Comparing bytes tells -0.0 from 0.0, which the == operator would take as equal.
      ASSERT_EQ(std::memcmp(va.data, vb.data, n * bytes), 0) << va.name;
    }
  }
  EXPECT_TRUE(std::signbit(back->SDIS0(7)));
}
}  // namespace

namespace {
// The echo is read by gfortran's own namelist reader, written back by it, and that file read
// by ours: every item must come back bit for bit.
TEST(GetNamelist, EchoIsInterchangeableWithGfortran) {
  // The shell returns zero only if the compiler can be started; otherwise the test is skipped, not
  // failed.
  if (std::system("gfortran --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gfortran not found";
  // 3.4e38 lies just under the largest float, so the two-digit exponent has to survive both
  // writers.
  ReaderRun r = run_reader("gfortran_echo", "&KELVO_INP SPEEDX = 0.1, GRAV = 9.80665, SDIS0(7) = -0.0,\n"
                                            " TITLEVTF = 'it''s', MFFB(3) = -4, DENSITY = 3.4e38 /\n");
  ASSERT_TRUE(r.returned) << r.listing;
  const fs::path dir = kelvo::fio::test_support::work_root() / "gfortran_echo";
  // Used only for the names, kinds and bounds in its table; its values are never looked at.
  auto decl = std::make_unique<KelvoInp>();
  const auto table = kelvo::input::kelvo_inp_table(*decl);
  std::ostringstream f;
  f << "program echo\n  implicit none\n";
  std::string names;
  for (const auto& row : table) {
    const auto& v = row.var;
    switch (v.kind) {
      case kelvo::fio::Kind::Integer: f << "  integer :: "; break;
      case kelvo::fio::Kind::Real: f << "  real :: "; break;
      case kelvo::fio::Kind::Logical: f << "  logical :: "; break;
      default: f << "  character(len=" << v.char_len << ") :: "; break;
    }
    f << v.name;
    // Both bounds are written out because Fortran starts at 1 by default, while ISPLINE, for one,
    // starts at 0.
    if (!v.bounds.empty()) {
      f << "(";
      for (std::size_t d = 0; d < v.bounds.size(); ++d)
        f << (d ? "," : "") << v.bounds[d].lo << ":" << v.bounds[d].hi;
      f << ")";
    }
    f << "\n";
    // Each name gets a line of its own, joined by the continuation sign, since all of them
    // together would exceed the line length of free-form Fortran.
    names += (names.empty() ? "" : ", &\n    ") + v.name;
  }
  f << "  namelist /KELVO_INP/ " << names << "\n";
  // The apostrophe delimiter makes gfortran write texts in quotes, as namelist input requires, and
  // double the one inside it's.
  f << "  open(10, file='case.log_nml2', status='old')\n  read(10, nml=KELVO_INP)\n  close(10)\n"
    << "  open(11, file='back.nml', status='replace', delim='apostrophe')\n  write(11, nml=KELVO_INP)\n"
    << "  close(11)\nend program\n";
  { std::ofstream(dir / "echo.f90") << f.str(); }
  // The parts are chained, so a failed compile or a failed read in the Fortran program gives a
  // nonzero result and ends the test here.
  const std::string cmd = "cd '" + dir.string() + "' && gfortran -o echo echo.f90 && ./echo";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  auto back = std::make_unique<KelvoInp>();
  kelvo::fio::OpenSpec in;
  in.file = (dir / "back.nml").string();
  in.status = "OLD";
  ASSERT_EQ(kelvo::fio::OPEN(31, in), 0);
  ASSERT_EQ(kelvo::fio::read_namelist(31, kelvo::input::kelvo_inp_group(*back)), 0) << kelvo::fio::last_iomsg();
  ASSERT_EQ(kelvo::fio::CLOSE(31), 0);
  const auto a = kelvo::input::kelvo_inp_table(*r.inp);
  const auto b = kelvo::input::kelvo_inp_table(*back);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& va = a[i].var;
    const auto& vb = b[i].var;
    if (va.data == vb.data) continue;  // module items
    std::size_t n = 1;
    for (const auto& bd : va.bounds) n *= static_cast<std::size_t>(bd.extent());
    if (va.kind == kelvo::fio::Kind::Character) {
      for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(static_cast<std::string*>(va.data)[k], static_cast<std::string*>(vb.data)[k]) << va.name;
    } else {
      const std::size_t bytes = va.kind == kelvo::fio::Kind::Logical ? sizeof(bool) : 4;
      ASSERT_EQ(std::memcmp(va.data, vb.data, n * bytes), 0) << va.name;
    }
  }
  EXPECT_EQ(back->TITLEVTF.substr(0, 5), "it's ");
  EXPECT_EQ(back->DENSITY, 3.4e38f);
}
}  // namespace

// The slender-element items: absent, they leave no model and zero arrays at their capacities;
// given, the counts at their capacities pass and the values land in the first slots.
TEST(GetNamelist, SlenderElementItems) {
  ReaderRun none = run_reader("slender_none", "&KELVO_INP SPEEDX = 1.0 /\n");
  ASSERT_TRUE(none.returned) << none.listing;
  const KelvoInp& a = *none.inp;
  EXPECT_EQ(a.MOR_TOPSEL, 0);
  EXPECT_EQ(kelvo::services::trimmed(a.MOR_PATH), "0");
  EXPECT_EQ(a.M2D_NSECT + a.PAE_NELEM + a.ANC_NELEM + a.TLP_NELEM, 0);
  EXPECT_EQ(a.M2D_DIAM.size(), 200u);
  EXPECT_EQ(a.PAE_DIAM.size(), 5000u);
  EXPECT_EQ(a.ANC_KH.size(), 100u);
  EXPECT_EQ(a.TLP_K.size(), 100u);
  float sum = 0;
  // A sum of absolute values is zero only if every element is zero, as positive and negative
  // entries cannot cancel.
  for (int i = 1; i <= 200; ++i) sum += std::fabs(a.M2D_DIAM(i)) + std::abs(a.M2D_SREF(i));
  for (int i = 1; i <= 5000; ++i) sum += std::fabs(a.PAE_X(i));
  for (int i = 1; i <= 100; ++i) sum += std::fabs(a.ANC_PRETEN(i)) + std::fabs(a.TLP_LENGTH(i));
  EXPECT_EQ(sum, 0.0f);

  // These counts equal the array sizes and must pass; one more, such as 201 or 5001, is refused in
  // the test of failures.
  ReaderRun full = run_reader("slender_full", "&KELVO_INP MOR_TOPSEL = 1, MOR_PATH = 'beams.FEM',\n"
                                              " M2D_NSECT = 200, PAE_NELEM = 5000, ANC_NELEM = 100, TLP_NELEM = 100,\n"
                                              " M2D_DIAM = 1.5, 2.5, M2D_NSUB = 4, TLP_PRETEN(3) = 7.0 /\n");
  ASSERT_TRUE(full.returned) << full.listing;
  const KelvoInp& b = *full.inp;
  EXPECT_EQ(b.MOR_TOPSEL, 1);
  EXPECT_EQ(kelvo::services::trimmed(b.MOR_PATH), "beams.FEM");
  EXPECT_EQ(b.M2D_NSECT, 200);
  EXPECT_EQ(b.PAE_NELEM, 5000);
  EXPECT_EQ(b.M2D_DIAM(1), 1.5f);
  EXPECT_EQ(b.M2D_DIAM(2), 2.5f);
  // Two values were given for 200 places, so the third keeps its zero.
  EXPECT_EQ(b.M2D_DIAM(3), 0.0f);
  EXPECT_EQ(b.M2D_NSUB(1), 4);
  EXPECT_EQ(b.TLP_PRETEN(3), 7.0f);
}
