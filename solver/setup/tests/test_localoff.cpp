// The off-body local flow on hand-made tables: one point of the evaluated kind (seven
// evaluation points) and one interpolated in a free-surface cell, on a full and a half model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "panel_model/neighbourhood.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/local_flow.hpp"
#include "solver/flow/tests/bvp_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = kelvo::panel_model;

// Row 1 is the evaluated point itself and rows 2d and 2d + 1 are its lower and upper neighbours on
// axis d, hence 1 + 2 * 3 = 7.
constexpr int kNev = 7, kNoff = 2;

void random_fill(FArray<float, 2>& a, Lcg& r) {
  for (long j = a.lbound(2); j <= a.ubound(2); ++j)
    for (long i = a.lbound(1); i <= a.ubound(1); ++i) a(i, j) = static_cast<float>(r.next());
}

class LocalOffTest : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    arrays = {};
    offbody_arrays = {};
    fio::OpenSpec s;
    s.file = "debug.log";
    s.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(123, s), 0);
  }
  // The test body closes unit 123 itself before it reads the log, so the close here matters after
  // an early stop and its result is dropped. The module data are global and are emptied for the
  // next test.
  void TearDown() override {
    (void)fio::CLOSE(123);
    arrays = {};
    offbody_arrays = {};
    pm::grid = {};
    InScratchDir::TearDown();
  }
};

TEST_F(LocalOffTest, EvaluatedAndInterpolatedPointsOfBothHalves) {
  const int ntot = make_default_sheets();
  const auto type = unknown_types();
  const pm::Grid& g = pm::grid;
  // These tables have eight rows while those in t have six, so taking one row count for the other
  // would read wrong entries.
  const int nmot = 8;  // two flexible modes: only rows 1..6 are read
  Lcg rnd;
  FArray<float, 2> pot1(nmot, ntot), pot2(nmot, ntot), nvec(nmot, ntot), mterm(nmot, ntot);
  for (auto* a : {&pot1, &pot2, &nvec, &mterm}) random_fill(*a, rnd);
  LocalOffTables t;
  for (auto* a : {&t.lfc1_hull, &t.lfc2_hull, &t.lfc1_fs, &t.lfc2_fs}) {
    a->resize(6, ntot);
    random_fill(*a, rnd);
  }
  // LOCALOFF gets the potentials as arguments, but the nodal velocities reach it through this
  // global module.
  SolverArraysModule& ar = arrays;
  ar.v1loc.resize(3, nmot, ntot);
  ar.v2loc.resize(3, nmot, ntot);
  for (long p = 1; p <= ntot; ++p)
    for (int m = 1; m <= nmot; ++m)
      for (int d = 1; d <= 3; ++d) {
        ar.v1loc(d, m, p) = static_cast<float>(rnd.next());
        ar.v2loc(d, m, p) = static_cast<float>(rnd.next());
      }

  OffBodyArraysModule& ob = offbody_arrays;
  ob.file.NEV = kNev;
  ob.file.NOFF = kNoff;
  pm::OffBodyTables& tb = ob.file.tables;
  tb.off_type.resize(kNoff);
  tb.off_index.resize(kNoff);
  tb.off_elem.resize(kNoff);
  tb.off_type(1) = 1;
  tb.off_index(1) = 1;
  tb.off_type(2) = 2;
  tb.off_elem(2) = 1;
  tb.fp_xyz.resize(3, kNev);
  const float h[3] = {0.01f, 0.02f, 0.015f};
  for (int q = 1; q <= kNev; ++q)
    for (int d = 1; d <= 3; ++d) tb.fp_xyz(d, q) = 0.5f * d;
  // Each axis has its own step, so a mixed-up axis changes the quotient. For d = 2, rows 4 and 5
  // lie at y = 0.98 and 1.02.
  for (int d = 1; d <= 3; ++d) {
    tb.fp_xyz(d, 2 * d) -= h[d - 1];
    tb.fp_xyz(d, 2 * d + 1) += h[d - 1];
  }
  tb.oel_nodes.resize(4, 1);
  // The nodes run round the cell, not row by row: the third weight, u v, belongs to node 9 and the
  // fourth to node 8.
  const int nodes[4] = {3, 4, 9, 8};
  for (int k = 1; k <= 4; ++k) tb.oel_nodes(k, 1) = nodes[k - 1];
  tb.oel_sub.resize(4, 1);
  tb.oel_sub.fill(0);
  tb.oel_symflag.resize(1);
  tb.oel_symflag(1) = 0;
  tb.oel_uv.resize(2, 1);
  tb.oel_uv(1, 1) = 0.25f;
  tb.oel_uv(2, 1) = 0.6f;
  tb.oel_h.resize(1);
  tb.oel_h(1) = 0.0f;
  for (auto* a : {&ob.off_rows_u, &ob.off_rows_k, &ob.off_rows_u_a, &ob.off_rows_k_a}) {
    a->resize(kNev, ntot);
    random_fill(*a, rnd);
  }
  for (auto* a : {&ob.obvx, &ob.obvy, &ob.obvz}) {
    a->resize(kNoff);
    for (int p = 1; p <= kNoff; ++p) (*a)(p) = static_cast<float>(rnd.next());
  }
  for (auto* a : {&ob.off_local_eval_1, &ob.off_local_eval_2}) a->resize(6, kNev);
  for (auto* a : {&ob.off_pot1, &ob.off_vel1x, &ob.off_vel1y, &ob.off_vel1z, &ob.off_pot2, &ob.off_vel2x,
                  &ob.off_vel2y, &ob.off_vel2z, &ob.offloc_acc, &ob.offloc_vel, &ob.offloc_dis})
    a->resize(6, kNoff);
  const float SPEEDX = 0.3f, SPEEDY = -0.1f;

  // Both passes use the same tables and result arrays, so values left over from the first pass
  // would show in the second.
  for (const int isym : {0, 1}) {
    SCOPED_TRACE("isym = " + std::to_string(isym));
    LOCALOFF(isym, g.npatch, g.NP, g.KP, ntot, isym ? ntot : 1, pot1, t, pot2, nvec, mterm, SPEEDX, SPEEDY);
    for (int k = 1; k <= 6; ++k) {
      // In the half model the even modes take the antisymmetric rows: mode 4 reads off_rows_u_a,
      // mode 3 off_rows_u. The full model uses the plain rows for all six.
      const bool anti = isym == 1 && k % 2 == 0;
      const auto& U = anti ? ob.off_rows_u_a : ob.off_rows_u;
      const auto& K = anti ? ob.off_rows_k_a : ob.off_rows_k;
      double e[2][kNev + 1] = {};
      for (int q = 1; q <= kNev; ++q)
        for (int i = 1; i <= ntot; ++i) {
          // Hull unknowns add a U and a K term, free-surface unknowns only the U term, and other
          // types nothing.
          const int ty = type[static_cast<std::size_t>(i)];
          if (ty == 2) {
            e[0][q] += U(q, i) * double(t.lfc1_hull(k, i)) + K(q, i) * double(nvec(k, i));
            e[1][q] += U(q, i) * double(t.lfc2_hull(k, i)) + K(q, i) * double(mterm(k, i));
          } else if (ty == 3) {
            e[0][q] += U(q, i) * double(t.lfc1_fs(k, i));
            e[1][q] += U(q, i) * double(t.lfc2_fs(k, i));
          }
        }
      for (auto& pr : e)
        for (double& v : pr) v /= 4.0 * M_PI;
      for (int q = 1; q <= kNev; ++q) {
        EXPECT_NEAR(ob.off_local_eval_1(k, q), e[0][q], 2e-5) << k;
        EXPECT_NEAR(ob.off_local_eval_2(k, q), e[1][q], 2e-5) << k;
      }
      const FArray<float, 2>* out[2][4] = {{&ob.off_pot1, &ob.off_vel1x, &ob.off_vel1y, &ob.off_vel1z},
                                            {&ob.off_pot2, &ob.off_vel2x, &ob.off_vel2y, &ob.off_vel2z}};
      // Indices are flow, point (from 1, so slot 0 stays unused) and item: 0 is the potential, 1
      // to 3 the velocity components.
      double ref[2][3][4];
      for (int f = 0; f < 2; ++f) {
        // the evaluated point: the value at itself and differences along each axis
        ref[f][1][0] = e[f][1];
        // The divisor is the stored coordinate difference, which includes float rounding. On x it
        // is about 0.02, so errors of 2e-5 in both values can grow to 2e-3; hence the wider
        // tolerance below.
        for (int d = 1; d <= 3; ++d)
          ref[f][1][d] = (e[f][2 * d + 1] - e[f][2 * d]) / (tb.fp_xyz(d, 2 * d + 1) - tb.fp_xyz(d, 2 * d));
        // the interpolated point: bilinear in the nodal values of its cell
        const FArray<float, 2>& pot = f == 0 ? pot1 : pot2;
        const FArray<float, 3>& vel = f == 0 ? ar.v1loc : ar.v2loc;
        // u and v must repeat oel_uv. The weights are 0.30, 0.10, 0.15 and 0.45, all different, so
        // swapped nodes would show.
        const double u = 0.25, v = 0.6, w[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
        for (int c = 0; c < 4; ++c) ref[f][2][c] = 0;
        for (int n = 0; n < 4; ++n) {
          ref[f][2][0] += w[n] * pot(k, nodes[n]);
          // The velocity is interpolated from the nodal velocities, not differentiated from the
          // potential; the two are unrelated random numbers here.
          for (int d = 1; d <= 3; ++d) ref[f][2][d] += w[n] * vel(d, k, nodes[n]);
        }
        for (int p = 1; p <= kNoff; ++p)
          for (int c = 0; c < 4; ++c)
            EXPECT_NEAR((*out[f][c])(k, p), ref[f][p][c], 2e-3 * (1 + std::abs(ref[f][p][c])))
                << "flow " << f + 1 << " point " << p << " item " << c << " mode " << k;
      }
      for (int p = 1; p <= kNoff; ++p) {
        // W is the frame speed minus the base flow at the point; the frame has no vertical speed.
        const double W[3] = {SPEEDX - ob.obvx(p), SPEEDY - ob.obvy(p), -ob.obvz(p)};
        const double vel = W[0] * ref[0][p][1] + W[1] * ref[0][p][2] + W[2] * ref[0][p][3];
        const double dis = W[0] * ref[1][p][1] + W[1] * ref[1][p][2] + W[2] * ref[1][p][3];
        // With phi = velocity * phi1 + displacement * phi2, the expression -dphi/dt + W . grad phi
        // splits into -phi1 for acceleration, W . grad phi1 - phi2 for velocity and W . grad phi2
        // for displacement. The first holds no difference quotient, so its tolerance is tighter.
        EXPECT_NEAR(ob.offloc_acc(k, p), -ref[0][p][0], 1e-4 * (1 + std::abs(ref[0][p][0])));
        EXPECT_NEAR(ob.offloc_vel(k, p), vel - ref[1][p][0], 2e-3 * (1 + std::abs(vel)));
        EXPECT_NEAR(ob.offloc_dis(k, p), dis, 2e-3 * (1 + std::abs(dis)));
      }
    }
  }
  // The log is closed before it is read, so that buffered lines are in the file. One entry line
  // per pass gives 2.
  ASSERT_EQ(fio::CLOSE(123), 0);
  int enter = 0;
  for (const auto& l : lines_of("debug.log")) enter += l == " Enter LOCALOFF...";
  EXPECT_EQ(enter, 2);
}

}  // namespace
}  // namespace kelvo::solver::test
