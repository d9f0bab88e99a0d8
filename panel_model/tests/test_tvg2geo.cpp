// Panel tables of the combined grid: counts, panel nodes, body lists, waterline points and the
// mirror half of a half model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace fx = panel_fixture;

namespace {

const std::vector<bool> MODE_IS_SYM = {true, false, true, false, true, false};

// A wet hull side at y = 1 reaching z = 0, a free-surface sheet of 3 x 2 elements beside it
// (nodes every 2 along x, so waterline points at odd x are equidistant from two of them) and a
// hull sheet of the third kind, also reaching z = 0.
fx::Model model(int isym) {
  fx::Model m;
  m.isym = isym;
  m.patches = {fx::plane(5, 5, 2, 1, {0, 1, -1}, {1, 0, 0}, {0, 0, 0.2}),
               fx::plane(3, 2, 3, 0, {0, 1, 0}, {2, 0, 0}, {0, 1, 0}),
               fx::plane(5, 5, 1, 1, {0, 3, -1}, {1, 0, 0}, {0, 0, 0.2})};
  return m;
}

int build(pm::Grid& g, const fx::Model& m, const pm::GridDims* dims = nullptr) {
  pm::TvgResult r;
  EXPECT_EQ(fx::read_model(g, m, "geo.tvg", 1.0f, r), 0);
  EXPECT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
  if (dims != nullptr) {  // same model in arrays of other sizes
    pm::allocate_grid(g, *dims);
    kelvo::fio::OpenSpec opts;
    opts.file = (fx::workdir() / "geo.tvg").string();
    opts.status = "OLD";
    EXPECT_EQ(kelvo::fio::OPEN(31, opts), 0);
    pm::READ_TVG(g, 31, 1.0f, r);
    EXPECT_EQ(r.tvg_status, 0);
  }
  kelvo::fio::OpenSpec opts;
  opts.file = (fx::workdir() / "geo.lis").string();
  opts.status = "REPLACE";
  EXPECT_EQ(kelvo::fio::OPEN(63, opts), 0);
  const int st = pm::TVG2GEO(g, MODE_IS_SYM, 63);
  EXPECT_EQ(kelvo::fio::CLOSE(63), 0);
  return st;
}

std::vector<int> column(const kelvo::FArray<int, 2>& a, int j) {
  std::vector<int> v;
  for (int i = 1; i <= a.extent(1); ++i) v.push_back(a(i, j));
  return v;
}

}  // namespace

TEST(Tvg2Geo, HalfModelGetsItsMirrorHalf) {
  pm::Grid g;
  ASSERT_EQ(build(g, model(1)), 0);
  const int n_node = 36 + 12 + 36, n_point = 49 + 20 + 49, n_elem = 25 + 6 + 25;
  EXPECT_EQ(g.nnode_wet, 2 * n_node);
  EXPECT_EQ(g.npoint, 2 * n_point);
  EXPECT_EQ(g.nelem, 2 * n_elem);
  EXPECT_EQ(g.nbody, 2 * 50);  // the sheet of the third kind counts as body
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(g.NP1(s + 3), g.NP1(s));
    EXPECT_EQ(g.KP(s + 3), g.KP(s));
    EXPECT_EQ(g.MP(s + 3), g.MP(s));
  }
  // mirrored nodes, points, normals and areas
  for (int j : {1, 40, n_node}) {
    EXPECT_EQ(g.grid_nodes(1, n_node + j), g.grid_nodes(1, j));
    EXPECT_EQ(g.grid_nodes(2, n_node + j), -g.grid_nodes(2, j));
    EXPECT_EQ(g.grid_nodes(3, n_node + j), g.grid_nodes(3, j));
  }
  for (int p : {1, 9, 55, 118}) {
    EXPECT_EQ(g.indom(n_point + p), g.indom(p));
    EXPECT_EQ(g.xct(2, n_point + p), -g.xct(2, p));
    EXPECT_EQ(g.xct(3, n_point + p), g.xct(3, p));
    for (int m = 1; m <= 6; ++m) EXPECT_EQ(g.nvec(m, n_point + p), MODE_IS_SYM[m - 1] ? g.nvec(m, p) : -g.nvec(m, p));
    EXPECT_EQ(g.panel_moments(1, n_point + p), g.panel_moments(1, p));
  }
  EXPECT_EQ(g.nvec(2, 9), -1.0f);  // sway normal flips in the mirror
  EXPECT_EQ(g.nvec(2, n_point + 9), 1.0f);

  // panel nodes: the corner order of the panel corners for the given half; the mirror half
  // starts at its own corner (i, j)
  EXPECT_EQ(column(g.panel_nodes, 1), (std::vector<int>{8, 2, 1, 7}));
  EXPECT_EQ(column(g.panel_nodes, 26), (std::vector<int>{42, 38, 37, 41}));
  EXPECT_EQ(column(g.panel_nodes, n_elem + 1), (std::vector<int>{85, 86, 92, 91}));
  for (int e = 1; e <= n_elem; ++e) EXPECT_EQ(g.panel_nodes(1, n_elem + e), g.panel_nodes(3, e) + n_node) << e;
  // every given-half panel's nodes are its corners
  int e = 0;
  for (int p = 1; p <= n_point; ++p) {
    if (g.indom(p) != 1) continue;
    ++e;
    for (int c = 1; c <= 4; ++c)
      for (int d = 0; d < 3; ++d) ASSERT_EQ(g.grid_nodes(d + 1, g.panel_nodes(c, e)), g.panel_corners(c + 4 * d, p));
  }
  EXPECT_EQ(e, n_elem);

  // body lists
  EXPECT_EQ(g.body_point_index(1), 9);
  EXPECT_EQ(g.body_panel_index(1), 1);
  EXPECT_EQ(g.body_point_index(26), 69 + 9);
  EXPECT_EQ(g.body_panel_index(26), 32);
  EXPECT_EQ(g.body_point_index(51), n_point + 9);
  EXPECT_EQ(g.body_panel_index(51), n_elem + 1);
  EXPECT_EQ(g.body_point_index(100), 2 * n_point - 8);
  EXPECT_EQ(g.body_panel_index(100), 2 * n_elem);
  EXPECT_EQ(g.body_point_flag(9), 1);
  EXPECT_EQ(g.body_point_flag(1), 0);
  EXPECT_EQ(g.body_point_flag(49 + 7), 0);            // a free-surface panel
  EXPECT_EQ(g.body_point_flag(n_point + 49 + 7), 0);  // and its mirror
  EXPECT_EQ(g.body_point_flag(n_point + 9), 1);
  EXPECT_EQ(g.body_area(51), g.panel_moments(1, 9));
  EXPECT_EQ(g.body_centroid(2, 51), -g.xct(2, 9));
  EXPECT_EQ(g.body_nvec(2, 51), -g.nvec(2, 9));
  EXPECT_EQ(g.body_nvec(3, 51), g.nvec(3, 9));

  // waterline points of the wet hull sheet only, x = 0..5 on y = 1; the nearest free-surface
  // node is the first of two at equal distance
  ASSERT_EQ(g.nwl, 12);
  const int fs_node[6] = {37, 37, 38, 38, 39, 39};
  for (int m = 1; m <= 6; ++m) {
    EXPECT_EQ(g.wl_x(m), m - 1.0f);
    EXPECT_EQ(g.wl_y(m), 1.0f);
    EXPECT_EQ(g.wl_fs_node(m), fs_node[m - 1]) << m;
    EXPECT_EQ(g.wl_x(m + 6), g.wl_x(m));
    EXPECT_EQ(g.wl_y(m + 6), -1.0f);
    EXPECT_EQ(g.wl_fs_node(m + 6), fs_node[m - 1] + n_node);
  }
}

TEST(Tvg2Geo, FullModelKeepsTheGridAndCountsOnce) {
  pm::Grid g;
  ASSERT_EQ(build(g, model(0)), 0);
  EXPECT_EQ(g.nnode_wet, 84);
  EXPECT_EQ(g.npoint, 118);
  EXPECT_EQ(g.nelem, 56);
  EXPECT_EQ(g.nbody, 50);
  EXPECT_EQ(g.nwl, 6);
  EXPECT_EQ(g.wl_x.size(), 6u);
  EXPECT_EQ(g.NP1(4), 0);  // no mirror sheets
  for (int p = 119; p <= 2 * 118; ++p) {
    EXPECT_EQ(g.xct(2, p), 0.0f);
    EXPECT_EQ(g.indom(p), 0);
  }
  EXPECT_EQ(g.grid_nodes(1, 85), 0.0f);
  EXPECT_EQ(g.body_point_index(50), 118 - 8);
}

TEST(Tvg2Geo, NoWaterlineLeavesItsListsAlone) {
  fx::Model m;
  m.patches = {fx::plane(5, 5, 2, 1, {0, 1, -1}, {1, 0, 0}, {0, 0, 0.1})};  // top at z = -0.5
  pm::Grid g;
  ASSERT_EQ(build(g, m), 0);
  EXPECT_EQ(g.nwl, 0);
  EXPECT_TRUE(g.wl_fs_node.empty());
  EXPECT_EQ(g.nbody, 25);
}

TEST(Tvg2Geo, ArraysTooSmallForTheMirrorHalfAreReported) {
  const fx::Model m = model(1);
  struct Case {
    std::string name;
    void (*shrink)(pm::GridDims&);
    std::string what;
  };
  const Case cases[] = {
      {"point slots of one half", [](pm::GridDims& d) { d.isym = 0; }, "the points"},
      {"body lists", [](pm::GridDims& d) { d.npan = 99; }, "the body panels"},
      {"nodes", [](pm::GridDims& d) { d.maxn = 167; }, "the nodes"},
      {"sheets", [](pm::GridDims& d) { d.maxsh = 5; }, "the sheets"},
  };
  for (const auto& c : cases) {
    pm::GridDims d = fx::dims_for(m);
    c.shrink(d);
    pm::Grid g;
    EXPECT_EQ(build(g, m, &d), -1) << c.name;
    const std::string lis = fx::read_file(fx::workdir() / "geo.lis");
    EXPECT_EQ(lis.rfind("ERROR: Error detected in TVG2GEO\n", 0), 0u) << lis;
    EXPECT_NE(lis.find(c.what), std::string::npos) << c.name << ": " << lis;
  }
}

TEST(Tvg2Geo, TraceLinesInDebugLog) {
  kelvo::fio::OpenSpec opts;
  opts.file = (fx::workdir() / "debug.log").string();
  opts.status = "REPLACE";
  ASSERT_EQ(kelvo::fio::OPEN(123, opts), 0);
  pm::Grid g;
  ASSERT_EQ(build(g, model(0)), 0);
  ASSERT_EQ(kelvo::fio::CLOSE(123), 0);
  EXPECT_EQ(fx::read_file(fx::workdir() / "debug.log"), "ENTER TVG2GEO...\nExit TVG2GEO...\n");
}
