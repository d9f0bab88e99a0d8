// The dense m-terms on hand-made known-value rows: the solution against LAPACK dgesv in double
// precision, the check files, full and half models, empty panel lists and singular matrices.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "solver/setup/tests/steady_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr int kNtot = 12;

class Mterms : public SteadyFlowTest {
 protected:
  void SetUp() override {
    SteadyFlowTest::SetUp();
    auto& A = arrays;
    A.ntot = kNtot;
    A.nmot = 6;
    A.mterm.resize(6, kNtot);
    A.mterm.fill(9.0f);
    A.mterm_rhs.resize(6, kNtot);
    A.bvp_rows.resize(kNtot, kNtot);
    A.bvp_rows_asym.resize(kNtot, kNtot);
    std::mt19937 gen(29);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 1; k <= kNtot; ++k)
      for (int i = 1; i <= kNtot; ++i) {
        A.bvp_rows(i, k) = u(gen) + (i == k ? 6.0f : 0.0f);
        A.bvp_rows_asym(i, k) = u(gen) + (i == k ? -5.0f : 0.0f);
      }
    for (int i = 1; i <= kNtot; ++i)
      for (int j = 1; j <= 6; ++j) A.mterm_rhs(j, i) = u(gen);
    A.mode_sym_index.resize(3);
    A.mode_asym_index.resize(3);
    for (int k = 1; k <= 3; ++k) {
      A.mode_sym_index(k) = 2 * k - 1;
      A.mode_asym_index(k) = 2 * k;
    }
  }
  // mterms on the arrays of m (the solver's module unless told).
  listing_capture::Outcome run(int isym, SolverArraysModule& m = arrays) {
    MtermsArgs a;
    a.isym = isym;
    a.nbodpan = static_cast<int>(body.size());
    a.nfspan = static_cast<int>(fsurf.size());
    a.nmot_sym = 3;
    a.nmot_asym = 3;
    a.bodpan_index = &body;
    a.fspan_index = &fsurf;
    const MtermsArrays bound = mterms_arrays(m);
    a.arrays = &bound;
    return listing_capture::run([&](int lis) {
      a.lis = lis;
      mterms(a);
    });
  }
  std::vector<int> body{2, 3, 5, 8, 9, 11}, fsurf{1, 4, 7};
};

TEST_F(Mterms, SolutionAgreesWithADoublePrecisionSolveAndTheCheckFilesReproduceTheRows) {
  for (const int isym : {0, 1}) {
    const auto before = arrays.mterm;
    const auto out = run(isym);
    ASSERT_FALSE(out.stopped) << out.text;
    const int n = static_cast<int>(body.size()), m = static_cast<int>(fsurf.size());
    std::vector<std::vector<double>> solution(7);
    for (int j = 1; j <= 6; ++j) {
      // a full model solves the antisymmetric modes with the symmetric matrix
      solution[j] = dense_reference(isym == 1 && j % 2 == 0 ? arrays.bvp_rows_asym : arrays.bvp_rows, body, j);
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(arrays.mterm(j, body[i]), solution[j][i], 1e-5 * (1 + std::abs(solution[j][i]))) << isym << " mode " << j;
    }
    for (int p = 1; p <= kNtot; ++p) {
      if (std::find(body.begin(), body.end(), p) != body.end()) continue;
      for (int j = 1; j <= 6; ++j) EXPECT_EQ(arrays.mterm(j, p), before(j, p)) << "only wet hull panels change";
    }

    const auto rmat = file_lines("rmat.txt");
    ASSERT_EQ(rmat.size(), static_cast<std::size_t>(n * (1 + isym)));
    for (int r = 0; r < n * (1 + isym); ++r) {
      const auto v = numbers(rmat[r]);
      const int i = r % n;
      const auto& rows = r < n ? arrays.bvp_rows : arrays.bvp_rows_asym;
      ASSERT_EQ(v.size(), 2u);
      EXPECT_EQ(v[0], i + 1);
      EXPECT_NEAR(v[1], rows(body[i], body[i]), 1e-6);
    }
    // modes in the order of the symmetric list, then the antisymmetric one
    const int order[6] = {1, 3, 5, 2, 4, 6};
    const auto cb = file_lines("compare_B.txt"), cf = file_lines("compare_FS.txt");
    ASSERT_EQ(cb.size(), static_cast<std::size_t>(6 * n));
    ASSERT_EQ(cf.size(), static_cast<std::size_t>(6 * m));
    for (int q = 0; q < 6; ++q) {
      const int j = order[q];
      const auto& rows = isym == 1 && j % 2 == 0 ? arrays.bvp_rows_asym : arrays.bvp_rows;
      for (int i = 0; i < n; ++i) {
        const auto v = numbers(cb[q * n + i]);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], j);
        EXPECT_EQ(v[1], i + 1);
        EXPECT_NEAR(v[2], arrays.mterm_rhs(j, body[i]), 1e-5) << "the rows times the solution give the right-hand side";
        EXPECT_NEAR(v[3], arrays.mterm_rhs(j, body[i]), 1e-6);
      }
      for (int l = 0; l < m; ++l) {
        double vf = 0;
        for (int k = 0; k < n; ++k) vf += rows(fsurf[l], body[k]) * solution[j][k];
        const auto v = numbers(cf[q * m + l]);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], j);
        EXPECT_EQ(v[1], l + 1);
        EXPECT_NEAR(v[2], vf, 1e-5);
        EXPECT_NEAR(v[3], arrays.mterm_rhs(j, fsurf[l]), 1e-6);
      }
    }
    arrays.mterm.fill(9.0f);
  }
}

// The m-terms are solved on the arrays handed to mterms, not on the solver's module: on a copy
// of the arrays, with the module cleared, the m-terms and the check files are, bit for bit,
// those of the same solve on the module.
TEST_F(Mterms, TheSolveWorksOnTheArraysItIsHanded) {
  for (const int isym : {0, 1}) {
    SCOPED_TRACE("isym " + std::to_string(isym));
    SolverArraysModule copy = arrays;
    ASSERT_FALSE(run(isym).stopped);
    const FArray<float, 2> want = arrays.mterm;
    std::vector<std::vector<std::string>> files;
    for (const char* f : {"rmat.txt", "compare_FS.txt", "compare_B.txt"}) files.push_back(file_lines(f));
    const SolverArraysModule kept = arrays;
    arrays = {};
    const auto out = run(isym, copy);
    arrays = kept;
    ASSERT_FALSE(out.stopped) << out.text;
    ASSERT_EQ(copy.mterm.size(), want.size());
    EXPECT_EQ(std::memcmp(copy.mterm.data(), want.data(), want.size() * sizeof(float)), 0);
    std::size_t k = 0;
    for (const char* f : {"rmat.txt", "compare_FS.txt", "compare_B.txt"}) EXPECT_EQ(file_lines(f), files[k++]) << f;
    EXPECT_NE(copy.mterm(1, body[0]), 9.0f);
    arrays.mterm.fill(9.0f);
  }
}

TEST_F(Mterms, EmptyPanelLists) {
  // no free-surface panels: compare_FS.txt stays empty
  fsurf.clear();
  ASSERT_FALSE(run(0).stopped);
  EXPECT_TRUE(file_lines("compare_FS.txt").empty());
  EXPECT_EQ(file_lines("compare_B.txt").size(), 6 * body.size());
  // no wet hull panels: nothing changes, m lines per mode with vF = 0
  fsurf = {1, 4, 7};
  body.clear();
  arrays.mterm.fill(9.0f);
  ASSERT_FALSE(run(1).stopped);
  for (float v : arrays.mterm) EXPECT_EQ(v, 9.0f);
  EXPECT_TRUE(file_lines("rmat.txt").empty());
  EXPECT_TRUE(file_lines("compare_B.txt").empty());
  const auto cf = file_lines("compare_FS.txt");
  ASSERT_EQ(cf.size(), 18u);
  for (const auto& l : cf) EXPECT_EQ(numbers(l)[2], 0.0);
}

TEST_F(Mterms, SingularMatricesStopBeforeTheirModes) {
  const struct Case {
    const char* name;
    bool anti;  // the antisymmetric matrix is the singular one
    std::vector<std::string> lines;
  } cases[] = {
      {"symmetric", false, {" ERROR: Error decomposing matrix in rmat\n"}},
      {"antisymmetric", true, {" ERROR: Error decomposing matrix in rmata\n - antisymmetric part\n"}},
  };
  for (const auto& c : cases) {
    auto& rows = c.anti ? arrays.bvp_rows_asym : arrays.bvp_rows;
    for (const int k : body) rows(body[2], k) = 0.0f;  // a zero row of the panel system
    const auto out = run(1);
    EXPECT_TRUE(out.stopped) << c.name;
    EXPECT_EQ(out.status, 0);
    for (const auto& l : c.lines) EXPECT_TRUE(listing_capture::has(out, l)) << c.name << "\n" << out.text;
    // the symmetric modes are solved before the antisymmetric matrix is factorised
    for (const int j : {1, 3, 5}) EXPECT_EQ(arrays.mterm(j, body[0]) != 9.0f, c.anti) << c.name << " mode " << j;
    for (const int j : {2, 4, 6}) EXPECT_EQ(arrays.mterm(j, body[0]), 9.0f) << c.name << " mode " << j;
    fio::close_all_units();
    EXPECT_EQ(file_lines("compare_B.txt").size(), c.anti ? 3 * body.size() : 0u) << c.name;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace kelvo::solver::test
