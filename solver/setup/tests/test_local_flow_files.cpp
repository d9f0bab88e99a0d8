// What the steady local flow writes: the force coefficients in physical units on the
// ship-parameter file, the VM file of acceleration pressures, the detail record, the stop on a
// VM file that cannot be opened, and the main program's entry.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/messages.hpp"
#include "solver/flow/tests/bvp_fixture.hpp"
#include "solver/setup/tests/local_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr int kShipUnit = 24, kDetailUnit = 77;

// A half box hull (5 x 5 panels a face), a dry hull sheet above it and a free-surface sheet.
pf::Model box_model() {
  pf::Model m = model(pf::half_box(1.0, 0.2, 0.3, 5), 1);
  m.patches.push_back(pf::plane(5, 5, 2, 0, {0, 0.2, 0.05}, {0.2, 0, 0}, {0, 0, 0.02}));
  m.patches.push_back(pf::plane(4, 3, 3, 0, {-0.3, 0.2, 0}, {0.4, 0, 0}, {0, 0.15, 0}));
  return m;
}

// A stored "inverse times rows" of both systems with a strong diagonal, m-terms and a steady
// flow, so that every coefficient matrix has entries.
void fill_system() {
  const int n = arrays.ntot;
  Lcg rnd;
  for (auto* f : {&arrays.bvp_lu, &arrays.bvp_lu_asym})
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) (*f)(i, j) = static_cast<float>((i == j ? 1.0 : 0.0) + 0.05 * rnd.next());
  for (int k = 1; k <= n; ++k)
    for (int m = 1; m <= arrays.nmot; ++m) arrays.mterm(m, k) = static_cast<float>(0.3 * rnd.next());
  arrays.fvx.fill(0.4f);
  arrays.bf_vz.fill(-0.1f);
}

std::vector<double> numbers(const std::string& line, std::size_t width) {
  std::vector<double> v;
  for (std::size_t i = 0; i + width <= line.size(); i += width) v.push_back(std::stod(line.substr(i, width)));
  return v;
}

int open_file(int unit, const std::string& name) {
  fio::OpenSpec s;
  s.file = name;
  s.status = "REPLACE";
  return fio::OPEN(unit, s);
}

class LocalFlowFiles : public LocalFlowTest {
 protected:
  void SetUp() override {
    LocalFlowTest::SetUp();
    result_files = {};
    load(box_model(), -1);
    fill_system();
  }
  void TearDown() override {
    result_files = {};
    LocalFlowTest::TearDown();
  }
};

// Rows of QA = DENSITY local_added_mass L^(3 + ri + rj), QB = DENSITY sqrt(GRAV) local_damping L^(2.5 + ...), QR =
// DENSITY GRAV local_stiffness L^(2 + ...), each after its label, in (1P,100E12.3).
TEST_F(LocalFlowFiles, CoefficientsArePrintedInPhysicalUnits) {
  ASSERT_EQ(open_file(kShipUnit, "ship.par"), 0);
  LocalArgs a = args();
  a.shippar_unit = kShipUnit;
  a.DENSITY = 1000.0f;
  a.GRAV = 9.81f;
  a.ALENGTH = 2.0f;
  ASSERT_FALSE(run_local(a).stopped);
  ASSERT_EQ(fio::CLOSE(kShipUnit), 0);
  const auto lines = lines_of("ship.par");
  ASSERT_EQ(lines.size(), 21u);
  struct Block {
    const char* label;
    const FArray<float, 2>* m;
    double factor, power;
  };
  const Block blocks[3] = {{" RLA:", &arrays.local_added_mass, 1000.0, 3.0},
                           {" RLB:", &arrays.local_damping, 1000.0 * std::sqrt(9.81), 2.5},
                           {" RLC:", &arrays.local_stiffness, 1000.0 * 9.81, 2.0}};
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(lines[static_cast<std::size_t>(7 * b)], blocks[b].label);
    for (int i = 1; i <= 6; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(7 * b + i)];
      ASSERT_EQ(line.size(), 72u) << line;
      const auto v = numbers(line, 12);
      for (int j = 1; j <= 6; ++j) {
        const double r = (i > 3) + (j > 3);
        const double ref = blocks[b].factor * (*blocks[b].m)(i, j) * std::pow(2.0, blocks[b].power + r);
        EXPECT_NEAR(v[static_cast<std::size_t>(j - 1)], ref, 6e-4 * std::abs(ref) + 1e-30) << blocks[b].label << i << j;
      }
      EXPECT_EQ(line.substr(0, 12), fio::fstr("(1P,E12.3)", static_cast<float>(v[0])));
    }
  }
  // the module arrays stay nondimensional: local_added_mass(3, 3) is the positive heave added mass
  EXPECT_NE(arrays.local_added_mass(3, 3), 0.0f);
}

// The VM file: "isym nmot", then per collocation point of every hull sheet, wet or dry, 13
// values in (100F13.6): point, area, normal and DENSITY ploc_acc.
TEST_F(LocalFlowFiles, VmFileHoldsEveryHullPointWithZerosOnTheDrySheet) {
  const pm::Grid& g = pm::grid;
  LocalArgs a = args();
  a.DENSITY = 2.0f;
  a.FILE_APRS = "vm.dat";
  int vm = 0;
  a.vm_unit = &vm;
  ASSERT_FALSE(run_local(a).stopped);
  EXPECT_GE(vm, 130);
  const auto lines = lines_of("vm.dat");
  ASSERT_FALSE(lines.empty());
  {
    std::istringstream in(lines[0]);
    int isym = 0, nmot = 0;
    in >> isym >> nmot;
    EXPECT_EQ(isym, 1);
    EXPECT_EQ(nmot, 6);
  }
  const auto sheet = sheet_of_unknown();
  std::size_t row = 1;
  int dry = 0;
  for (int k = 1; k <= arrays.ntot; ++k) {
    if (g.KP(sheet[static_cast<std::size_t>(k)]) != 2 || g.indom(k) != 1) continue;
    ASSERT_LT(row, lines.size());
    const std::string& line = lines[row++];
    ASSERT_EQ(line.size(), 13u * 13u);
    const auto v = numbers(line, 13);
    const float expect[7] = {g.xct(1, k), g.xct(2, k), g.xct(3, k), g.panel_moments(1, k),
                             g.nvec(1, k), g.nvec(2, k), g.nvec(3, k)};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(v[static_cast<std::size_t>(i)], expect[i], 6e-7) << k;
    for (int m = 1; m <= 6; ++m) EXPECT_NEAR(v[static_cast<std::size_t>(6 + m)], 2.0 * arrays.ploc_acc(m, k), 6e-7);
    if (g.MP(sheet[static_cast<std::size_t>(k)]) != 1) {
      ++dry;
      for (int m = 1; m <= 6; ++m) EXPECT_EQ(v[static_cast<std::size_t>(6 + m)], 0.0) << k;
    }
  }
  EXPECT_EQ(row, lines.size());
  EXPECT_EQ(dry, 25);
}

TEST_F(LocalFlowFiles, VmFileThatCannotBeOpenedStopsTheRun) {
  LocalArgs a = args();
  a.FILE_APRS = "no/such/folder/vm.dat";
  a.FILESTATUS = "new";
  const auto out = run_local(a);
  EXPECT_TRUE(out.stopped);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.text, " ERROR: Error detected in LOCAL:\n Not able to open: no/such/folder/vm.dat\n");

  // "0": no file and the unit left as it was
  a.FILE_APRS = "0";
  int vm = -7;
  a.vm_unit = &vm;
  EXPECT_FALSE(run_local(a).stopped);
  EXPECT_EQ(vm, -7);
}

// The detail record of each mode at the detail point; none for a point off the wet hull.
TEST_F(LocalFlowFiles, DetailRecordOfEveryModeAtAWetHullPoint) {
  const pm::Grid& g = pm::grid;
  const int p = g.types.bodpan_list[7];
  for (const bool splines : {true, false}) {
    SCOPED_TRACE(splines ? "B-spline variant" : "finite-difference variant");
    ASSERT_EQ(open_file(kDetailUnit, "detail.pan"), 0);
    LocalArgs a = args();
    a.SPLINES = splines;
    a.detail_point = p;
    a.detail_unit = kDetailUnit;
    ASSERT_FALSE(run_local(a).stopped);
    ASSERT_EQ(fio::CLOSE(kDetailUnit), 0);
    const auto lines = lines_of("detail.pan");
    ASSERT_EQ(lines.size(), 6u * 14u);
    for (int m = 1; m <= 6; ++m) {
      const std::size_t b = 14u * static_cast<std::size_t>(m - 1);
      std::ostringstream mode;
      mode << " Local flow mode: " << std::setw(12) << m;  // gfortran: an integer takes 12 columns
      EXPECT_EQ(lines[b], "");
      EXPECT_EQ(lines[b + 1], mode.str());
      EXPECT_EQ(lines[b + 3], " Unit velocity...");
      EXPECT_EQ(lines[b + 9], " Unit displacement...");
      const char* labels[8] = {" potxi1 = ", " potht1 = ", " potnm1 = ", " v1loc  = ",
                               " potxi2 = ", " potht2 = ", " potnm2 = ", " v2loc  = "};
      const std::size_t at[8] = {4, 5, 6, 7, 10, 11, 12, 13};
      for (int i = 0; i < 8; ++i) {
        const std::string& l = lines[b + at[i]];
        ASSERT_EQ(l.substr(0, 10), labels[i]);
        std::istringstream in(l.substr(10));
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), i % 4 == 3 ? 3u : 1u) << l;
        const FArray<float, 3>& vel = i < 4 ? arrays.v1loc : arrays.v2loc;
        if (i % 4 == 3) {
          for (int d = 1; d <= 3; ++d) EXPECT_NEAR(v[static_cast<std::size_t>(d - 1)], vel(d, m, p), 1e-6 * (1 + std::abs(v[0])));
        } else if (!splines) {
          EXPECT_EQ(v[0], 0.0) << l;
        } else if (i % 4 == 2) {
          EXPECT_NEAR(v[0], (i < 4 ? arrays.potnm1 : arrays.potnm2)(m, p), 1e-6) << l;
        }
      }
    }
  }
  // a free-surface point is no detail point of the local flow
  ASSERT_EQ(open_file(kDetailUnit, "detail.pan"), 0);
  LocalArgs a = args();
  a.detail_point = g.types.fspan_list[0];
  a.detail_unit = kDetailUnit;
  ASSERT_FALSE(run_local(a).stopped);
  ASSERT_EQ(fio::CLOSE(kDetailUnit), 0);
  EXPECT_TRUE(lines_of("detail.pan").empty());
}

// The entry of the main program: counts from the arrays and the grid, the items, the
// ship-parameter unit of the result files and the detail panel of the module.
TEST_F(LocalFlowFiles, MainCallHandsTheModuleDataToLocal) {
  // the reference: LOCAL called directly with the same values
  LocalArgs a = args();
  a.DENSITY = 1000.0f;
  a.GRAV = 9.81f;
  a.ALENGTH = 2.0f;
  a.IFPLD = 0;
  a.SPLINES = false;
  ASSERT_FALSE(run_local(a).stopped);
  const FArray<float, 2> rla = arrays.local_added_mass, rlb = arrays.local_damping;
  const FArray<float, 3> v1 = arrays.v1loc;

  input::KelvoInp items;
  items.DENSITY = 1000.0f;
  items.GRAV = 9.81f;
  items.ALENGTH = 2.0f;
  items.IFPLD = 0;
  items.SPLINES = false;
  items.INFINVS = -1;
  items.FILE_APRS = fit("vm.dat", 200);
  items.FILESTATUS = fit("replace", 80);
  ASSERT_EQ(open_file(kShipUnit, "ship.par"), 0);
  ASSERT_EQ(open_file(kDetailUnit, "detail.pan"), 0);
  result_files.shippar_unit = kShipUnit;
  local_flow.detail_point = pm::grid.types.bodpan_list[0];
  local_flow.detail_unit = kDetailUnit;
  arrays.local_stiffness.fill(5.0f);
  RunControl runctl;
  ASSERT_EQ(fio::OPEN(kDebugUnit, [] {
              fio::OpenSpec s;
              s.file = "debug.log";
              s.status = "REPLACE";
              return s;
            }()),
            0);
  EXPECT_FALSE(listing_capture::run([&](int) { local_main_call(items, runctl); }).stopped);
  ASSERT_EQ(fio::CLOSE(kDebugUnit), 0);
  ASSERT_EQ(fio::CLOSE(kShipUnit), 0);
  ASSERT_EQ(fio::CLOSE(kDetailUnit), 0);

  for (int j = 1; j <= 6; ++j)
    for (int m = 1; m <= 6; ++m) {
      EXPECT_EQ(arrays.local_added_mass(j, m), rla(j, m));
      EXPECT_EQ(arrays.local_damping(j, m), rlb(j, m));
      EXPECT_EQ(arrays.local_stiffness(j, m), 0.0f);  // IFPLD = 0
    }
  for (int p = 1; p <= arrays.ntot; ++p)  // the finite-difference variant
    for (int m = 1; m <= 6; ++m)
      for (int d = 1; d <= 3; ++d) ASSERT_EQ(arrays.v1loc(d, m, p), v1(d, m, p));
  EXPECT_GE(local_flow.vm_unit, 130);
  EXPECT_FALSE(lines_of("vm.dat").empty());
  const auto ship = lines_of("ship.par");
  ASSERT_EQ(ship.size(), 21u);
  const double qa = std::stod(ship[1].substr(0, 12));
  EXPECT_NEAR(qa, 1000.0 * rla(1, 1) * 8.0, 6e-4 * std::abs(qa));
  EXPECT_EQ(lines_of("detail.pan").size(), 6u * 14u);
}

}  // namespace
}  // namespace kelvo::solver::test
