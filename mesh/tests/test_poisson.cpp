// Elliptic grid generation: the solver of the grid equations and the main-block boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "mesh/mesh.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {
namespace {

struct Block {
  FArray<float, 2> X{3 * MAXL, MAXL}, Y{3 * MAXL, MAXL};
};

TEST(MeshSolvePoisson, EvenRectangleIsAlreadyASolution) {
  Block b;
  const int ni = 6, nj = 5;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const bool edge = i == 1 || i == ni || j == 1 || j == nj;
      b.X(i, j) = edge ? 0.5f * static_cast<float>(i - 1) : 99.0f;
      b.Y(i, j) = edge ? 0.25f * static_cast<float>(j - 1) : -99.0f;
    }
  solve_poisson(MAXL, ni, nj, b.X, b.Y, std::vector<float>(ni, 0.0f), std::vector<float>(nj, 0.0f));
  for (int i = 2; i < ni; ++i)
    for (int j = 2; j < nj; ++j) {
      EXPECT_NEAR(b.X(i, j), 0.5f * static_cast<float>(i - 1), 1e-5f);
      EXPECT_NEAR(b.Y(i, j), 0.25f * static_cast<float>(j - 1), 1e-5f);
    }
}

TEST(MeshSolvePoisson, BlockWithoutInteriorIsLeftAsItIs) {
  Block b;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j) {
      b.X(i, j) = static_cast<float>(i * 10 + j);
      b.Y(i, j) = -static_cast<float>(i * 10 + j);
    }
  solve_poisson(MAXL, 2, 4, b.X, b.Y, {0, 0}, {0, 0, 0, 0});
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(b.X(i, j), static_cast<float>(i * 10 + j));
}

GridBoundary half_plane_boundary(int ni, int JM1, int n_geo, float d) {
  GridBoundary g;
  g.angle_fwd = 0.0f;
  g.angle_aft = C0;
  g.ni = ni;
  g.nj = JM1 + 1 + n_geo;
  g.JM1 = JM1;
  g.n_geo = n_geo;
  g.d = d;
  g.sense = 1;
  g.x_c = 10.0f;
  g.L_ref = 2.0f;
  return g;
}

// Inner boundary: a half ellipse from the bow (0.5, 0) round to the stern (-0.5, 0).
void half_ellipse(int ni, std::vector<float>& cx, std::vector<float>& cy) {
  cx.clear();
  cy.clear();
  for (int i = 0; i < ni; ++i) {
    const float t = 3.14159265f * static_cast<float>(i) / static_cast<float>(ni - 1);
    cx.push_back(0.5f * std::cos(t));
    cy.push_back(0.08f * std::sin(t));
  }
}

TEST(MeshGridBoundary, RaysArcAndStepRules) {
  std::vector<float> cx, cy, FX, FY, AX, AY, OX, OY;
  half_ellipse(21, cx, cy);
  const GridBoundary g = half_plane_boundary(21, 4, 10, 0.05f);
  build_grid_boundary(g, cx, cy, FX, FY, AX, AY, OX, OY);
  ASSERT_EQ(FX.size(), 15u);
  // uniform part: full steps d from the bow, as the boundary does not begin with equal y
  EXPECT_NEAR(FX[1] - FX[0], 0.05f, 1e-6f);
  EXPECT_NEAR(FX[4] - FX[0], 0.20f, 1e-6f);
  // geometric part: steps d 1.1^m
  EXPECT_NEAR(FX[5] - FX[4], 0.055f, 1e-6f);
  EXPECT_NEAR(FX[6] - FX[5], 0.0605f, 1e-6f);
  EXPECT_NEAR(AX[4] - AX[0], -0.20f, 1e-6f);
  // the arc joins the ends of the two rays and keeps y >= 0 in between
  EXPECT_NEAR(OX.front(), FX.back(), 1e-5f);
  EXPECT_NEAR(OX.back(), AX.back(), 1e-5f);
  for (float y : OY) EXPECT_GE(y, -1e-5f);
  // the dimensional x of the last uniform points is kept for a second block
  EXPECT_NEAR(mesh_data.ray_end_fwd, 10.0f + 2.0f * 0.7f, 1e-5f);
  EXPECT_NEAR(mesh_data.ray_end_aft, 10.0f - 2.0f * 0.7f, 1e-5f);

  // a boundary beginning with two points of equal y starts both rays with a half step, and a
  // ratio within 0.001 of 1 gives equal steps
  cy[1] = cy[0];
  GridBoundary g2 = g;
  g2.ratio = 1.0005f;
  build_grid_boundary(g2, cx, cy, FX, FY, AX, AY, OX, OY);
  EXPECT_NEAR(FX[1] - FX[0], 0.025f, 1e-6f);
  EXPECT_NEAR(FX[6] - FX[5], 0.05f, 1e-6f);

  // sense -1: the uniform part ends at the remembered dimensional x, whatever d is
  mesh_data.ray_end_fwd = 10.0f + 2.0f * 0.9f;
  mesh_data.ray_end_aft = 10.0f - 2.0f * 0.9f;
  GridBoundary g3 = g;
  g3.sense = -1;
  cy[1] = 0.08f * std::sin(3.14159265f / 20.0f);
  build_grid_boundary(g3, cx, cy, FX, FY, AX, AY, OX, OY);
  EXPECT_NEAR(FX[4], 0.9f, 1e-5f);
  EXPECT_NEAR(AX[4], -0.9f, 1e-5f);
  mesh_data = MeshData{};
}

// The main block of a half model: inner boundary, two rays, arc; solved with the radial
// forcing q(j) = -a exp(-c (j-1)) (a = 0: no forcing).
float main_block(Block& b, int ni, float a, int& nj) {
  std::vector<float> cx, cy, FX, FY, AX, AY, OX, OY;
  half_ellipse(ni, cx, cy);
  const GridBoundary g = half_plane_boundary(ni, 6, 25, 0.03f);
  build_grid_boundary(g, cx, cy, FX, FY, AX, AY, OX, OY);
  nj = g.nj;
  for (int i = 1; i <= ni; ++i) {
    b.X(i, 1) = cx[i - 1];
    b.Y(i, 1) = cy[i - 1];
    b.X(i, nj) = OX[i - 1];
    b.Y(i, nj) = OY[i - 1];
  }
  for (int j = 2; j < nj; ++j) {
    b.X(1, j) = FX[j - 1];
    b.Y(1, j) = FY[j - 1];
    b.X(ni, j) = AX[j - 1];
    b.Y(ni, j) = AY[j - 1];
  }
  std::vector<float> Q(nj);
  for (int j = 1; j <= nj; ++j) Q[j - 1] = -a * std::exp(-0.5f * static_cast<float>(j - 1));
  solve_poisson(MAXL, ni, nj, b.X, b.Y, std::vector<float>(ni, 0.0f), Q);
  const int im = (ni + 1) / 2;
  return std::hypot(b.X(im, 2) - b.X(im, 1), b.Y(im, 2) - b.Y(im, 1));
}

TEST(MeshSolvePoisson, MainBlockAroundAHullHasNoFoldedCell) {
  const int ni = 31;
  int nj = 0;
  Block plain, forced;
  const float first_plain = main_block(plain, ni, 0.0f, nj);
  const float first_forced = main_block(forced, ni, 100.0f, nj);
  for (const Block* b : {&plain, &forced}) {
    int positive = 0, negative = 0;
    for (int i = 1; i < ni; ++i)
      for (int j = 1; j < nj; ++j) {
        ASSERT_FALSE(std::isnan(b->X(i, j)) || std::isnan(b->Y(i, j)));
        const float ax = b->X(i + 1, j + 1) - b->X(i, j), ay = b->Y(i + 1, j + 1) - b->Y(i, j);
        const float bx = b->X(i, j + 1) - b->X(i + 1, j), by = b->Y(i, j + 1) - b->Y(i + 1, j);
        (ax * by - ay * bx > 0.0f ? positive : negative) += 1;
      }
    EXPECT_EQ(positive * negative, 0) << positive << " " << negative;
  }
  // the forcing pulls the grid lines towards the hull
  EXPECT_LT(first_forced, 0.8f * first_plain);
}

TEST(MeshSolvePoisson, NaNInTheGridStopsTheRunWithAMessage) {
  Block b;
  const int ni = 4, nj = 4;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      b.X(i, j) = static_cast<float>(i);
      b.Y(i, j) = static_cast<float>(j);
    }
  b.X(1, 2) = std::numeric_limits<float>::quiet_NaN();
  fio::OpenSpec spec;
  spec.file = "poisson_nan.lis";
  spec.status = "REPLACE";
  spec.action = "WRITE";
  ASSERT_EQ(fio::OPEN(UNIT_LIS, spec), 0);
  const int status = run_until_stop([&] {
    solve_poisson(MAXL, ni, nj, b.X, b.Y, std::vector<float>(ni, 0.0f), std::vector<float>(nj, 0.0f));
  });
  EXPECT_EQ(status, 1);
  std::ifstream in("poisson_nan.lis");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find(" Convergence is not achieved when solving Poisson equations."), std::string::npos)
      << ss.str();
  EXPECT_NE(ss.str().find(" No. of iteration :   1  Error eps: "), std::string::npos) << ss.str();
}

}  // namespace
}  // namespace kelvo::mesh
