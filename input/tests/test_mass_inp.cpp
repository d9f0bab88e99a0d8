/*
 * Feeds small &MASS_INP texts to READ_MASS_INP and checks what comes back in the caller's
 * variables, in the shared mass_module and on the listing. Each text goes to a ship.mass file in
 * its own folder, and the reader runs under run_until_stop, so a fatal message ends only the
 * callback and the test can go on to inspect the listing. Results arrive by two routes: loads,
 * mass and gyration through the argument bundle, mass matrices through mass_module, which outlives
 * a single read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/scratch_files.hpp"
#include "input/mass_inp.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace {
namespace fs = std::filesystem;
using kelvo::FArray;
using kelvo::input::mass_module;

// Owns the storage behind the argument bundle. Results are read from these members after the call,
// so a Caller must outlive the read.
struct Caller {
  int NLOAD1 = 0, NLOAD2 = 0, NLOAD3 = 0;
  FArray<int, 1> ILOUT{{1, 40}};
  FArray<float, 2> XLOAD1{{1, 3}, {1, 99}}, XLOAD2{{1, 3}, {1, 99}}, XLOAD3{{1, 3}, {1, 99}};
  FArray<float, 2> BOXLOAD1{{1, 6}, {1, 99}}, BOXLOAD2{{1, 6}, {1, 99}}, BOXLOAD3{{1, 6}, {1, 99}};
  // Non-zero start values make an untouched item distinguishable from a cleared one.
  float MASS = 5.0f, XCG = 1.0f, YCG = 2.0f, ZCG = 3.0f;
  float gyration[6] = {1, 1, 1, 1, 1, 1};
  kelvo::input::MassInpArgs args() {
    return {NLOAD1, NLOAD2, NLOAD3, ILOUT, XLOAD1, XLOAD2, XLOAD3, BOXLOAD1, BOXLOAD2, BOXLOAD3,
            MASS, XCG, YCG, ZCG, gyration};
  }
};

struct Outcome {
  bool returned = false;
  // Starts at a value other than the 0 expected on success, so a status that was not set shows up.
  int status = -99;
  std::string listing;
};

// The default density of 2 makes a missing division visible, since dividing by 1 would change
// nothing.
Outcome read_mass(const char* test, const std::string& text, Caller& c, float density = 2.0f) {
  const fs::path dir = kelvo::fio::test_support::work_root() / test;
  fs::remove_all(dir);
  fs::create_directories(dir);
  { std::ofstream(dir / "ship.mass") << text; }
  Outcome o;
  kelvo::fio::OpenSpec lis;
  lis.file = (dir / "list.txt").string();
  lis.status = "REPLACE";
  std::string file = (dir / "ship.mass").string();
  file.append(3, ' ');  // trailing blanks of the name field are ignored
  const int stop = kelvo::run_until_stop([&] {
    EXPECT_EQ(kelvo::fio::OPEN(6, lis), 0);
    kelvo::input::READ_MASS_INP(c.args(), density, o.status, file);
    o.returned = true;
  });
  // The stop code is 0 for a refused file as well as for a normal return, so o.returned is what
  // tells the two apart.
  EXPECT_EQ(stop, 0);
  (void)kelvo::fio::CLOSE(10);
  std::ifstream f(dir / "list.txt");
  std::stringstream s;
  s << f.rdbuf();
  o.listing = s.str();
  return o;
}

TEST(MassInp, MatrixRowByRowDividedByDensity) {
  Caller c;
  std::string text = "&MASS_INP MASSMAT =";
  // Element (i,j) receives 6(i-1)+j when filled by rows, so (2,1) gets 7; filled by columns it
  // would get 2.
  for (int i = 1; i <= 36; ++i) text.append(1, ' ').append(std::to_string(i));
  text += " /\n";
  Outcome o = read_mass("matrix", text, c);
  ASSERT_TRUE(o.returned) << o.listing;
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(mass_module.RIGID_MASS_MATRIX(1, 2), 1.0f);   // 2 / 2
  EXPECT_EQ(mass_module.RIGID_MASS_MATRIX(2, 1), 3.5f);   // 7 / 2
  EXPECT_EQ(c.MASS, 5.0f);
  EXPECT_EQ(c.gyration[3], 0.0f);
  EXPECT_TRUE(mass_module.CUT_MASS_MATRICES.empty());

  // a second file without the matrix inherits nothing of the first
  Caller d;
  o = read_mass("matrix2", "&MASS_INP MASS = 7 /\n", d);
  ASSERT_TRUE(o.returned);
  EXPECT_EQ(d.MASS, 7.0f);
  // The first read left 3.5 here. Zero proves that the reader resets the shared matrix when the
  // item is absent.
  EXPECT_EQ(mass_module.RIGID_MASS_MATRIX(2, 1), 0.0f);
}

// XLOAD1 fills in triples, giving sections at x = 10 and x = 20. A box limit left out of the file
// becomes the section's own x for element 1 and plus or minus 1e30 for the others, while the given
// 15 stays.
TEST(MassInp, DefaultBoxesAndCutMatrices) {
  Caller c;
  c.BOXLOAD1(1, 3) = 42.0f;  // beyond the count: kept
  Outcome o = read_mass("boxes",
                        "&MASS_INP NLOAD1 = 2, XLOAD1 = 10, 0, 0, 20, 0, 0, BOXLOAD1(2,1) = 15,\n"
                        " SECMAT(37) = 8.0 /\n",
                        c);
  ASSERT_TRUE(o.returned) << o.listing;
  EXPECT_EQ(c.BOXLOAD1(1, 1), 10.0f);
  EXPECT_EQ(c.BOXLOAD1(2, 1), 15.0f);
  EXPECT_EQ(c.BOXLOAD1(3, 1), -1.0e30f);
  EXPECT_EQ(c.BOXLOAD1(1, 2), 20.0f);
  EXPECT_EQ(c.BOXLOAD1(2, 2), 1.0e30f);
  EXPECT_EQ(c.BOXLOAD1(1, 3), 42.0f);
  ASSERT_EQ(mass_module.CUT_MASS_MATRICES.extent(3), 2);
  // SECMAT(37) is the first element after the 36 of section 1, hence (1,1) of section 2: 8 / 2 =
  // 4.
  EXPECT_EQ(mass_module.CUT_MASS_MATRICES(1, 1, 2), 4.0f);
}

TEST(MassInp, FailuresEndTheRun) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"limit", "&MASS_INP NLOAD2 = 100 /\n", "Error: Maximum number of load cross sections\n        at each direction is:          99"},
      {"unreadable", "&MASS_INP NOPE = 1 /\n", "Not able to read mass information."},
      {"flexible", "&MASS_INP NFLEX = 2 /\n", "NFLEX must be 0"},
  };
  for (const Case& k : cases) {
    Caller c;
    Outcome o = read_mass(k.name, k.text, c);
    EXPECT_FALSE(o.returned) << k.name;
    EXPECT_NE(o.listing.find(k.expected), std::string::npos) << k.name << ": " << o.listing;
  }
  // Done by hand because read_mass always writes a ship.mass, and this case needs a name that does
  // not exist.
  Caller c;
  Outcome o;
  kelvo::fio::OpenSpec lis;
  const fs::path dir = kelvo::fio::test_support::work_root();
  lis.file = (dir / "missing.txt").string();
  lis.status = "REPLACE";
  EXPECT_EQ(kelvo::run_until_stop([&] {
              EXPECT_EQ(kelvo::fio::OPEN(6, lis), 0);
              kelvo::input::READ_MASS_INP(c.args(), 1.0f, o.status, "no_such.mass");
              o.returned = true;
            }),
            0);
  EXPECT_FALSE(o.returned);
  std::ifstream f(dir / "missing.txt");
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "Not able to open mass file: no_such.mass");
}
}  // namespace
