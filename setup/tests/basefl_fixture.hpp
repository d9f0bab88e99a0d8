#pragma once
// Small spline-sheet models for the base-flow tests, built through the panel-model grid code:
// patches of quadrilateral elements given by a node function, and the hemisphere of radius 1
// below the calm-water plane (whose double body is the unit sphere) with an optional
// free-surface sheet, as a whole body or as its half y >= 0.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "setup/basefl.hpp"

namespace kelvo::setup::test {

namespace pm = panel_model;
using Vec3 = std::array<double, 3>;

struct PatchSpec {
  int n1 = 1, n2 = 1;  // elements
  int type = 2;        // 2 hull, 3 free surface
  std::function<Vec3(int a, int b)> node;  // a = 1..n1+1, b = 1..n2+1
};

// The model: grid, reference table of panvel.
struct Model {
  pm::Grid* g = &pm::grid;
  FArray<float, 2> panel_ref;
};

// Element (a, b) has corners 1 = node (a+1, b+1), 2 = (a+1, b), 3 = (a, b), 4 = (a, b+1).
inline void set_corners(pm::Grid& g, int k, const PatchSpec& p, int a, int b) {
  const Vec3 c[4] = {p.node(a + 1, b + 1), p.node(a + 1, b), p.node(a, b), p.node(a, b + 1)};
  for (int q = 0; q < 4; ++q)
    for (int d = 0; d < 3; ++d) g.panel_corners(1 + q + 4 * d, k) = static_cast<float>(c[q][d]);
}

// Builds pm::grid from the patches. room_for_mirror: tables sized for the mirror half.
inline void build_model(Model& m, const std::vector<PatchSpec>& patches, int isym, bool room_for_mirror) {
  pm::Grid& g = *m.g;
  const int np = static_cast<int>(patches.size());
  int ntot = 0;
  for (const auto& p : patches) ntot += (p.n1 + 2) * (p.n2 + 2);
  pm::GridDims d;
  d.nmot = 6;
  d.maxsh = room_for_mirror ? 2 * np : np;
  d.maxn = 1;
  d.ntot = ntot;
  d.isym = room_for_mirror ? 1 : 0;
  d.npan = (room_for_mirror ? 2 : 1) * ntot;
  pm::allocate_grid(g, d);
  g.npatch = np;
  g.ntot = ntot;
  g.isym = isym;
  for (int ip = 1; ip <= np; ++ip) {
    const auto& p = patches[ip - 1];
    g.NP1(ip) = p.n1 + 2;
    g.NP2(ip) = p.n2 + 2;
    g.NP(ip) = g.NP1(ip) * g.NP2(ip);
    g.KP(ip) = p.type;
    g.MP(ip) = 1;
  }
  pm::BUILD_INDOM(np, g.NP1, g.NP2, g.indom);
  pm::BUILD_SPLINE_STENCILS(np, g.NP1, g.NP2, ntot, g.spline_stencil);
  int off = 0;
  for (int ip = 1; ip <= np; ++ip) {
    const auto& p = patches[ip - 1];
    const int m1 = p.n1 + 2;
    for (int b = 1; b <= p.n2; ++b)
      for (int a = 1; a <= p.n1; ++a) set_corners(g, off + (a + 1) + b * m1, p, a, b);
    off += g.NP(ip);
  }
  pm::PanelFault fault;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, fault), 0) << fault.message;
  ASSERT_EQ(pm::GRID_TANGENTS_INV(g, fault), 0) << fault.message;
  pm::COUNT_PANEL_TYPES(g, g.types);
  const long slots = g.xct.extent(2);
  m.panel_ref.resize(2, slots);
  for (long k = 1; k <= slots; ++k) {
    m.panel_ref(1, k) = 1.0f;
    m.panel_ref(2, k) = g.panel_moments(1, k);
  }
}

// Turns the node order of a patch so that its normals point towards `inside`.
inline PatchSpec facing(PatchSpec p, const Vec3& inside) {
  const Vec3 c1 = p.node(2, 2), c2 = p.node(2, 1), c3 = p.node(1, 1), c4 = p.node(1, 2);
  Vec3 t1, t2, ctr;
  for (int d = 0; d < 3; ++d) {
    t1[d] = c1[d] + c2[d] - c3[d] - c4[d];
    t2[d] = c1[d] + c4[d] - c2[d] - c3[d];
    ctr[d] = (c1[d] + c2[d] + c3[d] + c4[d]) / 4 - inside[d];
  }
  const Vec3 n = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2], t1[0] * t2[1] - t1[1] * t2[0]};
  if (n[0] * ctr[0] + n[1] * ctr[1] + n[2] * ctr[2] > 0) {
    auto f = p.node;
    const int n1 = p.n1;
    p.node = [f, n1](int a, int b) { return f(n1 + 2 - a, b); };
  }
  return p;
}

// The unit hemisphere z <= 0 from the lower half of a cube projected on the sphere
// (equiangular): bottom face n x n elements, side faces n x n/2; half = true keeps y >= 0.
// Normals point into the body. With fs_elements > 0 a free-surface sheet x in [1.4, 2.6],
// y in [ylo, 1] at z = 0 is added (fs_elements x fs_elements).
inline std::vector<PatchSpec> hemisphere(int n, bool half, int fs_elements = 0) {
  auto sphere = [](double cx, double cy, double cz) {
    const double r = std::sqrt(cx * cx + cy * cy + cz * cz);
    return Vec3{cx / r, cy / r, cz / r};
  };
  auto ang = [](double u) { return std::tan(u * M_PI / 4.0); };  // u in [-1, 1]
  const double tlo = half ? 0.0 : -1.0;
  const int nt = half ? n / 2 : n;
  std::vector<PatchSpec> v;
  const Vec3 origin = {0, 0, 0};
  // bottom face z = -1
  v.push_back(facing({n, nt, 2, [=](int a, int b) {
                        const double s = -1.0 + 2.0 * (a - 1) / n, t = tlo + (1.0 - tlo) * (b - 1) / nt;
                        return sphere(ang(s), ang(t), -1.0);
                      }},
                     origin));
  // faces x = +1 and x = -1 (y from tlo to 1, z from -1 to 0)
  for (double sx : {1.0, -1.0})
    v.push_back(facing({nt, n / 2, 2, [=](int a, int b) {
                          const double t = tlo + (1.0 - tlo) * (a - 1) / nt, w = -1.0 + 1.0 * (b - 1) / (n / 2);
                          return sphere(sx, ang(t), ang(w));
                        }},
                       origin));
  // faces y = +1 (and y = -1 for the whole body)
  for (double sy : half ? std::vector<double>{1.0} : std::vector<double>{1.0, -1.0})
    v.push_back(facing({n, n / 2, 2, [=](int a, int b) {
                          const double s = -1.0 + 2.0 * (a - 1) / n, w = -1.0 + 1.0 * (b - 1) / (n / 2);
                          return sphere(ang(s), sy, ang(w));
                        }},
                       origin));
  for (auto& p : v) {
    // the waterline nodes lie in z = 0 exactly
    auto f = p.node;
    p.node = [f](int a, int b) {
      Vec3 x = f(a, b);
      if (std::fabs(x[2]) < 1e-12) x[2] = 0.0;
      return x;
    };
  }
  if (fs_elements > 0) {
    const double ylo = half ? 0.0 : -1.0;
    const int m = fs_elements;
    v.push_back({m, m, 3, [=](int a, int b) {
                   return Vec3{1.4 + 1.2 * (a - 1) / m, ylo + (1.0 - ylo) * (b - 1) / m, 0.0};
                 }});
  }
  return v;
}

// Flow of the unit sphere moving with unit speed along +x: phi = -x / (2 r^3).
inline void dipole_flow(const double p[3], double& phi, double v[3]) {
  const double r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  const double r = std::sqrt(r2), r3 = r2 * r, r5 = r3 * r2;
  phi = -p[0] / (2 * r3);
  v[0] = -0.5 / r3 + 1.5 * p[0] * p[0] / r5;
  v[1] = 1.5 * p[0] * p[1] / r5;
  v[2] = 1.5 * p[0] * p[2] / r5;
}

// Scratch folder of the test and unit helpers.
inline std::filesystem::path work_dir() {
  return fio::test_support::work_root();
}
inline void open_unit(int unit, const std::string& name, const char* form = "UNFORMATTED") {
  std::filesystem::remove(work_dir() / name);
  fio::OpenSpec s;
  s.file = (work_dir() / name).string();
  s.status = "REPLACE";
  s.form = form;
  ASSERT_EQ(fio::OPEN(unit, s), 0) << fio::last_iomsg();
}
inline std::string read_text(const std::string& name) {
  std::string all, line;
  fio::OpenSpec s;
  s.file = (work_dir() / name).string();
  s.status = "OLD";
  s.action = "READ";
  s.form = "FORMATTED";
  const int u = 97;
  if (fio::OPEN(u, s) != 0) return all;
  while (fio::read_line(u, line) == 0) all += line + "\n";
  (void)fio::CLOSE(u);
  return all;
}

// Units of a BASEFL run in the scratch folder: listing 61 ("lis.txt"), .jou3 62, .jou3off 63,
// .jou4 64.
struct RunUnits {
  int lis = 61, jou3 = 62, jou3off = 63, jou4 = 64;
  void open(const std::string& tag) {
    open_unit(lis, tag + ".lis", "FORMATTED");
    open_unit(jou3, tag + ".jou3");
    open_unit(jou3off, tag + ".jou3off");
    open_unit(jou4, tag + ".jou4");
  }
  void close() {
    for (int u : {lis, jou3, jou3off, jou4}) (void)fio::CLOSE(u);
  }
};

inline BaseflArgs run_args(Model& m, const RunUnits& u, int infnmr) {
  BaseflArgs a;
  a.lis = u.lis;
  a.jou3 = u.jou3;
  a.jou3off = u.jou3off;
  a.jou4 = u.jou4;
  a.isym = m.g->isym;
  a.npatch = m.g->npatch;
  a.N = m.g->ntot;
  a.infnmr = infnmr;
  a.grid = m.g;
  a.panel_ref = &m.panel_ref;
  return a;
}

}  // namespace kelvo::setup::test
