#pragma once
// Small wet hulls for the control-surface tests, built straight into panel_model::grid: a box
// barge and a Wigley hull (y = B/2 (1 - (2x/L)^2)(1 - (z/T)^2)), each as a half model (y >= 0)
// or a whole hull, with a small free-surface sheet beside it; panel normals point into the
// hull. Also: each test in a folder of its own (the side file has a fixed name), listing
// capture, and the cards of the side file read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "setup/control_surface.hpp"
#include "setup/setup_main.hpp"

namespace kelvo::setup::cs_test {

namespace pm = panel_model;
using V3 = std::array<double, 3>;

struct Patch {
  int n1 = 1, n2 = 1;  // elements
  int type = 2;        // 2 hull, 3 free surface
  std::function<V3(int a, int b)> node;  // a = 1..n1+1, b = 1..n2+1
  // a point inside the hull seen from the element centre c (orients the normals)
  std::function<V3(const V3& c)> inside;
};

// Element (a, b) has corners 1 = node (a+1, b+1), 2 = (a+1, b), 3 = (a, b), 4 = (a, b+1).
inline void element_corners(const Patch& p, int a, int b, V3 c[4]) {
  c[0] = p.node(a + 1, b + 1);
  c[1] = p.node(a + 1, b);
  c[2] = p.node(a, b);
  c[3] = p.node(a, b + 1);
}

// Flips the first direction of a hull patch whose middle element's normal points out of the hull.
inline Patch oriented(Patch p) {
  if (p.type == 3) return p;
  V3 c[4];
  element_corners(p, (p.n1 + 1) / 2, (p.n2 + 1) / 2, c);
  V3 t1{}, t2{}, ctr{};
  for (int d = 0; d < 3; ++d) {
    t1[d] = c[0][d] + c[1][d] - c[2][d] - c[3][d];
    t2[d] = c[0][d] + c[3][d] - c[1][d] - c[2][d];
    ctr[d] = (c[0][d] + c[1][d] + c[2][d] + c[3][d]) / 4;
  }
  const V3 in = p.inside(ctr);
  const V3 n = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2], t1[0] * t2[1] - t1[1] * t2[0]};
  const double dot = n[0] * (in[0] - ctr[0]) + n[1] * (in[1] - ctr[1]) + n[2] * (in[2] - ctr[2]);
  if (dot < 0) {
    auto f = p.node;
    const int n1 = p.n1;
    p.node = [f, n1](int a, int b) { return f(n1 + 2 - a, b); };
  }
  return p;
}

// Builds panel_model::grid from the patches (hull patches wet, free-surface patches not).
inline void build_grid(const std::vector<Patch>& given, int isym) {
  std::vector<Patch> patches;
  for (const Patch& p : given) patches.push_back(oriented(p));
  pm::Grid& g = pm::grid;
  const int np = static_cast<int>(patches.size());
  int ntot = 0;
  for (const auto& p : patches) ntot += (p.n1 + 2) * (p.n2 + 2);
  pm::GridDims d;
  d.maxsh = np;
  d.maxn = 1;
  d.ntot = ntot;
  d.npan = ntot;
  pm::allocate_grid(g, d);
  g.npatch = np;
  g.ntot = ntot;
  g.isym = isym;
  for (int ip = 1; ip <= np; ++ip) {
    const Patch& p = patches[ip - 1];
    g.NP1(ip) = p.n1 + 2;
    g.NP2(ip) = p.n2 + 2;
    g.NP(ip) = g.NP1(ip) * g.NP2(ip);
    g.KP(ip) = p.type;
    g.MP(ip) = p.type == 3 ? 0 : 1;
  }
  pm::BUILD_INDOM(np, g.NP1, g.NP2, g.indom);
  pm::BUILD_SPLINE_STENCILS(np, g.NP1, g.NP2, ntot, g.spline_stencil);
  int off = 0;
  for (int ip = 1; ip <= np; ++ip) {
    const Patch& p = patches[ip - 1];
    const int m1 = p.n1 + 2;
    for (int b = 1; b <= p.n2; ++b)
      for (int a = 1; a <= p.n1; ++a) {
        const int k = off + (a + 1) + b * m1;
        V3 c[4];
        element_corners(p, a, b, c);
        for (int q = 0; q < 4; ++q)
          for (int dd = 0; dd < 3; ++dd) g.panel_corners(1 + q + 4 * dd, k) = static_cast<float>(c[q][dd]);
      }
    off += g.NP(ip);
  }
  pm::PanelFault fault;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, fault), 0) << fault.message;
}

// A plane patch origin + a u/nu + b v/nv.
inline Patch plane(V3 origin, V3 u, V3 v, int nu, int nv, std::function<V3(const V3&)> inside, int type = 2) {
  return {nu, nv, type,
          [=](int a, int b) {
            V3 x{};
            for (int d = 0; d < 3; ++d) x[d] = origin[d] + u[d] * (a - 1) / nu + v[d] * (b - 1) / nv;
            return x;
          },
          inside};
}

// Free-surface sheet beside the hull, far from it (the cuts only need it to exist).
inline Patch free_surface() { return plane({50, 0, 0}, {2, 0, 0}, {0, 2, 0}, 2, 2, nullptr, 3); }

// Box barge x in [0, len], |y| <= hb, z in [-depth, 0].
struct Box {
  double len = 2.0, hb = 0.5, depth = 0.5;
  int nx = 8, ny = 3, nz = 4;
};
inline std::vector<Patch> box_hull(const Box& b, bool half) {
  const V3 centre = {b.len / 2, 0, -b.depth / 2};
  auto in = [centre](const V3&) { return centre; };
  const double ylo = half ? 0.0 : -b.hb, wy = b.hb - ylo;
  const int ny = half ? b.ny : 2 * b.ny;
  std::vector<Patch> v = {
      plane({0, ylo, -b.depth}, {b.len, 0, 0}, {0, wy, 0}, b.nx, ny, in),            // bottom
      plane({0, b.hb, -b.depth}, {b.len, 0, 0}, {0, 0, b.depth}, b.nx, b.nz, in),    // side y = hb
      plane({b.len, ylo, -b.depth}, {0, wy, 0}, {0, 0, b.depth}, ny, b.nz, in),      // bow x = len
      plane({0, ylo, -b.depth}, {0, wy, 0}, {0, 0, b.depth}, ny, b.nz, in)};         // stern x = 0
  if (!half) v.push_back(plane({0, -b.hb, -b.depth}, {b.len, 0, 0}, {0, 0, b.depth}, b.nx, b.nz, in));
  v.push_back(free_surface());
  return v;
}

// Wigley hull of length L, beam B, draught T on x in [-L/2, L/2]; n elements along x and nz
// down; its rows are spaced in cos so that they thin out towards the keel.
struct Wigley {
  double L = 1.0, B = 0.1, T = 0.0625;
  int nx = 16, nz = 4;
  [[nodiscard]] double y(double x, double z) const {
    const double u = 2 * x / L, w = z / T;
    return B / 2 * (1 - u * u) * (1 - w * w);
  }
};
inline std::vector<Patch> wigley_hull(const Wigley& w, bool half) {
  std::vector<Patch> v;
  for (double side : half ? std::vector<double>{1.0} : std::vector<double>{1.0, -1.0})
    v.push_back({w.nx, w.nz, 2,
                 [w, side](int a, int b) {
                   const double x = -w.L / 2 + w.L * (a - 1) / w.nx;
                   const double z = -w.T * std::cos(M_PI / 2 * (b - 1) / w.nz);
                   return V3{x, side * w.y(x, z), z};
                 },
                 [](const V3& c) { return V3{c[0], 0.0, c[2]}; }});
  v.push_back(free_surface());
  return v;
}

// Each test in a folder of its own under the scratch folder, with a fresh module state.
class CsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path base = fio::test_support::work_root();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = base / name;
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    std::filesystem::remove("T7304.FEM");
    control_surface = {};
    setup_main_state.placement = {};
  }
  fio::test_support::KeepWorkingFolder keep_folder_;  // the next case starts where this one did
  std::filesystem::path dir_;
};

inline std::vector<std::string> read_lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// One card of the side file: its name and values.
struct Card {
  std::string name;
  std::vector<double> v;
};
// Reads the cards back by their layout: a name in columns 1-8 starts a card, a line of 8
// blanks continues it; each value is read from its own 16 columns. Fails the test on any
// line that is not 72 columns long.
inline std::vector<Card> read_cards(const std::string& file) {
  std::vector<Card> cards;
  for (const std::string& l : read_lines(file)) {
    EXPECT_EQ(l.size(), 72u) << "[" << l << "]";
    if (l.size() != 72) continue;
    const std::string name = l.substr(0, 8);
    if (name != "        ") cards.push_back({name, {}});
    EXPECT_FALSE(cards.empty());
    if (cards.empty()) continue;
    for (int f = 0; f < 4; ++f) cards.back().v.push_back(std::stod(l.substr(8 + 16 * f, 16)));
  }
  return cards;
}

inline double polygon_area(const std::vector<std::array<double, 2>>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& u = p[i];
    const auto& v = p[(i + 1) % p.size()];
    a += u[0] * v[1] - v[0] * u[1];
  }
  return a / 2;
}

}  // namespace kelvo::setup::cs_test
