// The wet-test lists of the body panels on the box models of the panel-model tests, half and
// whole, with and without a dry part above the waterline: the grid entries of the hull panels and
// the dry panels, and the nearest wetted hull panel of every body panel.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "panel_model/drygeo.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "panel_model/wet_lists.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace fx = panel_fixture;
namespace fio = kelvo::fio;

namespace {

const std::vector<bool> MODE_IS_SYM = {true, false, true, false, true, false};
constexpr int NPAN_DRY = 2;

// Two dry quadrilaterals above the waterline, one beside each side of the box (y = 1 and
// y = -1), over 2 <= x <= 4 and 0 <= z <= 0.5.
const char* const DRY_FILE =
    " 1 8 2 8\n 1 2\n"
    " 2 1 0\n 4 1 0\n 4 1 0.5\n 2 1 0.5\n"
    " 2 -1 0\n 4 -1 0\n 4 -1 0.5\n 2 -1 0.5\n"
    " 1 2 3 -4\n 5 6 7 -8\n";

void open_on(int unit, const std::string& name, const char* status, const char* action = "READWRITE") {
  fio::OpenSpec s;
  s.file = (fx::workdir() / name).string();
  s.status = status;
  s.action = action;
  ASSERT_EQ(fio::OPEN(unit, s), 0) << name;
}

// The box 0 <= x <= 10, |y| <= 1, -1 <= z <= 0 of 5 x 5 elements a face (the half of it mirrored
// in y = 0, or the whole), its panel tables, and the dry part read behind it when asked.
void build(pm::Grid& g, bool half, bool dry) {
  fx::Model m;
  m.isym = half ? 1 : 0;
  m.patches = half ? fx::half_box(10, 1, 1, 5) : fx::full_box(10, 1, 1, 5);
  pm::GridDims d = fx::dims_for(m);
  d.npan_dry = NPAN_DRY;
  d.npan += NPAN_DRY;
  d.maxn += 8;
  fx::write(fx::workdir() / "box.tvg", m);
  pm::allocate_grid(g, d);
  open_on(31, "box.tvg", "OLD");
  pm::TvgResult r;
  pm::READ_TVG(g, 31, 1.0f, r);
  (void)fio::CLOSE(31);
  ASSERT_EQ(r.tvg_status, 0);
  open_on(123, "debug.log", "REPLACE");
  open_on(63, "box.lis", "REPLACE");
  ASSERT_EQ(pm::TVG2GEO(g, MODE_IS_SYM, 63), 0);
  if (dry) {
    std::ofstream(fx::workdir() / "dry.geo") << DRY_FILE;
    open_on(44, "dry.geo", "OLD", "READ");
    pm::ReadrygeoArgs a;
    a.lu = 63;
    a.unit = 44;
    a.ilin = 3;
    a.ntot = g.ntot;
    pm::ReadrygeoResult rd;
    pm::READRYGEO(g, a, rd);
    ASSERT_EQ(rd.npan_dry, NPAN_DRY);
  }
  (void)fio::CLOSE(63);
  (void)fio::CLOSE(123);
}

// The grid entry of the hull panel (of the given half) whose collocation point lies at (x, y, z).
int hull_entry_at(const pm::Grid& g, float x, float y, float z) {
  const int n = g.isym == 1 ? g.nbody / 2 : g.nbody;
  for (int k = 1; k <= n; ++k) {
    const int p = g.body_point_index(k);
    if (std::fabs(g.xct(1, p) - x) < 1e-3f && std::fabs(g.xct(2, p) - y) < 1e-3f &&
        std::fabs(g.xct(3, p) - z) < 1e-3f)
      return p;
  }
  return 0;
}

struct ListCase {
  const char* name;
  bool half, dry;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class WetLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(WetLists, HullEntriesThenDryPanelsAndTheirNearestWetPanel) {
  const ListCase& c = GetParam();
  pm::Grid g;
  build(g, c.half, c.dry);
  if (HasFatalFailure()) return;
  const int npan_dry = c.dry ? NPAN_DRY : 0;
  pm::WetLists w;
  pm::build_wet_lists(g, npan_dry, w);
  ASSERT_TRUE(pm::wet_lists_match(g, npan_dry, w));
  // 25 panels on each of bottom, sides and ends; the half box has one side, mirrored
  ASSERT_EQ(w.nwet_list, c.half ? 2 * 100 : 125);
  EXPECT_EQ(w.npan_dry, npan_dry);
  ASSERT_EQ(w.wet_list.extent(1), w.nwet_list + npan_dry);

  // the hull entries: interior entries of the hull sheets, each once, the mirror half offset by ntot
  std::vector<int> seen(g.nslot + 1, 0);
  for (int k = 1; k <= w.nwet_list; ++k) {
    const int p = w.wet_list(k);
    ASSERT_GE(p, 1);
    ASSERT_LE(p, c.half ? 2 * g.ntot : g.ntot);
    EXPECT_EQ(g.indom(p > g.ntot ? p - g.ntot : p), 1) << k;
    EXPECT_EQ(seen[p]++, 0) << "entry " << p << " listed twice";
  }
  if (c.half) {
    for (int k = 1; k <= w.nwet_list / 2; ++k) EXPECT_EQ(w.wet_list(k + w.nwet_list / 2), w.wet_list(k) + g.ntot);
  }
  // the dry panels: the point slots behind the hull's
  const int slots = c.half ? 2 * g.ntot : g.ntot;
  for (int i = 1; i <= npan_dry; ++i) EXPECT_EQ(w.wet_list(w.nwet_list + i), slots + i);

  // a hull panel is its own nearest wet panel; a mirror panel takes its twin's point
  const int nhull = c.half ? w.nwet_list / 2 : w.nwet_list;
  for (int k = 1; k <= nhull; ++k) EXPECT_EQ(w.nearest_wet(k), w.wet_list(k)) << k;
  for (int k = nhull + 1; k <= w.nwet_list; ++k) EXPECT_EQ(w.nearest_wet(k), w.wet_list(k - nhull)) << k;

  // the dry panels over the top side panel of 2 <= x <= 4: that panel, on the mirror side of a
  // half model its twin of the given half
  if (c.dry) {
    const int plus = hull_entry_at(g, 3.0f, 1.0f, -0.1f);
    const int minus = c.half ? plus : hull_entry_at(g, 3.0f, -1.0f, -0.1f);
    ASSERT_GT(plus, 0);
    ASSERT_GT(minus, 0);
    EXPECT_EQ(w.nearest_wet(w.nwet_list + 1), plus);
    EXPECT_EQ(w.nearest_wet(w.nwet_list + 2), minus);
    EXPECT_NE(plus == minus, !c.half) << "the whole box has a panel on each side";
  }
}

INSTANTIATE_TEST_SUITE_P(BoxModels, WetLists,
                         ::testing::Values(ListCase{"HalfModel", true, false}, ListCase{"WholeModel", false, false},
                                           ListCase{"HalfModelWithDryPart", true, true},
                                           ListCase{"WholeModelWithDryPart", false, true}),
                         [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

// Lists built for other counts do not match, and a grid without hull panels gives no nearest panel.
TEST(WetListsBuild, CountsDecideTheMatchAndNoHullGivesZero) {
  pm::Grid g;
  build(g, false, true);
  if (HasFatalFailure()) return;
  pm::WetLists w;
  pm::build_wet_lists(g, NPAN_DRY, w);
  EXPECT_TRUE(pm::wet_lists_match(g, NPAN_DRY, w));
  EXPECT_FALSE(pm::wet_lists_match(g, 0, w));
  const int nbody = g.nbody;
  g.nbody = 0;  // the dry panels alone
  EXPECT_FALSE(pm::wet_lists_match(g, NPAN_DRY, w));
  for (int i = 1; i <= NPAN_DRY; ++i) g.body_point_index(i) = g.body_point_index(nbody + i);
  pm::build_wet_lists(g, NPAN_DRY, w);
  EXPECT_EQ(w.nwet_list, 0);
  for (int i = 1; i <= NPAN_DRY; ++i) {
    EXPECT_EQ(w.wet_list(i), g.body_point_index(i));
    EXPECT_EQ(w.nearest_wet(i), 0);
  }
}

}  // namespace
