#pragma once
// Small hand-made spline grids for the steady-flow tests: sheets whose coefficient positions
// and normals the test gives, the solver arrays the steady-flow routines read and write, a
// scratch folder per test and debug.log open on its unit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/core/tests/arrays_fixture.hpp"
#include "platform/lapack.hpp"

namespace kelvo::solver::test {

namespace pm = kelvo::panel_model;
using D3 = std::array<double, 3>;

inline D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline D3 unit(const D3& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

// A sheet of nu x nv coefficients, position of coefficient (l, j) and the unit normal.
struct Sheet {
  int nu = 6, nv = 6, type = 2, mp = 1;
  std::function<D3(int l, int j)> pos;
  D3 normal{0, 0, 1};
};

// A plane sheet: coefficient (l, j) at o + l a + j b.
inline Sheet plane_sheet(int nu, int nv, int type, D3 o, D3 a, D3 b, int mp = 1) {
  Sheet s;
  s.nu = nu;
  s.nv = nv;
  s.type = type;
  s.mp = mp;
  s.pos = [=](int l, int j) { return D3{o[0] + l * a[0] + j * b[0], o[1] + l * a[1] + j * b[1], o[2] + l * a[2] + j * b[2]}; };
  s.normal = unit(cross(a, b));
  return s;
}

inline std::vector<std::string> file_lines(const fs::path& file) { return lines_of(file); }

// The whitespace-separated numbers of a line.
inline std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream in(line);
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The scratch folder and the reset arrays of ArraysTest, debug.log open on its unit and the
// counter of free units at its start.
class SteadyFlowTest : public ArraysTest {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    file_helpers_detail::reset_unit_counter();
    fio::OpenSpec spec;
    spec.file = "debug.log";
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(kDebugLogUnit, spec), 0);
  }

  // The grid of the sheets (normals in nvec(1..3), indom on every inner coefficient), the mode
  // vectors and normal changes of nmot modes (zero), and the solver's point arrays.
  void build(const std::vector<Sheet>& sheets, int nmot = 6, int isym = 0) {
    int ntot = 0;
    for (const auto& s : sheets) ntot += s.nu * s.nv;
    ntot_ = ntot;
    nmot_ = nmot;
    pm::GridDims d;
    d.nmot = nmot;
    d.maxsh = static_cast<int>(sheets.size());
    d.maxn = 4;
    d.ntot = ntot;
    d.isym = isym;
    d.npan = ntot;
    pm::allocate_grid(pm::grid, d);
    auto& g = pm::grid;
    g.npatch = d.maxsh;
    g.ntot = ntot;
    g.isym = isym;
    g.nvec.fill(0.0f);
    int o = 0;
    for (int s = 1; s <= d.maxsh; ++s) {
      const Sheet& sh = sheets[s - 1];
      g.NP1(s) = sh.nu;
      g.NP2(s) = sh.nv;
      g.NP(s) = sh.nu * sh.nv;
      g.KP(s) = sh.type;
      g.MP(s) = sh.mp;
      for (int j = 1; j <= sh.nv; ++j)
        for (int l = 1; l <= sh.nu; ++l) {
          const int i = o + (j - 1) * sh.nu + l;
          const D3 p = sh.pos(l, j);
          for (int c = 0; c < 3; ++c) {
            g.xct(c + 1, i) = static_cast<float>(p[c]);
            g.nvec(c + 1, i) = static_cast<float>(sh.normal[c]);
          }
        }
      o += g.NP(s);
    }
    pm::BUILD_INDOM(g.npatch, g.NP1, g.NP2, g.indom);
    pm::allocate_kinematics(pm::kinematics, nmot, g.nslot, d.npan, 4);
    pm::kinematics.dxct.fill(0.0f);
    pm::kinematics.dnvec.fill(0.0f);
    auto& A = arrays;
    A.ntot = ntot;
    A.nmot = nmot;
    A.isym = isym;
    for (auto* v : {&A.bf_vx, &A.bf_vy, &A.bf_vz, &A.bf_vx0, &A.bf_vy0, &A.bf_vz0, &A.bbern, &A.fvx, &A.fvy, &A.memflow_sum1,
                    &A.fs_damp}) {
      v->resize(ntot);
      v->fill(0.0f);
    }
    A.memflow_vec.resize(3, ntot);
    A.memflow_vec.fill(0.0f);
    A.mterm.resize(nmot, ntot);
    A.mterm.fill(0.0f);
    A.mterm_rhs.resize(nmot, ntot);
    A.mterm_rhs.fill(0.0f);
  }

  // The frame velocity of SPEEDX, SPEEDY and SPEEDR at every coefficient.
  static void frame_velocity(float sx, float sy, float sr) {
    for (int i = 1; i <= arrays.ntot; ++i) {
      arrays.fvx(i) = sx - sr * pm::grid.xct(2, i);
      arrays.fvy(i) = sy + sr * pm::grid.xct(1, i);
    }
  }

  std::vector<std::string> debug_lines() {
    (void)fio::CLOSE(kDebugLogUnit);
    return file_lines("debug.log");
  }

  int ntot_ = 0, nmot_ = 6;
};


// The m-terms of mode j at the panels b in double precision: LAPACK dgesv of
// rows(b(i), b(k)) x(k) = mterm_rhs(j, b(i)).
inline std::vector<double> dense_reference(const FArray<float, 2>& rows, const std::vector<int>& b, int j) {
  const int n = static_cast<int>(b.size());
  std::vector<double> a(static_cast<std::size_t>(n) * n), x(n);
  std::vector<int> piv(n);
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) a[i + static_cast<std::size_t>(n) * k] = rows(b[i], b[k]);
    x[k] = arrays.mterm_rhs(j, b[k]);
  }
  int info = 0;
  const int one = 1;
  if (n > 0) dgesv_(&n, &one, a.data(), &n, piv.data(), x.data(), &n, &info);
  EXPECT_EQ(info, 0);
  return x;
}

}  // namespace kelvo::solver::test
