// The steady local flow on small hand-made models: velocities of a known potential, the three
// stored forms of the factorisation, the symmetry halves, the unit-displacement switch, and
// the printout, VM file and detail record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/lapack.hpp"
#include "solver/files/result_files.hpp"
#include "solver/flow/tests/bvp_fixture.hpp"
#include "solver/setup/tests/local_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// A flat wet hull sheet in y = 0 (6 x 5 panels of 0.1 x 0.05 from (0, 0, -1)), a dry hull
// sheet and a free-surface sheet: a full model.
pf::Model flat_model() {
  return model({hull_sheet(6, 5, 1), pf::plane(5, 5, 2, 0, {2, 0, -1}, {0.1, 0, 0}, {0, 0, 0.1}), fs_sheet(4, 4)},
               0);
}

// A half box hull with a free-surface sheet beside it.
pf::Model half_box_model() {
  pf::Model m = model(pf::half_box(1.0, 0.2, 0.3, 5), 1);
  m.patches.push_back(pf::plane(4, 3, 3, 0, {-0.3, 0.2, 0}, {0.4, 0, 0}, {0, 0.15, 0}));
  return m;
}

// The same hull with the free-surface sheet between its first sheet and the others: the known
// values lie in two runs of unknowns.
pf::Model split_half_box_model() {
  pf::Model m = half_box_model();
  std::rotate(m.patches.begin() + 1, m.patches.end() - 1, m.patches.end());
  return m;
}

// phi = A x + B z + C.
constexpr double kA = 0.7, kB = -1.3, kC = 0.2;
double phi(double x, double z) { return kA * x + kB * z + kC; }

// The flat sheet's coefficients of the linear potential: coefficient (l, j) sits at the centre
// of element (l - 1, j - 1), and the spline values carry the weights times 64.
TEST_F(LocalFlowTest, LinearPotentialOnAFlatSheetGivesItsGradientInBothVariants) {
  load(flat_model(), -1);
  const pm::Grid& g = pm::grid;
  const int ntot = arrays.ntot;
  const auto sheet = sheet_of_unknown();
  std::vector<double> coef(static_cast<std::size_t>(ntot + 1), 0.0);
  for (int j = 1; j <= g.NP2(1); ++j)
    for (int l = 1; l <= g.NP1(1); ++l) {
      const int k = l + (j - 1) * g.NP1(1);
      const double x = (l - 1.5) * 0.1, z = -1 + (j - 1.5) * 0.05;
      if (g.indom(k) != 0) {
        ASSERT_NEAR(g.xct(1, k), x, 1e-6);
        ASSERT_NEAR(g.xct(3, k), z, 1e-6);
      }
      coef[static_cast<std::size_t>(k)] = phi(x, z) / 64.0;
    }
  for (int k = 1; k <= ntot; ++k)
    if (sheet[static_cast<std::size_t>(k)] == 3) coef[static_cast<std::size_t>(k)] = 0.01 * (k % 7) - 0.02;
  // F k1 = coef for the sway mode: one column of F, at a wet point with normal (0, +-1, 0)
  const int p0 = g.NP1(1) + 3;
  ASSERT_NE(g.indom(p0), 0);
  const float n0 = g.nvec(2, p0);
  ASSERT_EQ(std::fabs(n0), 1.0f);
  arrays.bvp_lu.fill(0.0f);
  for (int i = 1; i <= ntot; ++i) arrays.bvp_lu(i, p0) = static_cast<float>(coef[static_cast<std::size_t>(i)]) / n0;

  for (const bool splines : {true, false}) {
    SCOPED_TRACE(splines ? "B-spline variant" : "finite-difference variant");
    arrays.v1loc.fill(-9.0f);
    LocalArgs a = args();
    a.SPLINES = splines;
    ASSERT_FALSE(run_local(a).stopped);
    double rla[7] = {};
    int wet = 0;
    for (int k = 1; k <= ntot; ++k) {
      const int s = sheet[static_cast<std::size_t>(k)];
      if (g.indom(k) == 0) continue;
      if (s == 1) {
        ++wet;
        const double f = phi(g.xct(1, k), g.xct(3, k));
        EXPECT_NEAR(arrays.pot1loc(2, k), f, 2e-6) << k;
        EXPECT_EQ(arrays.ploc_acc(2, k), -arrays.pot1loc(2, k));
        EXPECT_EQ(arrays.potnm1(2, k), g.nvec(2, k));
        EXPECT_NEAR(arrays.v1loc(1, 2, k), kA, 2e-5) << k;
        EXPECT_NEAR(arrays.v1loc(2, 2, k), 1.0, 1e-6) << k;
        EXPECT_NEAR(arrays.v1loc(3, 2, k), kB, 2e-5) << k;
        for (int j = 1; j <= 6; ++j) rla[j] += arrays.pot1loc(2, k) * double(g.panel_moments(1, k)) * g.nvec(j, k);
      } else if (s == 2) {
        EXPECT_EQ(arrays.potnm1(2, k), 0.0f);
        EXPECT_EQ(arrays.ploc_acc(2, k), 0.0f);
      } else {
        double v = 0;
        const double w0[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};
        for (int i = 1; i <= 9; ++i) v += w0[i - 1] * coef[static_cast<std::size_t>(g.spline_stencil(i, k))];
        EXPECT_NEAR(arrays.potnm1(2, k), v, 1e-6) << k;
        EXPECT_EQ(arrays.v1loc(1, 2, k), 0.0f);
        EXPECT_EQ(arrays.v1loc(2, 2, k), 0.0f);
        EXPECT_EQ(arrays.v1loc(3, 2, k), arrays.potnm1(2, k));
      }
    }
    EXPECT_EQ(wet, g.types.nbodpan);
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(arrays.local_added_mass(j, 2), rla[j], 1e-5 * (1 + std::abs(rla[j]))) << j;
    // no known value on the dry sheet and zero m-terms: nothing else moves
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(arrays.local_damping(j, 2), 0.0f);
      EXPECT_EQ(arrays.local_stiffness(j, 2), 0.0f);
    }
  }
}

// A well-conditioned system matrix A and known-value rows R: the solution of A s = R k.
struct DenseSystem {
  std::vector<double> A, R;  // n x n, column by column
};
DenseSystem random_system(int n, Lcg& rnd) {
  DenseSystem d;
  d.A.resize(static_cast<std::size_t>(n * n));
  d.R.resize(static_cast<std::size_t>(n * n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      d.A[static_cast<std::size_t>(i + j * n)] = (i == j ? 4.0 : 0.0) + 0.5 * rnd.next() / std::sqrt(double(n));
      d.R[static_cast<std::size_t>(i + j * n)] = rnd.next();
    }
  return d;
}
// inv(A) B in double precision.
std::vector<double> solve(const std::vector<double>& A, std::vector<double> B, int n) {
  std::vector<double> a = A;
  std::vector<int> piv(static_cast<std::size_t>(n));
  int info = 0;
  dgesv_(&n, &n, a.data(), &n, piv.data(), B.data(), &n, &info);
  EXPECT_EQ(info, 0);
  return B;
}
void store(FArray<float, 2>& m, const std::vector<double>& v, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) m(i, j) = static_cast<float>(v[static_cast<std::size_t>(i - 1 + (j - 1) * n)]);
}
// The stored factorisation of one system in the form of INFINVS.
void store_form(int infinvs, const DenseSystem& d, int n, FArray<float, 2>& rows, FArray<float, 2>& fact,
                FArray<int, 1>* piv) {
  std::vector<double> id(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) id[static_cast<std::size_t>(i + i * n)] = 1.0;
  if (infinvs >= 0) store(rows, d.R, n);
  if (infinvs >= 1) {
    store(fact, d.A, n);
    int info = 0;
    sgetrf_(&n, &n, fact.data(), &n, piv->data(), &info);
    ASSERT_EQ(info, 0);
  } else if (infinvs == 0) {
    store(fact, solve(d.A, id, n), n);
  } else {
    store(fact, solve(d.A, d.R, n), n);
  }
}

// The three forms of the stored factorisation give the local flow of the double-precision
// solution; on a half model the antisymmetric modes take the antisymmetric system, the hull
// sums are doubled and the couplings of the two halves are 0.
TEST_F(LocalFlowTest, StoredFormsAgreeWithTheDenseSolutionOnAHalfModel) {
  const std::vector<std::pair<const char*, pf::Model>> models = {
      {"hull sheets side by side", half_box_model()}, {"free surface between hull sheets", split_half_box_model()}};
  for (const auto& [name, mdl] : models)
  for (const int infinvs : {1, 0, -1}) {
    SCOPED_TRACE(std::string(name) + ", INFINVS = " + std::to_string(infinvs));
    load(mdl, infinvs);
    const pm::Grid& g = pm::grid;
    const int n = arrays.ntot;
    ASSERT_EQ(arrays.ntota, n);
    Lcg rnd;
    const DenseSystem ds = random_system(n, rnd), da = random_system(n, rnd);
    store_form(infinvs, ds, n, arrays.bvp_rows, arrays.bvp_lu, &arrays.bvp_ipiv);
    store_form(infinvs, da, n, arrays.bvp_rows_asym, arrays.bvp_lu_asym, &arrays.bvp_ipiv_asym);
    for (int k = 1; k <= n; ++k)
      for (int m = 1; m <= 6; ++m) arrays.mterm(m, k) = static_cast<float>(0.3 * rnd.next());
    arrays.fvx.fill(0.4f);
    ASSERT_FALSE(run_local(args(infinvs)).stopped);

    // "Write VM:" once per symmetric mode when the rows are multiplied
    int write_vm = 0;
    for (const auto& l : lines_of("debug.log")) write_vm += l == " Write VM:";
    EXPECT_EQ(write_vm, infinvs >= 0 ? 3 : 0);

    const auto sheet_type = unknown_types();
    double worst = 0, scale = 0;
    std::vector<std::vector<double>> ref_acc(7, std::vector<double>(static_cast<std::size_t>(n + 1)));
    for (int m = 1; m <= 6; ++m) {
      const DenseSystem& d = m % 2 == 1 ? ds : da;
      std::vector<double> k(static_cast<std::size_t>(n * 2), 0.0);
      int off = 0;
      for (int sh = 1; sh <= g.npatch; ++sh) {
        for (int p = off + 1; p <= off + g.NP(sh); ++p)
          if (g.KP(sh) == 2) {
            k[static_cast<std::size_t>(p - 1)] = g.nvec(m, p);
            k[static_cast<std::size_t>(n + p - 1)] = arrays.mterm(m, p);
          }
        off += g.NP(sh);
      }
      // s = inv(A) R k for both problems
      std::vector<double> rk(static_cast<std::size_t>(n * 2), 0.0);
      for (int c = 0; c < 2; ++c)
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            rk[static_cast<std::size_t>(i + c * n)] +=
                d.R[static_cast<std::size_t>(i + j * n)] * k[static_cast<std::size_t>(j + c * n)];
      std::vector<double> a2(d.A);
      std::vector<int> piv(static_cast<std::size_t>(n));
      int info = 0, two = 2;
      dgesv_(&n, &two, a2.data(), &n, piv.data(), rk.data(), &n, &info);
      ASSERT_EQ(info, 0);
      const double w0[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};
      for (int p = 1; p <= n; ++p) {
        if (g.indom(p) == 0) continue;
        double v1 = 0, v2 = 0;
        for (int i = 1; i <= 9; ++i) {
          v1 += w0[i - 1] * rk[static_cast<std::size_t>(g.spline_stencil(i, p) - 1)];
          v2 += w0[i - 1] * rk[static_cast<std::size_t>(n + g.spline_stencil(i, p) - 1)];
        }
        const bool hull = sheet_type[static_cast<std::size_t>(p)] == 2;
        scale = std::max({scale, std::abs(v1), std::abs(v2)});
        worst = std::max(worst, std::abs((hull ? arrays.pot1loc(m, p) : arrays.potnm1(m, p)) - v1));
        worst = std::max(worst, std::abs((hull ? arrays.pot2loc(m, p) : arrays.potnm2(m, p)) - v2));
        ref_acc[static_cast<std::size_t>(m)][static_cast<std::size_t>(p)] = hull ? -v1 : 0.0;
      }
    }
    EXPECT_LT(worst, 1e-5 * scale) << "largest value " << scale;

    // the hull sums from the reference pressures: doubled, halves uncoupled
    for (int m = 1; m <= 6; ++m)
      for (int j = 1; j <= 6; ++j) {
        if ((m % 2) != (j % 2)) {
          EXPECT_EQ(arrays.local_added_mass(j, m), 0.0f) << j << ", " << m;
          EXPECT_EQ(arrays.local_damping(j, m), 0.0f) << j << ", " << m;
          EXPECT_EQ(arrays.local_stiffness(j, m), 0.0f) << j << ", " << m;
          continue;
        }
        double r = 0;
        for (const int p : g.types.bodpan_list)
          r -= 2.0 * ref_acc[static_cast<std::size_t>(m)][static_cast<std::size_t>(p)] * g.panel_moments(1, p) *
               g.nvec(j, p);
        EXPECT_NEAR(arrays.local_added_mass(j, m), r, 1e-4 * (1 + std::abs(r))) << j << ", " << m;
      }
    // the couplings that the zeroing removes are there before it
    double cross = 0;
    for (const int p : g.types.bodpan_list) cross += arrays.pot1loc(1, p) * g.panel_moments(1, p) * g.nvec(2, p);
    EXPECT_GT(std::abs(cross), 1e-4);
  }
}

// IFPLD = 0 leaves the unit-displacement flow out at the wet hull points, after the velocity
// coefficient has taken its potential.
TEST_F(LocalFlowTest, WithoutUnitDisplacementFlowTheStiffnessIsZero) {
  load(half_box_model(), -1);
  const pm::Grid& g = pm::grid;
  const int n = arrays.ntot;
  Lcg rnd;
  const DenseSystem ds = random_system(n, rnd), da = random_system(n, rnd);
  store_form(-1, ds, n, arrays.bvp_rows, arrays.bvp_lu, nullptr);
  store_form(-1, da, n, arrays.bvp_rows_asym, arrays.bvp_lu_asym, nullptr);
  for (int k = 1; k <= n; ++k)
    for (int m = 1; m <= 6; ++m) arrays.mterm(m, k) = static_cast<float>(0.3 * rnd.next());
  arrays.fvx.fill(0.4f);
  arrays.bf_vz.fill(0.1f);

  struct Result {
    FArray<float, 2> local_damping, local_stiffness, potnm2, ploc_vel;
  };
  Result r[2];
  for (const int ifpld : {1, 0}) {
    LocalArgs a = args();
    a.IFPLD = ifpld;
    ASSERT_FALSE(run_local(a).stopped);
    r[ifpld] = {arrays.local_damping, arrays.local_stiffness, arrays.potnm2, arrays.ploc_vel};
  }
  float rlc = 0;
  for (int m = 1; m <= 6; ++m)
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(r[0].local_stiffness(j, m), 0.0f);
      rlc = std::max(rlc, std::fabs(r[1].local_stiffness(j, m)));
      EXPECT_EQ(r[0].local_damping(j, m), r[1].local_damping(j, m));
    }
  EXPECT_GT(rlc, 1e-4f);
  for (const int p : g.types.bodpan_list)
    for (int m = 1; m <= 6; ++m) {
      EXPECT_EQ(arrays.ploc_dis(m, p), 0.0f);
      EXPECT_EQ(arrays.pot2loc(m, p), 0.0f);
      EXPECT_EQ(arrays.potnm2(m, p), 0.0f);
      for (int d = 1; d <= 3; ++d) EXPECT_EQ(arrays.v2loc(d, m, p), 0.0f);
      EXPECT_EQ(r[0].ploc_vel(m, p), r[1].ploc_vel(m, p));
    }
  // the free surface keeps its solved normal derivative
  const auto types = unknown_types();
  float fs = 0;
  for (int k = 1; k <= n; ++k)
    if (types[static_cast<std::size_t>(k)] == 3)
      for (int m = 1; m <= 6; ++m) {
        EXPECT_EQ(r[0].potnm2(m, k), r[1].potnm2(m, k));
        fs = std::max(fs, std::fabs(r[0].potnm2(m, k)));
      }
  EXPECT_GT(fs, 1e-5f);
}

// Every result of LOCAL has the same bits on one thread and on several: each entry is filled by
// one thread, and the hull sums follow the points in order.
TEST_F(LocalFlowTest, ResultsAreTheSameForAnyThreadCount) {
  load(half_box_model(), 1);
  const int n = arrays.ntot;
  Lcg rnd;
  const DenseSystem ds = random_system(n, rnd), da = random_system(n, rnd);
  store_form(1, ds, n, arrays.bvp_rows, arrays.bvp_lu, &arrays.bvp_ipiv);
  store_form(1, da, n, arrays.bvp_rows_asym, arrays.bvp_lu_asym, &arrays.bvp_ipiv_asym);
  for (int k = 1; k <= n; ++k)
    for (int m = 1; m <= 6; ++m) arrays.mterm(m, k) = static_cast<float>(0.3 * rnd.next());
  arrays.fvx.fill(0.4f);
  arrays.bf_vz.fill(0.1f);
  const SolverArraysModule& ar = arrays;
  auto results = [&] {
    std::vector<float> r;
    for (const FArray<float, 2>* x : {&ar.potnm1, &ar.potnm2, &ar.pot1loc, &ar.pot2loc, &ar.ploc_acc, &ar.ploc_vel,
                                      &ar.ploc_dis, &ar.local_added_mass, &ar.local_damping, &ar.local_stiffness})
      r.insert(r.end(), x->begin(), x->end());
    for (const FArray<float, 3>* x : {&ar.v1loc, &ar.v2loc}) r.insert(r.end(), x->begin(), x->end());
    return r;
  };
  const char* saved = std::getenv("OMP_NUM_THREADS");
  const std::string keep = saved != nullptr ? saved : "";
  std::vector<std::vector<float>> r;
  for (const char* threads : {"1", "4"}) {
    setenv("OMP_NUM_THREADS", threads, 1);
    ASSERT_FALSE(run_local(args(1)).stopped);
    r.push_back(results());
  }
  if (saved != nullptr)
    setenv("OMP_NUM_THREADS", keep.c_str(), 1);
  else
    unsetenv("OMP_NUM_THREADS");
  ASSERT_EQ(r[0].size(), r[1].size());
  EXPECT_EQ(std::memcmp(r[0].data(), r[1].data(), r[0].size() * sizeof(float)), 0);
  EXPECT_GT(std::fabs(ar.local_damping(1, 1)), 0.0f);
}

// LOCAL works on the solver arrays it is handed, not on the solver's module: on a copy of the
// arrays, with the module cleared, the local flow, the force coefficients, their printout and the
// VM file are, bit for bit, those of the same run on the module, for each stored form of the
// factorisation and both velocity variants.
TEST_F(LocalFlowTest, TheLocalFlowIsOfTheArraysItIsHanded) {
  struct Case {
    int infinvs;
    bool splines;
  };
  for (const Case c : {Case{1, true}, Case{0, false}, Case{-1, true}}) {
    SCOPED_TRACE("INFINVS " + std::to_string(c.infinvs) + (c.splines ? ", splines" : ", differences"));
    load(half_box_model(), c.infinvs);
    const int n = arrays.ntot;
    Lcg rnd;
    const DenseSystem ds = random_system(n, rnd), da = random_system(n, rnd);
    store_form(c.infinvs, ds, n, arrays.bvp_rows, arrays.bvp_lu, &arrays.bvp_ipiv);
    store_form(c.infinvs, da, n, arrays.bvp_rows_asym, arrays.bvp_lu_asym, &arrays.bvp_ipiv_asym);
    for (int k = 1; k <= n; ++k)
      for (int m = 1; m <= 6; ++m) arrays.mterm(m, k) = static_cast<float>(0.3 * rnd.next());
    arrays.fvx.fill(0.4f);
    arrays.bf_vx.fill(0.05f);
    arrays.bf_vz.fill(0.1f);
    const auto results = [](const SolverArraysModule& ar) {
      std::vector<float> r;
      for (const FArray<float, 2>* x : {&ar.potnm1, &ar.potnm2, &ar.pot1loc, &ar.pot2loc, &ar.ploc_acc, &ar.ploc_vel,
                                        &ar.ploc_dis, &ar.local_added_mass, &ar.local_damping, &ar.local_stiffness})
        r.insert(r.end(), x->begin(), x->end());
      for (const FArray<float, 3>* x : {&ar.v1loc, &ar.v2loc}) r.insert(r.end(), x->begin(), x->end());
      return r;
    };
    // LOCAL on the arrays of m, with the printout and the VM file under names of their own
    const LocalArgs model_args = args(c.infinvs);
    const auto run_on = [&](SolverArraysModule& m, const std::string& name) {
      const LocalArrays bound = local_arrays(m);
      LocalArgs a = model_args;
      a.arrays = &bound;
      a.SPLINES = c.splines;
      a.FILE_APRS = name + ".vm";
      a.shippar_unit = 77;
      fio::OpenSpec spec;
      spec.file = name + ".par";
      spec.status = "REPLACE";
      EXPECT_EQ(fio::OPEN(a.shippar_unit, spec), 0);
      const auto out = run_local(a);
      EXPECT_EQ(fio::CLOSE(a.shippar_unit), 0);
      return out;
    };
    SolverArraysModule copy = arrays;
    ASSERT_FALSE(run_on(arrays, "module").stopped);
    const std::vector<float> want = results(arrays);
    const SolverArraysModule kept = arrays;
    arrays = {};
    const auto out = run_on(copy, "copy");
    arrays = kept;
    ASSERT_FALSE(out.stopped) << out.text;
    const std::vector<float> got = results(copy);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
    EXPECT_GT(std::fabs(copy.local_damping(1, 1)), 0.0f);
    EXPECT_GT(std::fabs(copy.local_stiffness(3, 3)), 0.0f);
    for (const char* ext : {".vm", ".par"}) {
      const auto file = lines_of(std::string("copy") + ext);
      EXPECT_GT(file.size(), 6u) << ext;
      EXPECT_EQ(file, lines_of(std::string("module") + ext)) << ext;
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
