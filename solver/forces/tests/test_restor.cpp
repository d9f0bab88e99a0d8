// The restoring matrices of a box-shaped hull panelled on its wetted faces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/forces/restor.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::InScratchDir;

// A panel model built sheet by sheet; every panel is a collocation panel unless said otherwise.
struct Model {
  std::vector<int> npan, wet, type;
  std::vector<int> flag;
  std::vector<float> x, y, z, a, nx, ny, nz;
  void begin_sheet(int w, int t) {
    npan.push_back(0);
    wet.push_back(w);
    type.push_back(t);
  }
  void panel(float px, float py, float pz, float area, float n1, float n2, float n3, int f = 1) {
    ++npan.back();
    flag.push_back(f);
    x.push_back(px), y.push_back(py), z.push_back(pz), a.push_back(area);
    nx.push_back(n1), ny.push_back(n2), nz.push_back(n3);
  }
  // Face of the box on a grid of nu x nv panels: point(u, v) maps the unit square to the face.
  template <class P>
  void face(int nu, int nv, float area, float n1, float n2, float n3, P point) {
    begin_sheet(1, 1);
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        const auto p = point((i + 0.5f) / nu, (j + 0.5f) / nv);
        panel(p[0], p[1], p[2], area, n1, n2, n3);
      }
  }
  FArray<int, 1> f_;
  FArray<float, 2> c_, n_;
  FArray<float, 2> a_;
  FArray<bool, 1> sym_{6};
  RestorInput input(int isym) {
    const int n = static_cast<int>(flag.size());
    f_.resize(n), c_.resize(3, n), n_.resize(3, n), a_.resize(1, n);
    for (int p = 1; p <= n; ++p) {
      const auto i = static_cast<std::size_t>(p - 1);
      f_(p) = flag[i], a_(1, p) = a[i];
      c_(1, p) = x[i], c_(2, p) = y[i], c_(3, p) = z[i];
      n_(1, p) = nx[i], n_(2, p) = ny[i], n_(3, p) = nz[i];
    }
    for (int k = 1; k <= 6; ++k) sym_(k) = (k == 1 || k == 3 || k == 5);
    RestorInput in;
    in.isym = isym;
    in.sheet_panels = npan, in.sheet_wet = wet, in.sheet_type = type;
    in.colloc_flag = &f_, in.colloc = &c_, in.area = &a_, in.nvec = &n_, in.mode_is_sym = &sym_;
    in.mass = 1.0f, in.ZCG = -10.0f;  // stable: no warning
    return in;
  }
};

struct Box {
  float L = 10, B = 4, T = 1.5f, x0 = 0;
  int nx = 20, ny = 8, nz = 3;
};

// The wetted faces of the box with its origin on the waterline and the normals into the body;
// half: only y >= 0. extra: a free-surface sheet and a dry sheet (which must not count) and
// border panels without a collocation point on the bottom.
Model box_model(const Box& b, bool half, bool extra) {
  Model m;
  const float y0 = half ? 0.0f : -b.B / 2, wy = half ? b.B / 2 : b.B;
  const int ny = half ? b.ny / 2 : b.ny;
  const float dx = b.L / b.nx, dy = wy / ny, dz = b.T / b.nz;
  const float xa = b.x0 - b.L / 2, xf = b.x0 + b.L / 2;
  if (extra) {
    m.begin_sheet(1, 3);
    m.panel(0, 0, 0, 50, 0, 0, 1);
  }
  m.face(b.nx, ny, dx * dy, 0, 0, 1, [&](float u, float v) { return std::array<float, 3>{xa + u * b.L, y0 + v * wy, -b.T}; });
  if (extra) m.panel(0, 1, -b.T, 30, 0, 0, 1, 0);
  m.face(b.nx, b.nz, dx * dz, 0, -1, 0, [&](float u, float v) { return std::array<float, 3>{xa + u * b.L, b.B / 2, -v * b.T}; });
  if (extra) {
    m.begin_sheet(0, 1);
    m.panel(0, 0, -1, 70, 0, 0, 1);
  }
  if (!half)
    m.face(b.nx, b.nz, dx * dz, 0, 1, 0, [&](float u, float v) { return std::array<float, 3>{xa + u * b.L, -b.B / 2, -v * b.T}; });
  m.face(ny, b.nz, dy * dz, -1, 0, 0, [&](float u, float v) { return std::array<float, 3>{xf, y0 + u * wy, -v * b.T}; });
  m.face(ny, b.nz, dy * dz, 1, 0, 0, [&](float u, float v) { return std::array<float, 3>{xa, y0 + u * wy, -v * b.T}; });
  return m;
}

void run(const RestorInput& in, FArray<float, 2>& W, FArray<float, 2>& H) { RESTOR(in, W, H); }

TEST(Restor, BoxHydrostaticsWithinMidpointError) {
  const Box b;
  for (const bool half : {false, true}) {
    SCOPED_TRACE(half ? "half model" : "full model");
    Model m = box_model(b, half, false);
    FArray<float, 2> W, H;
    run(m.input(half ? 1 : 0), W, H);
    const double L = b.L, B = b.B, T = b.T, dx = L / b.nx, dy = B / b.ny;
    EXPECT_NEAR(H(3, 3), L * B, 1e-4 * L * B);
    const double c44 = L * B * B * B / 12 - L * B * T * T / 2, c55 = B * L * L * L / 12 - L * B * T * T / 2;
    // the midpoint sums of y^2 and x^2 over the bottom fall short by L B dy^2/12 and B L dx^2/12
    EXPECT_NEAR(H(4, 4), c44, L * B * dy * dy / 12 + 1e-4 * std::fabs(c44));
    EXPECT_NEAR(H(5, 5), c55, B * L * dx * dx / 12 + 1e-4 * std::fabs(c55));
    EXPECT_LT(H(4, 4), c44);
    EXPECT_LT(H(5, 5), c55);
    // surge, sway and yaw have no vertical displacement
    for (int k = 1; k <= 6; ++k)
      for (int h : {1, 2, 6}) EXPECT_EQ(H(k, h), 0.0f) << k << "," << h;
  }
}

TEST(Restor, HalfModelEqualsFullModelAndMixedCouplingsVanish) {
  Box b;
  b.x0 = 1.3f;  // off-centre: heave-pitch couples
  Model full = box_model(b, false, false), half = box_model(b, true, false);
  FArray<float, 2> Wf, Hf, Wh, Hh;
  run(full.input(0), Wf, Hf);
  run(half.input(1), Wh, Hh);
  EXPECT_GT(std::fabs(Hh(3, 5)), 1.0f);
  const bool sym[7] = {false, true, false, true, false, true, false};
  for (int k = 1; k <= 6; ++k)
    for (int h = 1; h <= 6; ++h) {
      EXPECT_NEAR(Hh(k, h), Hf(k, h), 1e-4f * std::fabs(Hf(3, 3))) << k << "," << h;
      if (sym[k] != sym[h]) {
        EXPECT_EQ(Hh(k, h), 0.0f) << k << "," << h;
      }
      EXPECT_EQ(Wh(k, h), Wf(k, h));
    }
}

TEST(Restor, DrySheetsFreeSurfaceSheetsAndBorderPanelsContributeNothing) {
  const Box b;
  Model plain = box_model(b, false, false), extra = box_model(b, false, true);
  FArray<float, 2> W1, H1, W2, H2;
  run(plain.input(0), W1, H1);
  run(extra.input(0), W2, H2);
  for (int k = 1; k <= 6; ++k)
    for (int h = 1; h <= 6; ++h) EXPECT_EQ(H2(k, h), H1(k, h)) << k << "," << h;
}

TEST(Restor, WeightPartHasItsFiveElements) {
  Model m;
  RestorInput in = m.input(0);
  in.mass = 3.0f, in.XCG = 0.5f, in.ZCG = -2.0f;
  FArray<float, 2> W, H;
  run(in, W, H);
  FArray<float, 2> want(6, 6);
  want.fill(0.0f);
  want(2, 4) = 3.0f, want(4, 4) = 6.0f, want(6, 4) = 1.5f, want(1, 5) = -3.0f, want(5, 5) = 6.0f;
  for (int k = 1; k <= 6; ++k)
    for (int h = 1; h <= 6; ++h) {
      EXPECT_EQ(W(k, h), want(k, h)) << k << "," << h;
      EXPECT_EQ(H(k, h), 0.0f);
    }
}

// Three dry-part panels of unit area facing up at z = -0.5, 0 and 0.5, listed after a leading
// entry; the wet model is empty.
TEST(Restor, DryPartCountsPanelsNotAboveTheWaterline) {
  struct Case {
    int ilin, start, count;
    float heave;  // expected (3,3)
  };
  const Case cases[] = {{1, 1, 3, 2.0f}, {1, 1, 1, 1.0f}, {2, 2, 1, 1.0f}, {1, 3, 1, 0.0f},
                        {1, 1, 0, 0.0f}, {0, 1, 3, 0.0f}, {-1, 1, 3, 0.0f}};
  for (const auto& cs : cases) {
    SCOPED_TRACE("ILIN " + std::to_string(cs.ilin) + " start " + std::to_string(cs.start));
    Model m;
    m.begin_sheet(0, 1);
    m.panel(0, 0, -0.5f, 1, 0, 0, 1);
    m.panel(1, 0, 0.0f, 1, 0, 0, 1);
    m.panel(2, 0, 0.5f, 1, 0, 0, 1);
    RestorInput in = m.input(1);  // the dry part is never doubled
    FArray<int, 1> list(5);
    list(1) = 3, list(2) = 1, list(3) = 2, list(4) = 3, list(5) = 1;
    in.dry_list = &list, in.ILIN = cs.ilin, in.dry_start = cs.start, in.dry_count = cs.count;
    FArray<float, 2> W, H;
    run(in, W, H);
    EXPECT_EQ(H(3, 3), cs.heave);
  }
}

// The same inputs read from the panel model's tables: a hull sheet with one collocation panel
// and one border panel, a free-surface sheet, and one dry-part panel behind the body panels.
TEST(Restor, InputsFromThePanelModel) {
  panel_model::Grid g;
  panel_model::GridDims d;
  d.maxsh = 2, d.maxn = 8, d.ntot = 4, d.npan = 4, d.npan_dry = 1;
  panel_model::allocate_grid(g, d);
  g.npatch = 2;
  g.NP(1) = 2, g.MP(1) = 1, g.KP(1) = 1;
  g.NP(2) = 1, g.MP(2) = 1, g.KP(2) = 3;
  const int flags[4] = {1, 0, 1, 1};
  const float z[4] = {-1.0f, -1.0f, 0.0f, -0.5f}, area[4] = {2, 7, 5, 1};
  for (int p = 1; p <= 4; ++p) {
    g.indom(p) = flags[p - 1];
    g.xct(1, p) = 0.5f, g.xct(2, p) = 0.25f, g.xct(3, p) = z[p - 1];
    g.panel_moments(1, p) = area[p - 1];
    g.nvec(3, p) = 1.0f;
  }
  g.nbody = 1;
  g.body_point_index(1) = 1, g.body_point_index(2) = 4;
  RestorInput in = restor_input_from_grid(g, 6, 1);
  FArray<bool, 1> sym(6);
  in.mode_is_sym = &sym;
  in.ILIN = 1, in.mass = 1, in.ZCG = -10;
  FArray<float, 2> W, H;
  RESTOR(in, W, H);
  EXPECT_EQ(H(3, 3), 3.0f);                    // the collocation panel and the dry panel
  EXPECT_FLOAT_EQ(H(4, 4), 0.25f * 0.25f * 3);  // y^2 a
  EXPECT_FLOAT_EQ(H(5, 5), 0.5f * 0.5f * 3);    // x^2 a
}

class RestorWarning : public InScratchDir {};

TEST_F(RestorWarning, RollWarningWhenRestoringNotPositive) {
  struct Case {
    float add44, zcg;  // mass 2: s = add44 - 2 zcg
    bool warns;
  };
  const Case cases[] = {{1.0f, 0.5f, true}, {0.0f, 0.5f, true}, {1.0f, 0.4f, false}, {0.0f, -0.1f, false}};
  for (const auto& cs : cases) {
    Model m;
    RestorInput in = m.input(0);
    in.mass = 2.0f, in.ZCG = cs.zcg, in.add_rest_44 = cs.add44;
    FArray<float, 2> W, H;
    EXPECT_EQ(test::run_with_listing("out.txt", [&] { RESTOR(in, W, H); }), -1);
    const std::string want = cs.warns ? "\n WARNING: ship has no initial stability in roll\n               C_44 < 0, check Zcg\n\n" : "";
    EXPECT_EQ(test::slurp("out.txt"), want) << cs.add44 << " " << cs.zcg;
  }
}

}  // namespace
}  // namespace kelvo::solver
