// The geometry file of the panel-pressure file on a half box read from a panel-model file: its
// panel count, areas that sum to the wetted area of the modelled half, unit normals, corners on
// the hull; the trace lines, a name too long for the path limit, and the slender-element file.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace fx = panel_fixture;
namespace pm = panel_model;

class Outgeo : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    arrays = {};
    arrays.nmot = 6;
    fx::Model m;
    m.isym = 1;
    m.patches = fx::half_box(10, 1, 1, 5);  // 4 faces of 25 panels, wetted area 22
    pm::TvgResult r;
    pm::grid = {};
    ASSERT_EQ(fx::read_model(pm::grid, m, "box.tvg", 1.0f, r), 0);
    ASSERT_EQ(pm::TVG2GEO(pm::grid, {true, false, true, false, true, false}, 6), 0);
    items_.ALENGTH = 2;
    items_.FILEPR = fit("press", 200);
  }
  void TearDown() override {
    fio::close_all_units();
    pm::grid = {};
    InScratchDir::TearDown();
  }
  // The table entry with debug.log open; the stop status or -1.
  int run() {
    return run_with_listing("geo.LIS", [&] {
      ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
      RunControl rc;
      outgeo_main_call(items_, rc);
    });
  }
  input::KelvoInp items_;
};

std::vector<double> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  for (double x; s >> x;) v.push_back(x);
  return v;
}

TEST_F(Outgeo, TheGeoFileOfAHalfBox) {
  ASSERT_EQ(run(), -1) << slurp("geo.LIS");
  const auto lines = lines_of("press_geo");
  ASSERT_EQ(numbers(lines[0]), std::vector<double>{100});  // the modelled half only
  ASSERT_EQ(lines.size(), 1u + 7u * 100u);
  double area = 0;
  const double L = 2;
  for (int p = 0; p < 100; ++p) {
    const std::size_t b = 1 + 7 * static_cast<std::size_t>(p);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (std::size_t r = 0; r < 4; ++r) {
      ASSERT_EQ(lines[b + r].size(), 54u) << lines[b + r];
      const auto c = numbers(lines[b + r]);
      // a corner on the hull: inside the box and on one of its wetted faces
      EXPECT_TRUE(c[0] >= -1e-5 && c[0] <= 10 * L + 1e-5 && c[1] >= -1e-5 && c[1] <= L + 1e-5 && c[2] >= -L - 1e-5 &&
                  c[2] <= 1e-5)
          << lines[b + r];
      const bool on_face = std::fabs(c[0]) < 1e-4 || std::fabs(c[0] - 10 * L) < 1e-4 || std::fabs(c[1] - L) < 1e-4 ||
                           std::fabs(c[2] + L) < 1e-4;
      EXPECT_TRUE(on_face) << lines[b + r];
      for (int d = 0; d < 3; ++d) {
        lo[d] = std::min(lo[d], c[static_cast<std::size_t>(d)]);
        hi[d] = std::max(hi[d], c[static_cast<std::size_t>(d)]);
      }
    }
    const auto x = numbers(lines[b + 4]);
    for (int d = 0; d < 3; ++d) {
      EXPECT_GE(x[static_cast<std::size_t>(d)], lo[d] - 1e-5);
      EXPECT_LE(x[static_cast<std::size_t>(d)], hi[d] + 1e-5);
    }
    const auto n = numbers(lines[b + 5]);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-5);
    const int q = pm::grid.body_point_index(p + 1);
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(n[static_cast<std::size_t>(d - 1)], -pm::grid.nvec(d, q), 1e-6);
    ASSERT_EQ(lines[b + 6].size(), 18u);
    area += numbers(lines[b + 6])[0];
  }
  EXPECT_NEAR(area, 22 * L * L, 1e-3);
  // E18.6: a leading zero, six digits, a two-digit exponent, right-aligned in 18 columns
  for (std::size_t r = 1; r <= 7; ++r)
    EXPECT_TRUE(std::regex_match(lines[r].substr(0, 18), std::regex(" +-?0\\.[0-9]{6}E[+-][0-9]{2}"))) << lines[r];
  const auto trace = lines_of("debug.log");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(numbers(lines[0]).size(), 1u);
  EXPECT_NE(trace[0].find("Enter OUTGEO..."), std::string::npos);
  EXPECT_NE(trace[1].find("Exit OUTGEO..."), std::string::npos);
  EXPECT_FALSE(fs::exists("press_geoMorison"));
}

TEST_F(Outgeo, NoFileWithoutAPressureFileName) {
  items_.FILEPR = fit("0", 200);
  ASSERT_EQ(run(), -1);
  EXPECT_FALSE(fs::exists("0_geo"));
  EXPECT_FALSE(fs::exists("press_geo"));
}

TEST_F(Outgeo, ANameTooLongForThePathLimitStopsBeforeAnyFile) {
  const std::string name(260 - fs::current_path().string().size(), 'a');
  items_.FILEPR = fit(name, 200);
  ASSERT_EQ(run(), 0);
  EXPECT_NE(slurp("geo.LIS").find("Name of _geo file is too long"), std::string::npos);
  EXPECT_FALSE(fs::exists(name.substr(0, 200) + "_geo"));
}

// The slender-element model's file press_geoMorison beside the panel file: here a model without
// strips, pressure-area elements, anchors or tendons, so its count record alone.
TEST_F(Outgeo, TheSlenderElementModelGetsItsFile) {
  items_.MOR_TOPSEL = 1;
  morison_model = {};
  morison_model.items = &items_;
  ASSERT_EQ(run(), -1) << slurp("geo.LIS");
  morison_model = {};
  const auto lines = lines_of("press_geoMorison");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(numbers(lines[0]), (std::vector<double>{0, 0}));
  EXPECT_TRUE(fs::exists("press_geo"));
}

// The slender-element file holds the model OUTGEO is handed, not the module's: two pressure-area
// element nodes here while the module's model is empty.
TEST_F(Outgeo, TheSlenderElementFileIsOfTheModelItIsHanded) {
  MorisonModel model;
  model.items = &items_;
  model.npae = 2;
  model.pae_node = FArray<int, 1>(2);
  model.pae_node(1) = 7;
  model.pae_node(2) = 9;
  morison_model = {};
  morison_model.items = &items_;
  OutgeoArgs a;
  a.FILEPR = items_.FILEPR;
  a.L = items_.ALENGTH;
  a.MOR_TOPSEL = 1;
  a.morison = &model;
  EXPECT_EQ(run_with_listing("geo.LIS",
                             [&] {
                               ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
                               OUTGEO(a);
                             }),
            -1)
      << slurp("geo.LIS");
  morison_model = {};
  const auto lines = lines_of("press_geoMorison");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(numbers(lines[0]), (std::vector<double>{0, 2}));
  EXPECT_EQ(numbers(lines[1]), (std::vector<double>{7}));
  EXPECT_EQ(numbers(lines[2]), (std::vector<double>{9}));
}

}  // namespace
}  // namespace kelvo::solver::test
