// The meshing chain in memory on the analytic hulls of the shipped examples: wet and dry hull
// parts, waterline and free surface, checked by geometric invariants of the panel models.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "mesh/tests/hulls.hpp"

namespace kelvo::mesh {
namespace {
using testing::make_pln;
using testing::Patch;

struct Chain {
  PlnPatches pln;
  DefaultValues d;
  Placement pl;
  std::vector<int> deleted;
  TvgModel wet, dry;
  bool has_dry = false;
  int status = 0;
};

// Runs the meshing steps of the driver on a patch given in the patch frame, with the
// waterline at z = T.
Chain run_chain(const Patch& patch, float T, int nbx, int nbz, const std::function<void(DefaultValues&)>& items = {}) {
  Chain c;
  mesh_data = MeshData{};
  c.pln = make_pln({patch}, 1, -1.0f, 1.0f);
  if (items) items(c.d);
  c.d.NBX.fill(nbx);
  c.d.NBZ.fill(nbz);
  c.pl.DZ = T;
  c.deleted.assign(1, 0);
  PatchGrid wet, dry;
  c.status = mesh_hull(c.pln, c.pl, c.d, wet);
  if (c.status == 0) c.status = mesh_sheets(c.pln, c.d, dry, c.has_dry);
  if (c.status == 0) c.status = mesh_fs(c.pln, c.d, c.pl, wet, c.deleted, "run.tvg", c.wet);
  if (c.status == 0 && c.has_dry) c.status = build_tvg_dry(c.pln, c.d, c.pl, dry, c.deleted, "run_dry.tvg", c.dry);
  return c;
}

struct V3 {
  double x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

V3 node(const GeoModel& g, int n) {
  const int k = std::abs(n) - 1;
  return {g.xyz[3 * k], g.xyz[3 * k + 1], g.xyz[3 * k + 2]};
}

// Panel normal times area, from the diagonals of the panel's nodes in the listed order.
V3 area_normal(const GeoModel& g, int panel) {
  const int* v = &g.panel_nodes[4 * panel];
  const V3 d1 = sub(node(g, v[2]), node(g, v[0])), d2 = sub(node(g, v[3]), node(g, v[1]));
  const V3 n = cross(d1, d2);
  return {n.x / 2, n.y / 2, n.z / 2};
}

// Sheet range of the parts of one type code, with their mirrors, as panel index lists.
std::vector<int> panels_of(const TvgModel& m, const GeoModel& g, int ktype) {
  std::vector<int> out;
  const int np = static_cast<int>(m.parts.size());
  for (std::size_t s = 0; s < g.sheet_first.size(); ++s)
    if (m.parts[s % np].ktype == ktype)
      for (int p = g.sheet_first[s]; p <= g.sheet_last[s]; ++p) out.push_back(p - 1);
  return out;
}

// Edges by their end coordinates (rounded to 1e-4), counted over the given panels; zero-length
// edges (at the stem and the keel line, where nodes coincide) are left out.
using Key = std::tuple<long, long, long>;
Key key_of(V3 p) {
  return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}
std::map<std::pair<Key, Key>, int> edge_use(const GeoModel& g, const std::vector<int>& panels) {
  std::map<std::pair<Key, Key>, int> use;
  for (int p : panels)
    for (int e = 0; e < 4; ++e) {
      Key a = key_of(node(g, g.panel_nodes[4 * p + e])), b = key_of(node(g, g.panel_nodes[4 * p + (e + 1) % 4]));
      if (a == b) continue;
      if (b < a) std::swap(a, b);
      ++use[{a, b}];
    }
  return use;
}

struct HullCase {
  const char* what;
  Patch patch;
  float T;
  double volume_half;  // analytic displaced volume of the port half
  double vol_tol;      // relative
};

std::vector<HullCase> hull_cases() {
  const float L = 2.0f, B = 0.2f, T = 0.125f;
  const double pi = 3.14159265358979;
  return {
      {"Wigley hull", testing::wigley_patch(L, B, T, 0.1f, 41, 9, 4), T, 2.0 * L * B * T / 9.0, 0.01},
      {"hemisphere", testing::sphere_patch(0.5f, 41, 41), 0.5f, pi * 0.125 / 3.0, 0.01},
  };
}

TEST(MeshChain, PanelCountsAndPartLayout) {
  for (const HullCase& hc : hull_cases()) {
    const Chain c = run_chain(hc.patch, hc.T, 40, 12);
    ASSERT_EQ(c.status, 0) << hc.what;
    ASSERT_EQ(c.wet.parts.size(), 2u) << hc.what;
    const TvgPart& fs = c.wet.parts[0];
    const TvgPart& hull = c.wet.parts[1];
    EXPECT_EQ(fs.ktype, 3);
    EXPECT_EQ(hull.ktype, 2);
    EXPECT_EQ(hull.n1, 40);
    EXPECT_EQ(hull.n2, 12);
    // NWL = 0: the free surface meets every waterline node of the hull (41 nodes on the inner
    // boundary, 40 panels along it); across it JM1 uniform and n_geo growing steps
    EXPECT_TRUE(fs.n1 == 40 || fs.n2 == 40) << hc.what << " " << fs.n1 << " x " << fs.n2;
    EXPECT_GT(fs.n1 + fs.n2 - 40, c.d.JM1) << hc.what;
    EXPECT_EQ(fs.x.size(), static_cast<std::size_t>((fs.n1 + 1) * (fs.n2 + 1)));
    EXPECT_GT(c.d.JM1, 0);
    for (float z : fs.z) EXPECT_EQ(z, 0.0f);
    for (float y : fs.y) EXPECT_GE(y, 0.0f);
    EXPECT_EQ(c.deleted[0], 0) << hc.what;
    ASSERT_TRUE(c.has_dry) << hc.what;
    ASSERT_EQ(c.dry.parts.size(), 1u);
    EXPECT_EQ(c.dry.parts[0].n1, 40);
    for (float z : c.dry.parts[0].z) EXPECT_GE(z, 0.0f);
  }
}

TEST(MeshChain, DisplacedVolumeAndOutwardNormals) {
  for (const HullCase& hc : hull_cases()) {
    const Chain c = run_chain(hc.patch, hc.T, 40, 12);
    ASSERT_EQ(c.status, 0) << hc.what;
    GeoModel g;
    ASSERT_EQ(geo_from_tvg(c.wet, g), 0);
    // divergence theorem over hull, centre plane (y = 0) and waterplane (n_y = 0):
    // V = sum of y n_y dA over the port hull panels; the mirror gives the same again
    double v_port = 0.0, v_all = 0.0;
    const std::size_t np = c.wet.parts.size();
    for (std::size_t s = 0; s < g.sheet_first.size(); ++s) {
      if (c.wet.parts[s % np].ktype != 2) continue;
      for (int p = g.sheet_first[s] - 1; p < g.sheet_last[s]; ++p) {
        const int* v = &g.panel_nodes[4 * p];
        double yc = 0;
        for (int t = 0; t < 4; ++t) yc += node(g, v[t]).y / 4;
        const double dv = yc * area_normal(g, p).y;
        v_all += dv;
        if (s < np) v_port += dv;
      }
    }
    // positive: the normals point out of the hull, into the fluid, on both halves
    EXPECT_NEAR(v_port / hc.volume_half, 1.0, hc.vol_tol) << hc.what;
    EXPECT_NEAR(v_all / (2 * hc.volume_half), 1.0, hc.vol_tol) << hc.what;
    // free-surface panels all face one way (no folded cell), into the fluid like the hull's
    for (int p : panels_of(c.wet, g, 3)) EXPECT_LT(area_normal(g, p).z, 0.0) << hc.what << " panel " << p;
  }
}

TEST(MeshChain, HullIsWatertightAndMeetsTheFreeSurface) {
  for (const HullCase& hc : hull_cases()) {
    const Chain c = run_chain(hc.patch, hc.T, 40, 12);
    ASSERT_EQ(c.status, 0) << hc.what;
    GeoModel g;
    ASSERT_EQ(geo_from_tvg(c.wet, g), 0);
    const std::vector<int> hull = panels_of(c.wet, g, 2), fs = panels_of(c.wet, g, 3);
    const auto hull_edges = edge_use(g, hull);
    const auto fs_edges = edge_use(g, fs);
    int open = 0;
    for (const auto& [e, n] : hull_edges) {
      // every hull edge is shared by two panels, except the waterline edges, which the free
      // surface shares instead
      const bool on_waterline = std::get<2>(e.first) == 0 && std::get<2>(e.second) == 0;
      if (on_waterline) {
        EXPECT_EQ(n, 1) << hc.what;
        EXPECT_EQ(fs_edges.count(e), 1u) << hc.what << ": waterline edge not met by the free surface";
        ++open;
      } else {
        EXPECT_EQ(n, 2) << hc.what;
      }
    }
    EXPECT_EQ(open, 2 * 40) << hc.what;  // 40 edges on each side
  }
}

TEST(MeshChain, MirrorGeometryCountsAndNodeOrder) {
  // two parts (2 x 3) and (4 x 1): node and panel numbering of the geometry file
  TvgModel m;
  for (auto [n1, n2] : {std::pair{2, 3}, std::pair{4, 1}}) {
    TvgPart p;
    p.n1 = n1;
    p.n2 = n2;
    for (int k = 0; k < (n1 + 1) * (n2 + 1); ++k) {
      p.x.push_back(static_cast<float>(k));
      p.y.push_back(1.0f + static_cast<float>(k));
      p.z.push_back(0.0f);
    }
    m.parts.push_back(p);
  }
  struct Case {
    int isym;
    std::size_t ns, nn, np;
    std::vector<int> ranges;
  };
  for (const Case& cs : {Case{0, 2, 22, 10, {1, 6, 7, 10}}, Case{1, 4, 44, 20, {1, 6, 7, 10, 11, 16, 17, 20}}}) {
    m.isym = cs.isym;
    GeoModel g;
    ASSERT_EQ(geo_from_tvg(m, g), 0);
    EXPECT_EQ(g.sheet_first.size(), cs.ns);
    EXPECT_EQ(g.xyz.size(), 3 * cs.nn);
    EXPECT_EQ(g.panel_nodes.size(), 4 * cs.np);
    std::vector<int> ranges;
    for (std::size_t s = 0; s < g.sheet_first.size(); ++s) {
      ranges.push_back(g.sheet_first[s]);
      ranges.push_back(g.sheet_last[s]);
    }
    EXPECT_EQ(ranges, cs.ranges);
    EXPECT_EQ(g.xyz[3 * 12], 0.0f);  // node 13 is N(1, 1) of the second sheet
    EXPECT_EQ(std::vector<int>(g.panel_nodes.begin(), g.panel_nodes.begin() + 4), (std::vector<int>{2, 1, 4, -5}));
    if (cs.isym == 1) {
      EXPECT_EQ(g.xyz[3 * 22 + 1], -g.xyz[1]);  // node 23 mirrors node 1
      // first mirror panel: N(2,2), N(1,2), N(1,1), -N(2,1) of sheet 3 (nodes from 23)
      EXPECT_EQ(std::vector<int>(g.panel_nodes.begin() + 40, g.panel_nodes.begin() + 44),
                (std::vector<int>{27, 26, 23, -24}));
    }
  }
}

TEST(MeshChain, BadlyShapedWetPartIsDeleted) {
  // a hull 1000 times longer than deep gives flat panels: largest ratio well below 0.03
  const Patch flat = testing::wigley_patch(2000.0f, 0.2f, 0.125f, 0.1f, 11, 5, 2);
  const Chain c = run_chain(flat, 0.125f, 10, 4);
  EXPECT_EQ(c.deleted[0], 1);
}

TEST(MeshChain, FullModelNeedsTheStarboardSide) {
  // a full model (isym 0) of the port side alone has no starboard waterline to close the free
  // surface around: refused with a status, nothing half-built; with its starboard side it is meshed
  for (const bool both : {false, true}) {
    Chain c;
    mesh_data = MeshData{};
    Patch port = testing::wigley_patch(2.0f, 0.2f, 0.125f, 0.1f, 21, 5, 2), stbd = port;
    stbd.ptype = -1;
    for (auto& cv : stbd.curves)
      for (auto& q : cv) q.y = -q.y;
    c.pln = both ? make_pln({port, stbd}, 0, -1.0f, 1.0f) : make_pln({port}, 0, -1.0f, 1.0f);
    c.d.NBX.fill(20);
    c.d.NBZ.fill(6);
    c.pl.DZ = 0.125f;
    c.deleted.assign(both ? 2 : 1, 0);
    PatchGrid wet;
    ASSERT_EQ(mesh_hull(c.pln, c.pl, c.d, wet), 0);
    const int st = mesh_fs(c.pln, c.d, c.pl, wet, c.deleted, "run.tvg", c.wet);
    EXPECT_EQ(st, both ? 0 : ST_GEOMETRY);
    EXPECT_EQ(c.wet.parts.size(), both ? 4u : 0u);
  }
}

TEST(MeshChain, InnerBoundaryOptions) {
  const Patch hull = testing::wigley_patch(2.0f, 0.2f, 0.125f, 0.1f, 41, 9, 4);
  struct Case {
    const char* what;
    std::function<void(DefaultValues&)> items;
    int along;  // panels of the free surface along the inner boundary
  };
  const std::vector<Case> cases = {
      // 4 spacings ahead of the bow and behind the stern: floor(0.11 L / DS1) = 4 each
      {"extension", [](DefaultValues& d) { d.EXTEND = 0.11f; }, 48},
      {"redistributed", [](DefaultValues& d) { d.NWL = 20; }, 20},
      {"given uniform part", [](DefaultValues& d) { d.JM1 = 5; }, 40},
  };
  for (const Case& cs : cases) {
    const Chain c = run_chain(hull, 0.125f, 40, 12, cs.items);
    ASSERT_EQ(c.status, 0) << cs.what;
    const TvgPart& fs = c.wet.parts[0];
    EXPECT_TRUE(fs.n1 == cs.along || fs.n2 == cs.along) << cs.what << ": " << fs.n1 << " x " << fs.n2;
  }
  const Chain c = run_chain(hull, 0.125f, 40, 12, [](DefaultValues& d) { d.JM1 = 5; });
  EXPECT_EQ(c.d.JM1, 5);
  // the extension keeps the free surface on the hull's waterline nodes
  const Chain e = run_chain(hull, 0.125f, 40, 12, [](DefaultValues& d) { d.EXTEND = 0.11f; });
  GeoModel g;
  ASSERT_EQ(geo_from_tvg(e.wet, g), 0);
  const auto fs_edges = edge_use(g, panels_of(e.wet, g, 3));
  int met = 0;
  for (const auto& [edge, n] : edge_use(g, panels_of(e.wet, g, 2)))
    if (std::get<2>(edge.first) == 0 && std::get<2>(edge.second) == 0) met += fs_edges.count(edge) == 1 ? 1 : 0;
  EXPECT_EQ(met, 80);
}

TEST(MeshChain, CountsBeyondTheTablesAreErrors) {
  const Patch hull = testing::wigley_patch(2.0f, 0.2f, 0.125f, 0.1f, 21, 5, 2);
  struct Case {
    const char* what;
    std::function<void(DefaultValues&)> items;
  };
  const std::vector<Case> cases = {
      {"extension beyond the boundary table", [](DefaultValues& d) { d.EXTEND = 1e9f; }},
      {"redistribution beyond the boundary table", [](DefaultValues& d) { d.NWL = 800; }},
      {"uniform part beyond the ray table", [](DefaultValues& d) { d.SCRAD = 1e-20f; }},
      {"given uniform part beyond the ray table", [](DefaultValues& d) { d.JM1 = 800; }},
      {"outer radius beyond the ray table", [](DefaultValues& d) { d.RAD = 3e38f; }},
  };
  for (const Case& cs : cases) EXPECT_EQ(run_chain(hull, 0.125f, 20, 4, cs.items).status, ST_LIMIT) << cs.what;
  // RAD = 0: a single geometric step
  const Chain c = run_chain(hull, 0.125f, 20, 4, [](DefaultValues& d) { d.RAD = 0.0f; });
  ASSERT_EQ(c.status, 0);
  const TvgPart& fs = c.wet.parts[0];
  EXPECT_EQ(fs.n1 + fs.n2 - 20, c.d.JM1 + 1);
}

}  // namespace
}  // namespace kelvo::mesh
