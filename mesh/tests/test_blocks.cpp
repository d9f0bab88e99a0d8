// The free surface of full models, transom sterns and multi-hulls: the blocks around, behind and
// between the hulls share their sides, the hull stays closed, and the panel-model reader takes
// the written model with its transom-edge records.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "mesh/tests/hulls.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::mesh {
namespace {
using testing::make_pln;
using testing::Patch;

// The hull side on the other side of the plane y = y_c: the same curves with y mirrored and the
// type code of a starboard patch.
Patch mirrored(Patch p, float y_c = 0.0f) {
  p.ptype = -p.ptype;
  for (auto& c : p.curves)
    for (auto& q : c) q.y = 2.0f * y_c - q.y;
  return p;
}
Patch shifted(Patch p, float dy) {
  for (auto& c : p.curves)
    for (auto& q : c) q.y += dy;
  return p;
}

// Wigley port side cut off aft at xi = xi_t (-1 < xi_t): a transom of half breadth
// B/2 (1 - xi_t^2) at the waterline, closing to the keel.
Patch transom_patch(float L, float B, float T, float F, int ncurves, int npts, float xi_t) {
  Patch p{1, {}};
  for (int k = 0; k < ncurves; ++k) {
    const float xi = 1.0f + (xi_t - 1.0f) * static_cast<float>(k) / static_cast<float>(ncurves - 1);
    const float x = xi * L / 2.0f, half = B / 2.0f * (1.0f - xi * xi);
    testing::Curve c;
    for (int j = 0; j < npts; ++j) {
      const float zeta = -1.0f + static_cast<float>(j) / static_cast<float>(npts - 1);
      c.push_back({x, half * (1.0f - zeta * zeta), T + zeta * T});
    }
    c.push_back({x, half, T + F});
    p.curves.push_back(c);
  }
  return p;
}

constexpr float L = 2.0f, B = 0.2f, T = 0.125f;

struct Model {
  PlnPatches pln;
  DefaultValues d;
  std::vector<int> deleted;
  TvgModel wet;
  int status = 0;
};

Model run_model(const std::vector<Patch>& patches, int isym, const std::function<void(DefaultValues&)>& items = {}) {
  Model m;
  mesh_data = MeshData{};
  m.pln = make_pln(patches, isym, -1.0f, 1.0f);
  m.d.NBX.fill(20);
  m.d.NBZ.fill(6);
  if (items) items(m.d);
  Placement pl;
  pl.DZ = T;
  m.deleted.assign(patches.size(), 0);
  PatchGrid wet;
  m.status = mesh_hull(m.pln, pl, m.d, wet);
  if (m.status == 0) m.status = mesh_fs(m.pln, m.d, pl, wet, m.deleted, "run.tvg", m.wet);
  return m;
}

const Patch& wigley() {
  static const Patch p = testing::wigley_patch(L, B, T, 0.05f, 21, 7, 2);
  return p;
}
const Patch& transom() {
  static const Patch p = transom_patch(L, B, T, 0.05f, 21, 7, -0.7f);
  return p;
}

struct Case {
  const char* what;
  std::vector<Patch> patches;
  int isym;
  std::function<void(DefaultValues&)> items;
  int fs_parts;    // main, wake, gap, closing and half-wake blocks
  int wake_panels;  // transom-edge records
};

std::vector<Case> cases() {
  auto wake6 = [](DefaultValues& d) { d.MINWK = -6; };
  const float s = 0.3f;  // demihull centres at y = +-s
  return {
      {"full monohull", {wigley(), mirrored(wigley())}, 0, {}, 2, 0},
      {"full monohull, redistributed waterline", {wigley(), mirrored(wigley())}, 0, [](DefaultValues& d) { d.NWL = 30; }, 2, 0},
      {"full transom hull", {transom(), mirrored(transom())}, 0, wake6, 3, 6},
      {"half transom hull", {transom()}, 1, wake6, 2, 6},
      {"full transom hull without Kutta condition", {transom(), mirrored(transom())}, 0,
       [](DefaultValues& d) { d.MINWK = -6; d.KUTTA = 0; }, 3, 0},
      {"full catamaran",
       {shifted(wigley(), s), mirrored(shifted(wigley(), s), s), shifted(wigley(), -s), mirrored(shifted(wigley(), -s), -s)},
       0, {}, 3, 0},
      {"full transom catamaran",
       {shifted(transom(), s), mirrored(shifted(transom(), s), s), shifted(transom(), -s),
        mirrored(shifted(transom(), -s), -s)},
       0, wake6, 5, 12},
      {"half catamaran", {shifted(wigley(), s), mirrored(shifted(wigley(), s), s)}, 1, {}, 2, 0},
      // a transom too narrow for a wake: the free surface closes diagonally behind it on both
      // sides, round the dead water behind the transom
      {"full transom hull without wake", {transom(), mirrored(transom())}, 0, [](DefaultValues& d) { d.MINWK = 100; },
       2, 0},
      {"full catamaran, redistributed waterlines",
       {shifted(wigley(), s), mirrored(shifted(wigley(), s), s), shifted(wigley(), -s), mirrored(shifted(wigley(), -s), -s)},
       0, [](DefaultValues& d) { d.NWL = 30; }, 3, 0},
  };
}

// Nodes matched within 1e-4 (coordinates of a few units in single precision).
struct NodeIds {
  std::map<std::tuple<long, long, long>, std::vector<int>> cells;
  std::vector<std::array<double, 3>> pts;
  int id(double x, double y, double z) {
    const double h = 1e-3, tol = 1e-4;
    const long cx = std::lround(x / h), cy = std::lround(y / h), cz = std::lround(z / h);
    for (long a = cx - 1; a <= cx + 1; ++a)
      for (long b = cy - 1; b <= cy + 1; ++b)
        for (long c = cz - 1; c <= cz + 1; ++c) {
          auto it = cells.find({a, b, c});
          if (it == cells.end()) continue;
          for (int k : it->second)
            if (std::fabs(pts[k][0] - x) < tol && std::fabs(pts[k][1] - y) < tol && std::fabs(pts[k][2] - z) < tol)
              return k;
        }
    pts.push_back({x, y, z});
    cells[{cx, cy, cz}].push_back(static_cast<int>(pts.size()) - 1);
    return static_cast<int>(pts.size()) - 1;
  }
};

struct Edges {
  NodeIds ids;
  std::map<std::pair<int, int>, int> hull, fs;
};

// Panel edges of the model and, for a half model, of its mirror image.
Edges edges_of(const TvgModel& m) {
  Edges e;
  for (int mirror = 0; mirror <= (m.isym == 1 ? 1 : 0); ++mirror)
    for (const TvgPart& p : m.parts) {
      auto node = [&](int i, int j) {
        const int k = i + j * (p.n1 + 1);
        return e.ids.id(p.x[k], mirror ? -p.y[k] : p.y[k], p.z[k]);
      };
      auto& use = p.ktype == 2 ? e.hull : e.fs;
      for (int j = 0; j < p.n2; ++j)
        for (int i = 0; i < p.n1; ++i) {
          const int v[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
          for (int t = 0; t < 4; ++t) {
            const int a = v[t], b = v[(t + 1) % 4];
            if (a != b) ++use[{std::min(a, b), std::max(a, b)}];
          }
        }
    }
  return e;
}

TEST(MeshBlocks, PartsOfEachLayoutAndTheirCount) {
  for (const Case& c : cases()) {
    const Model m = run_model(c.patches, c.isym, c.items);
    ASSERT_EQ(m.status, 0) << c.what;
    const int hulls = static_cast<int>(c.patches.size());
    ASSERT_EQ(static_cast<int>(m.wet.parts.size()), c.fs_parts + hulls) << c.what;
    for (int k = 0; k < c.fs_parts + hulls; ++k) EXPECT_EQ(m.wet.parts[k].ktype, k < c.fs_parts ? 3 : 2) << c.what;
    EXPECT_EQ(static_cast<int>(m.wet.transom_edges.size()), c.wake_panels) << c.what;
    for (const TvgPart& p : m.wet.parts) {
      EXPECT_EQ(p.x.size(), static_cast<std::size_t>((p.n1 + 1) * (p.n2 + 1))) << c.what;
      if (p.ktype == 3) {
        for (float z : p.z) ASSERT_EQ(z, 0.0f);
        if (c.isym == 1) {
          for (float y : p.y) ASSERT_GE(y, 0.0f) << c.what;
        }
      }
    }
  }
}

TEST(MeshBlocks, BlocksShareTheirSidesAndMeetTheHull) {
  for (const Case& c : cases()) {
    const Model m = run_model(c.patches, c.isym, c.items);
    ASSERT_EQ(m.status, 0) << c.what;
    Edges e = edges_of(m.wet);
    const float x_transom = -0.7f * L / 2.0f;
    auto at = [&](int n) { return e.ids.pts[n]; };
    int waterline = 0, outer = 0;
    for (const auto& [edge, n] : e.hull) {
      const auto a = at(edge.first), b = at(edge.second);
      const bool on_wl = std::fabs(a[2]) < 1e-6 && std::fabs(b[2]) < 1e-6;
      const bool on_transom = std::fabs(a[0] - x_transom) < 1e-4 && std::fabs(b[0] - x_transom) < 1e-4;
      if (on_wl) {
        EXPECT_EQ(n, 1) << c.what;
        if (m.d.NWL == 0) {
          EXPECT_EQ(e.fs.count(edge), 1u) << c.what << ": waterline edge not met";
        }
        ++waterline;
      } else if (!on_transom) {
        EXPECT_EQ(n, 2) << c.what << ": open hull edge at " << a[0] << " " << a[1] << " " << a[2];
      }
    }
    EXPECT_EQ(waterline, 2 * 20 * (c.patches.size() * (c.isym == 1 ? 2 : 1)) / 2) << c.what;
    // a free-surface edge used once lies on the hull's waterline, on the outer boundary, on the
    // transom line or, for a half model, nowhere else; no edge is used three times
    for (const auto& [edge, n] : e.fs) {
      ASSERT_LE(n, 2) << c.what;
      if (n == 2) continue;
      const auto a = at(edge.first), b = at(edge.second);
      const bool far = std::hypot(a[0], a[1]) > 2.0 * L && std::hypot(b[0], b[1]) > 2.0 * L;
      const bool on_transom = std::fabs(a[0] - x_transom) < 1e-4 && std::fabs(b[0] - x_transom) < 1e-4;
      // the dead water behind a transom without wake: a triangle of one transom half breadth
      // behind each half of the transom
      const double half_t = B / 2.0 * (1.0 - 0.49);
      auto dead = [&](const std::array<double, 3>& q) {
        return q[0] <= x_transom + 1e-4 && q[0] >= x_transom - 3.0 * L / 20.0 && std::fabs(q[1]) <= half_t + 1e-4;
      };
      const bool dead_water = std::string(c.what).find("without wake") != std::string::npos && dead(a) && dead(b);
      const bool hull_edge = e.hull.count(edge) == 1;
      // redistributed waterlines: the edge lies along the waterline, within half a hull panel
      auto near_waterline = [&](const std::array<double, 3>& q) {
        for (const auto& [he, hn] : e.hull)
          for (int h : {he.first, he.second})
            if (std::fabs(at(h)[2]) < 1e-6 && std::hypot(at(h)[0] - q[0], at(h)[1] - q[1]) < 0.06) return true;
        return false;
      };
      const bool along_waterline = m.d.NWL > 0 && near_waterline(a) && near_waterline(b);
      if (far) ++outer;
      EXPECT_TRUE(far || on_transom || hull_edge || along_waterline || dead_water)
          << c.what << ": free-surface edge open at (" << a[0] << ", " << a[1] << ") - (" << b[0] << ", " << b[1] << ")";
    }
    EXPECT_GT(outer, 0) << c.what;
  }
}

TEST(MeshBlocks, NoFoldedCellInAnyBlock) {
  for (const Case& c : cases()) {
    const Model m = run_model(c.patches, c.isym, c.items);
    ASSERT_EQ(m.status, 0) << c.what;
    int block = 0;
    for (const TvgPart& p : m.wet.parts) {
      if (p.ktype != 3) continue;
      ++block;
      int up = 0, down = 0;
      for (int j = 0; j < p.n2; ++j)
        for (int i = 0; i < p.n1; ++i) {
          auto k = [&](int a, int b) { return a + b * (p.n1 + 1); };
          const int a = k(i, j), b = k(i + 1, j), cc = k(i + 1, j + 1), dd = k(i, j + 1);
          const double d1x = p.x[cc] - p.x[a], d1y = p.y[cc] - p.y[a], d2x = p.x[dd] - p.x[b], d2y = p.y[dd] - p.y[b];
          const double nz = d1x * d2y - d1y * d2x;
          if (nz > 0) ++up;
          if (nz < 0) ++down;
        }
      EXPECT_TRUE(up == 0 || down == 0) << c.what << ": block " << block << " has " << up << " and " << down
                                        << " cells facing up and down";
    }
  }
}
}  // namespace
}  // namespace kelvo::mesh

namespace kelvo::mesh {
namespace {

TEST(MeshBlocks, HullVolumeAndOutwardNormalsOfEveryHullSide) {
  const double v_demihull = 4.0 * L * B * T / 9.0;  // both sides of one Wigley hull
  const std::vector<std::pair<int, double>> expected = {{0, v_demihull}, {5, 2 * v_demihull}, {7, 2 * v_demihull}};
  const std::vector<Case> all = cases();
  for (auto [k, v_exact] : expected) {
    const Case& c = all[k];
    const Model m = run_model(c.patches, c.isym, c.items);
    ASSERT_EQ(m.status, 0) << c.what;
    GeoModel g;
    ASSERT_EQ(geo_from_tvg(m.wet, g), 0);
    auto node = [&](int n) {
      const int q = std::abs(n) - 1;
      return std::array<double, 3>{g.xyz[3 * q], g.xyz[3 * q + 1], g.xyz[3 * q + 2]};
    };
    // V = sum of y_c n_y dA over the wetted hull (the waterplane has n_y = 0). Measured from the
    // keel line of its own hull, every sheet by itself gives a positive share when its normals
    // point out of the hull.
    double v = 0.0;
    const std::size_t np = m.wet.parts.size();
    for (std::size_t s = 0; s < g.sheet_first.size(); ++s) {
      if (m.wet.parts[s % np].ktype != 2) continue;
      double vs = 0.0, y_keel = 0.0, z_keel = 0.0;
      for (int p = g.sheet_first[s] - 1; p < g.sheet_last[s]; ++p)
        for (int t = 0; t < 4; ++t) {
          const auto a = node(g.panel_nodes[4 * p + t]);
          if (a[2] < z_keel) {
            z_keel = a[2];
            y_keel = a[1];
          }
        }
      for (int p = g.sheet_first[s] - 1; p < g.sheet_last[s]; ++p) {
        const int* q = &g.panel_nodes[4 * p];
        const auto a = node(q[0]), b = node(q[1]), cc = node(q[2]), dd = node(q[3]);
        const double d1x = cc[0] - a[0], d1z = cc[2] - a[2], d2x = dd[0] - b[0], d2z = dd[2] - b[2];
        const double ny = 0.5 * (d1z * d2x - d1x * d2z);
        const double yc = (a[1] + b[1] + cc[1] + dd[1]) / 4.0;
        v += yc * ny;
        vs += (yc - y_keel) * ny;
      }
      EXPECT_GT(vs, 0.0) << c.what << " sheet " << s + 1;
    }
    EXPECT_NEAR(v / v_exact, 1.0, 0.02) << c.what;
  }
}

TEST(MeshBlocks, TransomEdgeRecordsTieEveryWakePanelToItsHullEdge) {
  const std::vector<Case> all = cases();
  for (int k : {2, 3, 6}) {
    const Case& c = all[k];
    const Model m = run_model(c.patches, c.isym, c.items);
    ASSERT_EQ(m.status, 0) << c.what;
    std::vector<int> off(m.wet.parts.size() + 1, 0);
    for (std::size_t p = 0; p < m.wet.parts.size(); ++p)
      off[p + 1] = off[p] + (m.wet.parts[p].n1 + 2) * (m.wet.parts[p].n2 + 2);
    std::set<int> wake_coefs;
    for (const auto& r : m.wet.transom_edges) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(r[2], 4);
      EXPECT_EQ(r[5], r[6]);
      ASSERT_GE(r[1], 1);
      ASSERT_LE(r[1], static_cast<int>(m.wet.parts.size()));
      const TvgPart& h = m.wet.parts[r[1] - 1];
      ASSERT_EQ(h.ktype, 2);
      // the two hull coefficients lie on the part's transom column: its last (side 1, port)
      // or its first (side 3, starboard) interior coefficient column
      for (int q : {r[3], r[4]}) {
        const int local = q - off[r[1] - 1] - 1, i = local % (h.n1 + 2) + 1, j = local / (h.n1 + 2) + 1;
        EXPECT_EQ(i, r[5] == 1 ? h.n1 + 1 : 2);
        EXPECT_GE(j, 2);
        EXPECT_LE(j, h.n2 + 1);
        // the transom column of the hull nodes lies at the transom
        const int ni = r[5] == 1 ? h.n1 : 0;
        EXPECT_NEAR(h.x[ni + (j - 1) * (h.n1 + 1)], -0.7f * L / 2.0f, 1e-4);
      }
      EXPECT_LE(std::abs(r[4] - r[3]), h.n1 + 2);  // adjacent rows or the same row
      // the wake coefficient is one of the first row of a free-surface part, not at its ends
      int part = 0;
      while (part < static_cast<int>(m.wet.parts.size()) && off[part + 1] < r[0]) ++part;
      const TvgPart& w = m.wet.parts[part];
      EXPECT_EQ(w.ktype, 3);
      const int local = r[0] - off[part] - 1;
      EXPECT_EQ(local / (w.n1 + 2), 0);
      EXPECT_GE(local % (w.n1 + 2), 1);
      EXPECT_LE(local % (w.n1 + 2), w.n1);
      wake_coefs.insert(r[0]);
    }
    EXPECT_EQ(wake_coefs.size(), m.wet.transom_edges.size()) << c.what << ": a wake coefficient tied twice";
    // across each wake (starboard corner first) the panels are tied to the starboard edge from
    // its waterline rows towards the keel, then to the port edge from the keel up to its
    // waterline rows; the two sides of a symmetric hull mirror each other
    const auto& te = m.wet.transom_edges;
    auto rows_of = [&](const std::array<int, 7>& r) {
      const TvgPart& h = m.wet.parts[r[1] - 1];
      const int ka = (r[3] - off[r[1] - 1] - 1) / (h.n1 + 2), kb = (r[4] - off[r[1] - 1] - 1) / (h.n1 + 2);
      return std::pair{std::min(ka, kb), std::max(ka, kb)};
    };
    for (std::size_t w0 = 0; w0 < te.size(); w0 += 6) {
      SCOPED_TRACE(c.what);
      std::vector<int> sides;
      std::vector<std::pair<int, int>> rows;
      for (std::size_t q = w0; q < w0 + 6; ++q) {
        sides.push_back(te[q][5]);
        rows.push_back(rows_of(te[q]));
      }
      if (c.isym == 1) {
        EXPECT_EQ(sides, std::vector<int>(6, 1));
      } else {
        EXPECT_EQ(sides, (std::vector<int>{3, 3, 3, 1, 1, 1}));
        for (int q = 0; q < 3; ++q) EXPECT_EQ(rows[q], rows[5 - q]) << "panel " << q + 1;
        EXPECT_LE(rows[0].first, rows[1].first);
        EXPECT_LE(rows[1].first, rows[2].first);
      }
      EXPECT_GE(rows[3].first, rows[4].first);
      EXPECT_GE(rows[4].first, rows[5].first);
      EXPECT_LT(rows[5].first, rows[3].first);  // the edge is crossed, not one row for all
    }
  }
}

TEST(MeshBlocks, PanelModelReaderTakesEveryLayout) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::current_path() / "MeshBlocks.PanelModelReader";
  fs::create_directories(dir);
  for (const Case& c : cases()) {
    const Model m = run_model(c.patches, c.isym, c.items);
    ASSERT_EQ(m.status, 0) << c.what;
    const std::string name = (dir / "run.tvg").string();
    ASSERT_EQ(write_tvg(UNIT_TVG, name, m.wet), 0);
    panel_model::GridDims dims;
    for (const TvgPart& p : m.wet.parts) {
      dims.maxn += 2 * (p.n1 + 1) * (p.n2 + 1);
      dims.ntot += (p.n1 + 2) * (p.n2 + 2);
      dims.npan += 2 * p.n1 * p.n2;
    }
    dims.maxsh = 2 * static_cast<int>(m.wet.parts.size()) + 2;
    dims.isym = c.isym;
    panel_model::Grid g;
    panel_model::allocate_grid(g, dims);
    fio::OpenSpec spec;
    spec.file = name;
    spec.status = "OLD";
    spec.action = "READ";
    ASSERT_EQ(fio::OPEN(31, spec), 0);
    panel_model::TvgResult r;
    panel_model::READ_TVG(g, 31, 1.0f, r);
    (void)fio::CLOSE(31);
    ASSERT_EQ(r.tvg_status, 0) << c.what << (r.message.empty() ? "" : ": " + r.message.front());
    EXPECT_EQ(g.npatch, static_cast<int>(m.wet.parts.size())) << c.what;
    EXPECT_EQ(g.isym, c.isym) << c.what;
    EXPECT_EQ(r.tail_count, c.wake_panels) << c.what;
    for (const auto& rec : m.wet.transom_edges)
      for (int t = 1; t < 7; ++t) EXPECT_EQ(g.fs_edge_links(t, rec[0]), rec[t]) << c.what;
  }
}

}  // namespace
}  // namespace kelvo::mesh

namespace kelvo::mesh {
namespace {

TEST(MeshBlocks, WakeOfMorePanelsThanItsTableIsAnError) {
  for (auto [minwk, status] : {std::pair{-798, 0}, std::pair{-800, ST_LIMIT}}) {
    const Model m = run_model({transom(), mirrored(transom())}, 0, [minwk = minwk](DefaultValues& d) { d.MINWK = minwk; });
    EXPECT_EQ(m.status, status) << minwk;
    if (status == 0) {
      ASSERT_EQ(m.wet.parts.size(), 5u);
      EXPECT_EQ(m.wet.parts[1].n1, 798);
      EXPECT_EQ(m.wet.transom_edges.size(), 798u);
    }
  }
}

TEST(MeshSideBoundary, ParallelPartThenRayWithTheSpacingOfTheSource) {
  // source side: three points along -x, then a ray at 45 degrees
  const float r = std::sqrt(0.5f);
  const std::vector<float> Sx = {0.0f, -1.0f, -2.0f, -2.0f - r, -2.0f - 3.0f * r};
  const std::vector<float> Sy = {0.0f, 0.0f, 0.0f, r, 3.0f * r};
  std::vector<float> Rx, Ry, Lx, Ly;
  const float angle = 0.3f;
  build_side_boundary(5, 5, 2, angle, 0.0f, 0.5f, -1.0f, Sx, Sy, Rx, Ry, Lx, Ly);
  ASSERT_EQ(Rx.size(), 5u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(Rx[k], Sx[k] + 0.5f);
    EXPECT_FLOAT_EQ(Ry[k], -1.0f);
  }
  for (int k = 3; k < 5; ++k) {
    const float D = std::hypot(Sx[k] - Sx[2], Sy[k] - Sy[2]);
    EXPECT_NEAR(Rx[k], Rx[2] - std::cos(angle) * D, 1e-6f);
    EXPECT_NEAR(Ry[k], Ry[2] + std::sin(angle) * D, 1e-6f);
  }
  ASSERT_EQ(Lx.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(Lx[i], Sx[4] + (Rx[4] - Sx[4]) * i / 4.0f, 1e-6f);
    EXPECT_NEAR(Ly[i], Sy[4] + (Ry[4] - Sy[4]) * i / 4.0f, 1e-6f);
  }
}

TEST(MeshGapStations, TwoLinesMergedIntoSidesOfEqualLength) {
  struct Case {
    const char* what;
    std::vector<float> ax, bx;
    float near;
    std::vector<float> x1, x2;  // expected x of the stations of both sides
  };
  const std::vector<Case> cases = {
      {"same stations", {3, 2, 1, 0}, {3, 2, 1, 0}, 0.25f, {3, 2, 1, 0}, {3, 2, 1, 0}},
      {"near stations paired", {3, 2, 1, 0}, {3, 2.1f, 0.9f, 0}, 0.25f, {3, 2, 1, 0}, {3, 2.1f, 0.9f, 0}},
      {"stations of both lines kept", {3, 2, 1, 0}, {3, 1.5f, 0}, 0.25f, {3, 2, 1.5f, 1, 0}, {3, 2, 1.5f, 1, 0}},
      {"ends paired whatever their x", {3.2f, 2, 0.1f}, {3, 2, 0}, 0.25f, {3.2f, 2, 0.1f}, {3, 2, 0}},
      // line A goes on past the aft end of B: B's last segment takes the stations beyond it
      {"past the end of B", {3, 2, 1, 0, -1}, {3, 2, 1.5f}, 0.25f, {3, 2, 1, 0, -1}, {3, 2, 11.0f / 6.0f, 5.0f / 3.0f, 1.5f}},
      // and ahead of its forward end: B's first segment takes them
      {"ahead of the start of B", {3, 2.5f, 2, 1}, {2, 1.5f, 1}, 0.2f, {3, 2.5f, 2, 1.5f, 1}, {2, 11.0f / 6.0f, 5.0f / 3.0f, 1.5f, 1}},
  };
  for (const Case& c : cases) {
    // line A at y = 1, line B at y = x / 10 (so that a point on B is known by its x)
    const std::vector<float> ay(c.ax.size(), 1.0f);
    std::vector<float> by;
    for (float x : c.bx) by.push_back(x / 10.0f);
    std::vector<float> s1x, s1y, s2x, s2y;
    merge_gap_stations(c.ax, ay, c.bx, by, c.near, s1x, s1y, s2x, s2y);
    ASSERT_EQ(s1x.size(), c.x1.size()) << c.what;
    ASSERT_EQ(s2x.size(), c.x1.size()) << c.what;
    for (std::size_t k = 0; k < s1x.size(); ++k) {
      EXPECT_FLOAT_EQ(s1x[k], c.x1[k]) << c.what << " " << k;
      EXPECT_FLOAT_EQ(s2x[k], c.x2[k]) << c.what << " " << k;
      EXPECT_FLOAT_EQ(s1y[k], 1.0f) << c.what;
      EXPECT_NEAR(s2y[k], s2x[k] / 10.0f, 1e-6f) << c.what << ": side 2 off its line";
    }
  }
}

}  // namespace
}  // namespace kelvo::mesh

namespace kelvo::mesh {
namespace {

TEST(MeshBlocks, SubmergedBodyOfAFullModelHasAFreeSurfaceWithoutHoles) {
  // no patch reaches the waterline: the free surface of a full model closes over the straight
  // waterline between the perpendiculars, from both sides
  Patch deep = testing::sphere_patch(0.3f, 11, 11);
  for (auto& c : deep.curves)
    for (auto& q : c) q.z -= 0.5f;
  deep.ptype = 0;
  const Model m = run_model({deep, mirrored(deep)}, 0);
  ASSERT_EQ(m.status, 0);
  EXPECT_EQ(m.d.NWL, 40);
  ASSERT_EQ(m.wet.parts.size(), 4u);
  Edges e = edges_of(m.wet);
  int inner = 0;
  for (const auto& [edge, n] : e.fs) {
    const auto a = e.ids.pts[edge.first], b = e.ids.pts[edge.second];
    if (std::fabs(a[1]) < 1e-6 && std::fabs(b[1]) < 1e-6 && std::fabs(a[0]) <= 1.0 && std::fabs(b[0]) <= 1.0) {
      ++inner;
      EXPECT_EQ(n, 2) << "waterline edge at x " << a[0];
    } else if (n == 1) {
      EXPECT_GT(std::hypot(a[0], a[1]), 2.0 * L) << a[0] << " " << a[1];
    }
  }
  EXPECT_EQ(inner, 40);
}

}  // namespace
}  // namespace kelvo::mesh
