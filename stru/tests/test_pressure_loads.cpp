// Element pressure loads: face geometry, wet fractions against a clipped polygon, and the
// BEUSLO records of the frequency- and time-domain writers read back from the load file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <vector>

#include "database/tests/test_support.hpp"
#include "platform/fio.hpp"
#include "stru/ktf_record.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/pressure_loads.hpp"
#include "stru/tests/load_file_support.hpp"

namespace kelvo::stru {
namespace {

namespace fs = std::filesystem;
using database::testing::file_lines;
using database::testing::fresh_dir;

constexpr int kUnit = 45;

// ---- fixtures ----------------------------------------------------------------------------

struct Nodes {
  std::map<int, Vec3> xyz;
  NodeCoordinates access() const {
    return [this](int n, std::array<float, 3>& x) { x = xyz.at(n); };
  }
};

// Area of the part of a plane polygon with z <= level, by clipping in double; and the whole area.
double polygon_area(const std::vector<std::array<double, 3>>& p) {
  double s[3] = {0, 0, 0};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    s[0] += a[1] * b[2] - a[2] * b[1];
    s[1] += a[2] * b[0] - a[0] * b[2];
    s[2] += a[0] * b[1] - a[1] * b[0];
  }
  return 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
}
double wet_reference(const std::vector<Vec3>& corners, double level) {
  std::vector<std::array<double, 3>> all, wet;
  for (const Vec3& c : corners) all.push_back({c[0], c[1], c[2]});
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& a = all[i];
    const auto& b = all[(i + 1) % all.size()];
    const bool ain = a[2] <= level, bin = b[2] <= level;
    if (ain) wet.push_back(a);
    if (ain != bin) {
      const double t = (level - a[2]) / (b[2] - a[2]);
      wet.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), level});
    }
  }
  return wet.size() < 3 ? 0.0 : polygon_area(wet) / polygon_area(all);
}

// Panels of a wall in the plane y = 0, normal (0, sign, 0), nx by nz cells over
// [x0, x1] x [z0, z1]; pressure(k) = 100 k (real) and -k (imaginary) per wavelength and heading.
PanelGeometry wall(float x0, float x1, int nx, float z0, float z1, int nz, float sign = -1.0F) {
  PanelGeometry p;
  p.resize(nx * nz);
  const float dx = (x1 - x0) / static_cast<float>(nx), dz = (z1 - z0) / static_cast<float>(nz);
  int k = 0;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      ++k;
      const float xa = x0 + dx * static_cast<float>(i), za = z0 + dz * static_cast<float>(j);
      const float cx[4] = {xa, xa + dx, xa + dx, xa}, cz[4] = {za, za, za + dz, za + dz};
      for (int c = 1; c <= 4; ++c) {
        p.corners(1, c, k) = cx[c - 1];
        p.corners(2, c, k) = 0.0F;
        p.corners(3, c, k) = cz[c - 1];
      }
      p.centroid(1, k) = xa + dx / 2;
      p.centroid(2, k) = 0.0F;
      p.centroid(3, k) = za + dz / 2;
      p.normal(1, k) = 0.0F;
      p.normal(2, k) = sign;
      p.normal(3, k) = 0.0F;
      p.area(k) = dx * dz;
    }
  return p;
}

// A four-node shell in the plane y = 0 over [xa, xb] x [za, zb]; with side code -1 its normal is
// (0, -1, 0). Nodes numbered from first.
struct Shell {
  int first;
  std::vector<int> nodes;
};
Shell shell(Nodes& nodes, int first, float xa, float xb, float za, float zb) {
  const Vec3 c[4] = {{xa, 0.0F, za}, {xb, 0.0F, za}, {xb, 0.0F, zb}, {xa, 0.0F, zb}};
  Shell s{first, {}};
  for (int i = 0; i < 4; ++i) {
    nodes.xyz[first + i] = c[i];
    s.nodes.push_back(first + i);
  }
  return s;
}

struct Rec {
  std::string name;
  std::vector<double> v;
};
std::vector<Rec> records(const fs::path& file) {
  std::vector<Rec> out;
  for (const std::string& line : file_lines(file)) {
    if (line.substr(0, 8) != "        ") out.push_back({line.substr(0, 8), {}});
    for (std::size_t at = 8; at + 16 <= line.size(); at += 16) out.back().v.push_back(std::stod(line.substr(at, 16)));
  }
  return out;
}

// Frequency-domain pressures of every entry: wavelengths as given, nh headings;
// P(l, iw, ih) = (100 l + 10 iw + ih, -(l + iw)).
FrequencyPressures pressures(int entries, const std::vector<float>& wavelengths, int nh) {
  FrequencyPressures p;
  p.nw = static_cast<int>(wavelengths.size());
  p.nh = nh;
  p.pr = FArray<float, 3>({1, entries}, {1, p.nw}, {1, nh});
  p.pi = FArray<float, 3>({1, entries}, {1, p.nw}, {1, nh});
  p.wavelength = FArray<float, 1>({1, p.nw});
  for (int iw = 1; iw <= p.nw; ++iw) p.wavelength(iw) = wavelengths[static_cast<std::size_t>(iw - 1)];
  for (int ih = 1; ih <= nh; ++ih)
    for (int iw = 1; iw <= p.nw; ++iw)
      for (int l = 1; l <= entries; ++l) {
        p.pr(l, iw, ih) = static_cast<float>(100 * l + 10 * iw + ih);
        p.pi(l, iw, ih) = -static_cast<float>(l + iw);
      }
  return p;
}

// The run of one writer on one element, its records read back.
struct WriterRun {
  Nodes nodes;
  PanelGeometry panels;
  PressureLoadOptions opt;
  ElementLoadCall call;
  LoadedFaces faces;
  LoadSums sums{2};
  PressureLoadResult result;
  std::vector<int> images{1};

  FaceLoadModel model() const {
    FaceLoadModel m;
    m.nodes = nodes.access();
    m.panels = &panels;
    m.images = images;
    return m;
  }
  void element(int type, const std::vector<int>& element_nodes, int side_code) {
    LOACON(type, element_nodes, side_code, faces);
    call.element = 7;
    call.faces = &faces;
  }
  std::vector<Rec> open_and(const std::string& name, const std::function<void(LoadFile&)>& write) {
    const fs::path file = fresh_dir("pressure_loads_" + name) / "loads.fem";
    EXPECT_TRUE(testing::open_new(kUnit, file));
    LoadFile lf{kUnit, true, 0};
    write(lf);
    EXPECT_EQ(fio::CLOSE(kUnit), 0);
    return records(file);
  }
  std::vector<Rec> beudyn(const FrequencyPressures& p, const std::string& name = "fd") {
    return open_and(name, [&](LoadFile& lf) { BEUDYN(model(), opt, call, p, lf, sums, result); });
  }
  std::vector<Rec> td(const FArray<float, 2>& p, int nsets, const std::string& name = "td") {
    return open_and(name, [&](LoadFile& lf) { PRESSURE_LOADS_TD(model(), opt, call, p, nsets, lf, result); });
  }
};

// Entry of the wall panel whose cell holds (x, z).
int entry_at(const PanelGeometry& p, float x, float z) {
  for (int k = 1; k <= p.n; ++k)
    if (p.corners(1, 1, k) <= x && x <= p.corners(1, 2, k) && p.corners(3, 1, k) <= z && z <= p.corners(3, 3, k))
      return k;
  return 0;
}

// ---- face geometry -------------------------------------------------------------------------

TEST(TriangleArea, AgainstCrossProductsAndNeedlesGiveZero) {
  const std::vector<std::array<Vec3, 3>> cases = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
      {{{1, 2, 3}, {4, -1, 0.5F}, {-2, 0, 7}}},
      {{{0, 0, 0}, {100, 0, 0}, {50, 1, 0}}},
  };
  for (const auto& t : cases) {
    double a[3], b[3];
    for (int x = 0; x < 3; ++x) {
      a[x] = static_cast<double>(t[1][x]) - t[0][x];
      b[x] = static_cast<double>(t[2][x]) - t[0][x];
    }
    const double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2], cz = a[0] * b[1] - a[1] * b[0];
    const double want = 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    EXPECT_NEAR(TRIANGLE_AREA(t[0], t[1], t[2]), want, 2e-2 * want + 1e-6);
  }
  // A needle whose side lengths round the radicand below zero.
  const Vec3 p1 = {0, 0, -0.1F}, p2 = {0, 0, 0.4F}, p3 = {0, 0, 0.5F};
  const float s1 = p2[2] - p1[2], s2 = p3[2] - p2[2], s3 = p3[2] - p1[2];
  const float e = s1 * s1 + s2 * s2 - s3 * s3;
  ASSERT_LT(4.0F * s1 * s1 * s2 * s2 - e * e, 0.0F);   // the fixture is such a needle
  EXPECT_EQ(TRIANGLE_AREA(p1, p2, p3), 0.0F);
}

TEST(FaceCentroidNormal, FirstCornerTripleWithALengthDecides) {
  Nodes n;
  n.xyz = {{1, {0, 0, 0}}, {2, {2, 0, 0}}, {3, {2, 0, 1}}, {4, {0, 0, 1}}, {5, {1, 0, 0}}, {6, {0, 0, 0}}};
  Vec3 c{}, nv{};
  FACE_CENTROID_NORMAL(n.access(), 1, 2, 3, 4, c, nv);
  EXPECT_EQ(c, (Vec3{1.0F, 0.0F, 0.5F}));
  EXPECT_EQ(nv, (Vec3{0.0F, -1.0F, 0.0F}));
  FACE_CENTROID_NORMAL(n.access(), 1, 5, 2, 3, c, nv);   // 1, 5, 2 on one line: (5, 2, 3) is used
  EXPECT_EQ(nv, (Vec3{0.0F, -1.0F, 0.0F}));
  FACE_CENTROID_NORMAL(n.access(), 1, 6, 5, 0, c, nv);   // a triangle without area keeps w
  EXPECT_EQ(nv, (Vec3{0.0F, 0.0F, 0.0F}));
  float length = 0;
  FACE_NORMAL(n.access(), 1, 2, 3, 1e-5F, nv, length);
  EXPECT_FLOAT_EQ(length, 2.0F);
  FACE_NORMAL(n.access(), 1, 2, 3, 3.0F, nv, length);   // below the threshold: not normalised
  EXPECT_EQ(nv, (Vec3{0.0F, -2.0F, 0.0F}));
}

TEST(WetFraction, AgainstTheClippedPolygon) {
  const std::vector<std::vector<Vec3>> faces = {
      {{0, 0, -2}, {1, 0, -2}, {1, 0, -1}, {0, 0, -1}},           // submerged
      {{0, 0, -1}, {1, 0, -1}, {1, 0, 1}, {0, 0, 1}},             // cut at mid height
      {{0, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}},               // dry
      {{0, 0, -1}, {2, 0, 0.5F}, {0, 0, 1}},                       // triangle, one crossing per side
      {{0, 0, 0.3F}, {1, 0, -0.6F}, {2, 0, 0.2F}, {1, 0, 1}},     // one corner below
      {{0, 0, -1}, {1, 0, -1}, {1, 0, 0}, {0, 0, 0}},             // top edge on the level
      {{0, 0, 0}, {1, 0, 0.5F}, {2, 0, -1}, {0.5F, 0, -1}},       // corner 1 on the level, then dry
      {{0, 0, -0.1F}, {0, 0, 0.4F}, {0, 0, 0.5F}, {1, 0, 0.2F}},   // corners 1 to 3 on one line
  };
  int row = 0;
  for (const auto& f : faces) {
    Nodes n;
    for (std::size_t i = 0; i < f.size(); ++i) n.xyz[static_cast<int>(i) + 1] = f[i];
    float w = -1;
    int degenerate = 5;
    WET_FRACTION(n.access(), 1, 2, 3, f.size() == 4 ? 4 : 0, PanelFrame{}, 0.0F, w, degenerate);
    EXPECT_EQ(degenerate, 0) << row;
    EXPECT_NEAR(w, wet_reference(f, 0.0), 1e-5) << row;
    ++row;
  }
}

TEST(WetFraction, PanelAxesAndDegenerateFaces) {
  // The panel axes lie 1 below the model origin and are turned a quarter about x:
  // model point = R p + t, R: y' -> z, z' -> -y. A face at model y in [-0.5, 1.5] has z' in
  // [-1.5, 0.5] after the shift of t.
  PanelFrame frame;
  frame.rotation = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  frame.translation = {0, 0, -1};
  Nodes n;
  n.xyz = {{1, {0, 1.5F, -1}}, {2, {1, 1.5F, -1}}, {3, {1, -0.5F, -1}}, {4, {0, -0.5F, -1}}};
  float w = 0;
  int degenerate = 0;
  WET_FRACTION(n.access(), 1, 2, 3, 4, frame, 0.0F, w, degenerate);
  EXPECT_NEAR(w, 0.75, 1e-6);
  // A flat face crossing the level: degenerate.
  n.xyz = {{1, {0, 0, -1}}, {2, {0, 0, 1}}, {3, {0, 0, 0.5F}}};
  WET_FRACTION(n.access(), 1, 2, 3, 0, PanelFrame{}, 0.0F, w, degenerate);
  EXPECT_EQ(degenerate, -1);
  EXPECT_EQ(w, 0.0F);
}

TEST(AddFaceLoadSum, ForceAndMomentOfTheFace) {
  Nodes n;
  n.xyz = {{1, {0, 0, -2}}, {2, {2, 0, -2}}, {3, {2, 0, -1}}, {4, {0, 0, -1}}};   // area 2, normal -y
  LoadSums sums(3);
  const Vec3 q0 = {1, 0, -1.5F};
  const std::complex<float> p(3.0F, -1.0F);
  ADD_FACE_LOAD_SUM(n.access(), 1, 2, 3, 4, q0, p, 0, 2, 5, sums);
  ADD_FACE_LOAD_SUM(n.access(), 1, 2, 3, 4, q0, p, 1, 3, 5, sums);   // reflected: the sign turns
  ADD_FACE_LOAD_SUM(n.access(), 1, 2, 3, 4, q0, p, 0, 2, 201, sums);   // outside the table
  // F = -a p n = (0, 2 p, 0); M = q0 x F = (-z F_y, 0, x F_y).
  const std::complex<float> fy = 2.0F * p;
  const std::complex<float> want[6] = {0.0F, fy, 0.0F, 1.5F * fy, 0.0F, fy};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(std::abs(sums.sum(i, 5, 2) - want[i - 1]), 0.0, 1e-5) << i;
    EXPECT_NEAR(std::abs(sums.sum(i, 5, 3) + want[i - 1]), 0.0, 1e-5) << i;
  }
}

// ---- frequency-domain records -------------------------------------------------------------

// Wall panels over x in [0, 4], z in [-2.5, 1.5] (rows of height 1), normal -y.
WriterRun wall_run() {
  WriterRun r;
  r.panels = wall(0, 4, 4, -2.5F, 1.5F, 4);
  return r;
}

// Values 9.. of a BEUSLO record of nn nodes: each equal to want (and the imaginary part).
void expect_values(const Rec& rec, int nn, double re, const double* im = nullptr) {
  ASSERT_EQ(rec.name, "BEUSLO  ");
  EXPECT_EQ(rec.v[5], nn);
  for (int i = 0; i < nn; ++i) EXPECT_NEAR(rec.v[static_cast<std::size_t>(8 + i)], re, 1e-6 * (1 + std::fabs(re)));
  if (im != nullptr) {
    for (int i = 0; i < nn; ++i)
      EXPECT_NEAR(rec.v[static_cast<std::size_t>(8 + nn + i)], *im, 1e-6 * (1 + std::fabs(*im)));
  }
}

TEST(Beudyn, WaterlineOptionsDecideTheLoadFactor) {
  // Faces of x in [1.1, 1.9]; z ranges and what they get. factor 0: no record.
  const struct Case {
    float za, zb;
    int wl_pres;
    float waveam, xmin;
    float factor;
    float match_z;   // the panel whose pressure the face carries
  } cases[] = {
      {-2.0F, -1.0F, 1, 0, -1e30F, 1.0F, -1.5F},               // submerged
      {-1.0F, 1.0F, 1, 0, -1e30F, 0.5F, 0.0F},                 // cut at mid height
      {-1.0F, 99.0F, 1, 0, -1e30F, 0.0F, 0},                   // wet fraction 0.01
      {-1.01F, 98.99F, 1, 0, -1e30F, 0.0101F, 49.0F},          // wet fraction 0.0101 (no panel there)
      {-0.51F, 0.49F, 2, 0, -1e30F, 1.0F, -0.01F},             // centroid at -0.01: full pressure
      {-0.49F, 0.51F, 2, 0, -1e30F, 0.0F, 0},                  // centroid at +0.01: none
      {-2.0F, -1.0F, 0, 0, -1e30F, 0.0F, 0},                   // option 0, no band
      {0.5F, 1.5F, 0, 2, -1e30F, 0.25F, -0.1F},                // band: z' = 1, matched below
      {-1.5F, -0.5F, 0, 2, -1e30F, 0.75F, -1.0F},              // band: z' = -1, the centroid
      {2.5F, 3.5F, 1, 2, -1e30F, 0.0F, 0},                     // band: z' = 3
      {-1.0F, 1.0F, 1, 2, 5.0F, 0.5F, 0.0F},                   // outside the band's x range
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(row));
    WriterRun r = wall_run();
    if (c.factor == 0.0101F) r.panels = wall(0, 4, 4, -2.5F, 98.5F, 101);
    r.opt.wl_pres = c.wl_pres;
    r.opt.waveam = c.waveam;
    r.opt.wl_pres_xmin = c.xmin;
    const Shell s = shell(r.nodes, 1, 1.1F, 1.9F, c.za, c.zb);
    r.element(24, s.nodes, -1);
    const auto recs = r.beudyn(pressures(r.panels.n, {50.0F}, 1), "wl" + std::to_string(row++));
    EXPECT_EQ(r.result.unmatched, 0);
    if (c.factor == 0.0F) {
      EXPECT_TRUE(recs.empty());
      continue;
    }
    ASSERT_EQ(recs.size(), 1U);
    const int l = entry_at(r.panels, 1.5F, c.match_z);
    ASSERT_GT(l, 0);
    const double re = -c.factor * (100.0 * l + 11), im = c.factor * (l + 1.0);
    expect_values(recs[0], 4, re, &im);
    EXPECT_EQ(recs[0].v[0], 1);   // load case
    EXPECT_EQ(recs[0].v[2], 1);   // complex
    EXPECT_EQ(recs[0].v[4], 7);   // the element
    EXPECT_EQ(recs[0].v[7], 1);   // the face number of a shell
  }
}

TEST(Beudyn, LoadCaseNumbers) {
  const struct Case {
    bool non_complex;
    int occ, nocc, nh;
    std::vector<float> wavelengths;
    std::vector<int> load_cases;   // in record order
    std::vector<int> complex;
  } cases[] = {
      {true, 1, 1, 1, {10, 20}, {1, 2, 3, 4}, {0, 0, 0, 0}},
      {false, 1, 1, 1, {10, 20}, {1, 2}, {1, 1}},
      {false, 1, 2, 1, {10, 20, 30}, {1, 3, 5}, {1, 1, 1}},
      {false, 2, 2, 1, {10, 20, 30}, {2, 4, 6}, {1, 1, 1}},
      {false, 1, 1, 1, {10, 0, 30}, {1, 2}, {1, 1}},             // a zero wavelength closes up
      {false, 1, 1, 2, {0, 20, 30}, {1, 2, 3, 4}, {1, 1, 1, 1}},
      {false, 1, 1, 2, {10, 20, 0}, {1, 2, 3, 4}, {1, 1, 1, 1}},  // headings follow without a gap
      {true, 2, 3, 2, {10, 0}, {3, 4, 9, 10}, {0, 0, 0, 0}},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(row));
    WriterRun r = wall_run();
    r.opt.non_complex = c.non_complex;
    r.call.occ = c.occ;
    r.call.nocc = c.nocc;
    const Shell s = shell(r.nodes, 1, 1.1F, 1.9F, -2.0F, -1.0F);
    r.element(24, s.nodes, -1);
    const auto recs = r.beudyn(pressures(r.panels.n, c.wavelengths, c.nh), "lc" + std::to_string(row++));
    ASSERT_EQ(recs.size(), c.load_cases.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i].v[0], c.load_cases[i]) << i;
      EXPECT_EQ(recs[i].v[2], c.complex[i]) << i;
    }
    if (c.non_complex) {   // real part first, then the imaginary part
      const int l = entry_at(r.panels, 1.5F, -1.5F);
      EXPECT_NEAR(recs[0].v[8], -(100.0 * l + 11), 1e-3);
      EXPECT_NEAR(recs[1].v[8], l + 1.0, 1e-3);
    }
  }
}

TEST(Beudyn, SolidFacesSideCodesSignsAndUnmatchedFaces) {
  WriterRun r = wall_run();
  // A hexahedron (type 21) whose face 2 (nodes 1, 2, 6, 5) lies in the wall, normal -y.
  const std::vector<Vec3> corners = {{1.1F, 0, -2}, {1.9F, 0, -2}, {1.9F, 1, -2}, {1.1F, 1, -2},
                                     {1.1F, 0, -1}, {1.9F, 0, -1}, {1.9F, 1, -1}, {1.1F, 1, -1}};
  std::vector<int> hex;
  for (int i = 0; i < 8; ++i) {
    r.nodes.xyz[11 + i] = corners[static_cast<std::size_t>(i)];
    hex.push_back(11 + i);
  }
  r.element(21, hex, 11000);   // faces 2 and 3: face 3 (x = 1.9) finds no panel facing it
  auto recs = r.beudyn(pressures(r.panels.n, {50.0F}, 1), "solid");
  EXPECT_EQ(r.result.unmatched, 1);
  ASSERT_EQ(recs.size(), 1U);
  const int l = entry_at(r.panels, 1.5F, -1.5F);
  const double re = 100.0 * l + 11, im = -(l + 1.0);
  expect_values(recs[0], 4, re, &im);   // side +1
  EXPECT_EQ(recs[0].v[7], 10000);       // face 2 of 6
  // The same shell with side code -1 and +1 (node order reversed so the face looks the same way).
  const Shell s = shell(r.nodes, 1, 1.1F, 1.9F, -2.0F, -1.0F);
  r.element(24, s.nodes, -2);
  recs = r.beudyn(pressures(r.panels.n, {50.0F}, 1), "shell_minus");
  ASSERT_EQ(recs.size(), 1U);
  EXPECT_NEAR(recs[0].v[8], -re, 1e-3);
  EXPECT_EQ(recs[0].v[7], 2);
  r.element(24, {s.nodes[3], s.nodes[2], s.nodes[1], s.nodes[0]}, 2);
  recs = r.beudyn(pressures(r.panels.n, {50.0F}, 1), "shell_plus");
  ASSERT_EQ(recs.size(), 1U);
  EXPECT_NEAR(recs[0].v[8], re, 1e-3);
  EXPECT_EQ(r.result.status, 0);
}

TEST(Beudyn, MirrorImageEntriesAndTheIndex) {
  WriterRun r = wall_run();
  for (int k = 1; k <= r.panels.n; ++k) {   // move the wall to y = 1: its mirror lies at y = -1
    r.panels.centroid(2, k) = 1.0F;
    for (int c = 1; c <= 4; ++c) r.panels.corners(2, c, k) = 1.0F;
  }
  r.images = {1, 2};
  // A face at y = -1 with normal -y: the mirror of a panel whose normal is +y.
  for (int k = 1; k <= r.panels.n; ++k) r.panels.normal(2, k) = 1.0F;
  const Shell s = shell(r.nodes, 1, 1.1F, 1.9F, -2.0F, -1.0F);
  for (int i = 1; i <= 4; ++i) r.nodes.xyz[i][1] = -1.0F;
  r.element(24, s.nodes, -1);
  const FrequencyPressures p = pressures(2 * r.panels.n, {50.0F}, 1);
  const auto recs = r.beudyn(p, "mirror");
  ASSERT_EQ(recs.size(), 1U);
  const int l = r.panels.n + entry_at(r.panels, 1.5F, -1.5F);
  EXPECT_NEAR(recs[0].v[8], -(100.0 * l + 11), 1e-3);
  // The same record through the index.
  const PanelIndex index(r.panels, r.images);
  FaceLoadModel m = r.model();
  m.index = &index;
  const fs::path file = fresh_dir("pressure_loads_index") / "loads.fem";
  ASSERT_TRUE(testing::open_new(kUnit, file));
  LoadFile lf{kUnit, true, 0};
  BEUDYN(m, r.opt, r.call, p, lf, r.sums, r.result);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  const auto again = records(file);
  ASSERT_EQ(again.size(), 1U);
  EXPECT_EQ(again[0].v, recs[0].v);
  EXPECT_EQ(lf.lines, 4);   // 16 words
}

TEST(Beudyn, FailingWritesLeaveTheStatusAndTheLoopsGoOn) {
  WriterRun r = wall_run();
  const Shell s = shell(r.nodes, 1, 1.1F, 1.9F, -2.0F, -1.0F);
  r.element(24, s.nodes, -1);
  ASSERT_TRUE(testing::open_read_only(kUnit, "pressure_loads_fail"));
  LoadFile lf{kUnit, true, 0};
  BEUDYN(r.model(), r.opt, r.call, pressures(r.panels.n, {10.0F, 20.0F}, 1), lf, r.sums, r.result);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  EXPECT_NE(r.result.status, 0);
  // Both wavelengths went on to the load sums.
  EXPECT_NE(r.sums.sum(2, 1, 1), std::complex<float>(0));
  EXPECT_NE(r.sums.sum(2, 2, 1), std::complex<float>(0));
}

// A closed box hull of faces and the same mesh as panels: calm-water pressures -rho g z give
// every face its own panel's pressure, and the load sums come to (0, 0, rho g V).
TEST(Beudyn, CalmWaterOnABoxGivesItsBuoyancy) {
  const float length = 6, breadth = 2, draught = 1;
  const int nx = 6, ny = 4, nz = 3;
  Nodes nodes;
  struct Quad {
    std::array<Vec3, 4> c;   // outward normal by (c2 - c1) x (c3 - c2)
  };
  std::vector<Quad> quads;
  auto cell = [](float a0, float a1, float b0, float b1, auto place) {
    return Quad{{place(a0, b0), place(a1, b0), place(a1, b1), place(a0, b1)}};
  };
  const float hx = length / nx, hy = breadth / ny, hz = draught / nz;
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      const float x0 = hx * i, z0 = -draught + hz * k;
      quads.push_back(cell(x0, x0 + hx, z0, z0 + hz, [&](float a, float b) { return Vec3{a, -breadth / 2, b}; }));
      quads.push_back(cell(x0 + hx, x0, z0, z0 + hz, [&](float a, float b) { return Vec3{a, breadth / 2, b}; }));
    }
  for (int j = 0; j < ny; ++j)
    for (int k = 0; k < nz; ++k) {
      const float y0 = -breadth / 2 + hy * j, z0 = -draught + hz * k;
      quads.push_back(cell(y0 + hy, y0, z0, z0 + hz, [&](float a, float b) { return Vec3{0, a, b}; }));
      quads.push_back(cell(y0, y0 + hy, z0, z0 + hz, [&](float a, float b) { return Vec3{length, a, b}; }));
    }
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      const float x0 = hx * i, y0 = -breadth / 2 + hy * j;
      quads.push_back(cell(y0, y0 + hy, x0, x0 + hx, [&](float a, float b) { return Vec3{b, a, -draught}; }));
    }
  const int n = static_cast<int>(quads.size());
  PanelGeometry panels;
  panels.resize(n);
  const float rho_g = 1025.0F * 9.81F;
  FrequencyPressures p = pressures(n, {1.0F}, 1);
  for (int k = 1; k <= n; ++k) {
    const Quad& q = quads[static_cast<std::size_t>(k - 1)];
    Vec3 c{};
    for (int i = 0; i < 4; ++i) {
      nodes.xyz[4 * (k - 1) + i + 1] = q.c[i];
      for (int a = 0; a < 3; ++a) {
        panels.corners(a + 1, i + 1, k) = q.c[i][a];
        c[a] += q.c[i][a] / 4;
      }
    }
    Vec3 nv{};
    float len = 0;
    FACE_NORMAL(nodes.access(), 4 * k - 3, 4 * k - 2, 4 * k - 1, 1e-5F, nv, len);
    float area = 0;
    std::array<float, 3> unit{};
    interface_files::FACE_GEOMETRY(nodes.access(), 4 * k - 3, 4 * k - 2, 4 * k - 1, 4 * k, area, unit);
    for (int a = 0; a < 3; ++a) {
      panels.centroid(a + 1, k) = c[a];
      panels.normal(a + 1, k) = nv[a];
    }
    panels.area(k) = area;
    p.pr(k, 1, 1) = -rho_g * c[2];
    p.pi(k, 1, 1) = 0.0F;
  }
  FaceLoadModel model;
  model.nodes = nodes.access();
  model.panels = &panels;
  model.images = {1};
  const PanelIndex index(panels, model.images);
  model.index = &index;
  PressureLoadOptions opt;
  LoadSums sums(1);
  const fs::path file = fresh_dir("pressure_loads_box") / "loads.fem";
  ASSERT_TRUE(testing::open_new(kUnit, file));
  LoadFile lf{kUnit, true, 0};
  int unmatched = 0;
  for (int k = 1; k <= n; ++k) {
    LoadedFaces faces;
    LOACON(24, std::vector<int>{4 * k - 3, 4 * k - 2, 4 * k - 1, 4 * k}, -1, faces);
    ElementLoadCall call;
    call.element = k;
    call.faces = &faces;
    PressureLoadResult result;
    BEUDYN(model, opt, call, p, lf, sums, result);
    unmatched += result.unmatched;
    ASSERT_EQ(result.status, 0);
  }
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  EXPECT_EQ(unmatched, 0);
  // Each element's record carries its own panel's pressure (side sign -1).
  const auto recs = records(file);
  ASSERT_EQ(static_cast<int>(recs.size()), n);
  for (int k = 1; k <= n; ++k) EXPECT_NEAR(recs[static_cast<std::size_t>(k - 1)].v[8], -p.pr(k, 1, 1), 1e-3) << k;
  const double buoyancy = static_cast<double>(rho_g) * length * breadth * draught;
  EXPECT_NEAR(sums.sum(1, 1, 1).real(), 0.0, 1e-4 * buoyancy);
  EXPECT_NEAR(sums.sum(2, 1, 1).real(), 0.0, 1e-4 * buoyancy);
  EXPECT_NEAR(sums.sum(3, 1, 1).real(), buoyancy, 1e-4 * buoyancy);
  // The moment about the origin: buoyancy at the centre x = L / 2.
  EXPECT_NEAR(sums.sum(5, 1, 1).real(), -buoyancy * length / 2, 1e-4 * buoyancy * length);
}

// ---- time-domain records -----------------------------------------------------------------

TEST(PressureLoadsTd, OneRealRecordPerInstant) {
  WriterRun r = wall_run();
  const Shell s = shell(r.nodes, 1, 1.1F, 1.9F, -1.0F, 1.0F);   // half wet
  r.element(24, s.nodes, -1);
  r.call.occ = 2;
  r.call.nocc = 3;
  const int nsets = 11;
  FArray<float, 2> td({1, r.panels.n}, {1, nsets});
  for (int j = 1; j <= nsets; ++j)
    for (int l = 1; l <= r.panels.n; ++l) td(l, j) = static_cast<float>(1000 * j + l);
  const int l = entry_at(r.panels, 1.5F, 0.0F);
  for (bool lin_snap : {false, true}) {
    r.opt.lin_snap = lin_snap;
    const auto recs = r.td(td, nsets, lin_snap ? "td_snap" : "td_full");
    ASSERT_EQ(static_cast<int>(recs.size()), nsets);
    for (int j = 1; j <= nsets; ++j) {
      const Rec& rec = recs[static_cast<std::size_t>(j - 1)];
      EXPECT_EQ(rec.v[0], 2 + (j - 1) * 3);
      EXPECT_EQ(rec.v[2], 0);
      expect_values(rec, 4, -(lin_snap ? 0.5 : 1.0) * (1000.0 * j + l));
    }
  }
  // Load cases 1 to 11 for one occurrence; a dry face gives nothing with the wet fraction on.
  r.call.occ = 1;
  r.call.nocc = 1;
  auto recs = r.td(td, nsets, "td_one");
  ASSERT_EQ(static_cast<int>(recs.size()), nsets);
  EXPECT_EQ(recs.back().v[0], 11);
  const Shell dry = shell(r.nodes, 11, 1.1F, 1.9F, 0.5F, 1.4F);
  r.element(24, dry.nodes, -1);
  EXPECT_EQ(r.td(td, nsets, "td_dry").size(), 0U);
}

TEST(PressureLoadsTd, NeedleCornersGiveAFiniteWetFraction) {
  // Corners 1 to 3 on one line crossing the waterline, corner 4 off it: the face is a
  // triangle with the needle (1, 2, 3) inside its area sum.
  WriterRun r;
  r.panels = wall(-1, 2, 3, -1, 1, 2, 1.0F);
  const std::vector<Vec3> f = {{0, 0, -0.1F}, {0, 0, 0.4F}, {0, 0, 0.5F}, {1, 0, 0.2F}};
  for (int i = 0; i < 4; ++i) r.nodes.xyz[i + 1] = f[static_cast<std::size_t>(i)];
  r.element(24, {1, 2, 3, 4}, -1);
  r.opt.lin_snap = true;
  FArray<float, 2> td({1, r.panels.n}, {1, 1});
  for (int l = 1; l <= r.panels.n; ++l) td(l, 1) = 10.0F * static_cast<float>(l);
  const auto recs = r.td(td, 1);
  ASSERT_EQ(recs.size(), 1U);
  const double w = wet_reference(f, 0.0);
  const int l = entry_at(r.panels, 0.25F, 0.25F);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(std::isfinite(recs[0].v[static_cast<std::size_t>(8 + i)]));
    EXPECT_NEAR(recs[0].v[static_cast<std::size_t>(8 + i)], -w * 10.0 * l, 1e-4 * 10.0 * l);
  }
}

}  // namespace
}  // namespace kelvo::stru
