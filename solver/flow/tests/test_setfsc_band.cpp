// SETFSC on small free surfaces: with the default library the three matrices go to the band LU,
// whose solves (one right-hand side or the two of a half model) agree to rounding with those of
// the sparse library on the same matrices; a free surface of 20 000 coefficients stays sparse.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/flow/tests/test_setfsc_fixture.hpp"
#include "solver/flow/tests/test_setfsc_models.hpp"

namespace kelvo::solver::test {
namespace {

// The solutions of every handle for two right-hand sides, solved one by one and both at once.
struct Solutions {
  std::vector<std::vector<double>> alone[3], together[3];
};

Solutions solve_all(const std::vector<std::vector<double>>& rhs) {
  Solutions s;
  const auto n = rhs[0].size();
  for (int h = 1; h <= 3; ++h) {
    std::vector<double> both;
    for (const auto& b : rhs) {
      std::vector<double> x = b;
      EXPECT_EQ(fs_dss_solve(h, x), 0);
      s.alone[h - 1].push_back(x);
      both.insert(both.end(), b.begin(), b.end());
    }
    EXPECT_EQ(fs_dss_solve(h, both, 2), 0);
    for (std::size_t c = 0; c < 2; ++c)
      s.together[h - 1].emplace_back(both.begin() + static_cast<long>(c * n), both.begin() + static_cast<long>((c + 1) * n));
  }
  return s;
}

TEST_F(SetfscTest, SmallFreeSurfacesGoToTheBandLuWhichSolvesAsTheSparseLibraryDoes) {
  struct Case {
    const char* what;
    pf::Model model;
  };
  const Case cases[] = {
      {"transom model", transom_model()},
      {"two free-surface sheets", two_sheet_model()},
      {"wake of 30 x 60 coefficients", wake_model(30, 60, 1)},
      {"three wake sheets", wake_model(12, 30, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.model, wake_flow);
    SetfscArgs a = args(1, 1.0f);
    ASSERT_EQ(a.library, sparse::kDefaultLibrary);
    ASSERT_FALSE(run(a).stopped);
    EXPECT_EQ(fs_dss_library(), sparse::Library::band);
    const int n = fs_matrices.m.nfstot;
    std::vector<std::vector<double>> rhs(2, std::vector<double>(static_cast<std::size_t>(n)));
    for (int r = 0; r < n; ++r) {
      rhs[0][r] = std::sin(0.3 * r) + 0.05 * r;
      rhs[1][r] = std::cos(0.11 * r) - 1.0;
    }
    const Solutions band = solve_all(rhs);

    load(c.model, wake_flow);
    a.library = sparse::Library::umfpack;
    ASSERT_FALSE(run(a).stopped);
    ASSERT_EQ(fs_dss_library(), sparse::Library::umfpack);
    const Solutions sparse_lu = solve_all(rhs);
    for (int h = 0; h < 3; ++h) {
      SCOPED_TRACE("handle H" + std::to_string(h + 1));
      for (int k = 0; k < 2; ++k) {
        double scale = 0, diff = 0;
        for (int r = 0; r < n; ++r) {
          scale = std::max(scale, std::fabs(sparse_lu.alone[h][k][r]));
          diff = std::max(diff, std::fabs(band.alone[h][k][r] - sparse_lu.alone[h][k][r]));
        }
        EXPECT_LE(diff, 1e-12 * std::max(1.0, scale)) << "right-hand side " << k;
        // the two at once: the bits of each alone
        EXPECT_EQ(band.together[h][k], band.alone[h][k]) << "right-hand side " << k;
      }
    }
  }
  // 20 000 coefficients: the sparse library
  load(wake_model(100, 200, 1), wake_flow);
  ASSERT_FALSE(run(args(1, 1.0f)).stopped);
  ASSERT_EQ(fs_matrices.m.nfstot, 20000);
  EXPECT_EQ(fs_dss_library(), sparse::kDefaultLibrary);
}

}  // namespace
}  // namespace kelvo::solver::test
