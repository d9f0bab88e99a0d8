// Elliptic grid generation of the free-surface blocks: the block boundaries of the main block
// (build_grid_boundary) and the interior from the grid equations (solve_poisson).
#include <cmath>

#include "mesh/mesh.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {

namespace {
constexpr const char* PROGRESS_FORMAT = "(1X,' No. of iteration :',I4,'  Error eps: ',G11.4)";

void progress_line(int n, float e) {
  fio::Writer w(UNIT_LIS, PROGRESS_FORMAT);
  w << n << e;
  (void)w.finish();
}
void empty_line() {
  fio::Writer w(UNIT_LIS, "(A)");
  w << "";
  (void)w.finish();
}
void text_line(std::string_view t) {
  fio::Writer w(UNIT_LIS, "(A)");
  w << t;
  (void)w.finish();
}
}  // namespace

// Thompson grid equations with forcing, by point over-relaxation (omega 1.2) in Gauss-Seidel
// order, i outer and j inner:
//   alpha (X(i-1,j) + X(i+1,j)) - 2 beta x_xieta + gamma (X(i,j+1) + X(i,j-1))
//     + J^2 (P(i) x_xi + Q(j) x_eta) = 2 (alpha + gamma) X(i,j),
// alpha = x_eta² + y_eta², beta = x_xi x_eta + y_xi y_eta, gamma = x_xi² + y_xi²,
// J = x_xi y_eta - x_eta y_xi; the same for Y. Converged when the largest correction of a
// sweep is below 1e-4; after 2000 sweeps the last grid is kept.
void solve_poisson(int /*maxl*/, int ni, int nj, FArray<float, 2>& X, FArray<float, 2>& Y,
                   const std::vector<float>& P, const std::vector<float>& Q) {
  constexpr float omega = 1.2f, eps = 1.0e-4f;
  constexpr int max_sweeps = 2000;
  if (ni >= 3) {
    for (int i = 2; i <= ni - 1; ++i)
      for (int j = 2; j <= nj - 1; ++j) {
        const float t = static_cast<float>(j - 1) / static_cast<float>(nj - 1);
        X(i, j) = X(i, 1) + (X(i, nj) - X(i, 1)) * t;
        Y(i, j) = Y(i, 1) + (Y(i, nj) - Y(i, 1)) * t;
      }
  }
  for (int n = 1; n <= max_sweeps; ++n) {
    float e = 0.0f;
    for (int i = 2; i <= ni - 1; ++i) {
      for (int j = 2; j <= nj - 1; ++j) {
        const float xxi = (X(i + 1, j) - X(i - 1, j)) / 2.0f, yxi = (Y(i + 1, j) - Y(i - 1, j)) / 2.0f;
        const float xeta = (X(i, j + 1) - X(i, j - 1)) / 2.0f, yeta = (Y(i, j + 1) - Y(i, j - 1)) / 2.0f;
        const float xxe = (X(i + 1, j + 1) - X(i + 1, j - 1) + X(i - 1, j - 1) - X(i - 1, j + 1)) / 4.0f;
        const float yxe = (Y(i + 1, j + 1) - Y(i + 1, j - 1) + Y(i - 1, j - 1) - Y(i - 1, j + 1)) / 4.0f;
        const float alpha = xeta * xeta + yeta * yeta;
        const float beta = xxi * xeta + yxi * yeta;
        const float gamma = xxi * xxi + yxi * yxi;
        const float jac = xxi * yeta - xeta * yxi;
        const float f = jac * jac;
        const float xs = (alpha * (X(i - 1, j) + X(i + 1, j)) - 2.0f * beta * xxe + gamma * (X(i, j + 1) + X(i, j - 1)) +
                          f * (P[i - 1] * xxi + Q[j - 1] * xeta)) /
                         (2.0f * (alpha + gamma));
        const float ys = (alpha * (Y(i - 1, j) + Y(i + 1, j)) - 2.0f * beta * yxe + gamma * (Y(i, j + 1) + Y(i, j - 1)) +
                          f * (P[i - 1] * yxi + Q[j - 1] * yeta)) /
                         (2.0f * (alpha + gamma));
        const float dx = xs - X(i, j), dy = ys - Y(i, j);
        X(i, j) += omega * dx;
        Y(i, j) += omega * dy;
        if (std::fabs(dx) > std::fabs(e)) e = dx;
        if (std::fabs(dy) > std::fabs(e)) e = dy;
        if (std::isnan(X(i, j)) || std::isnan(Y(i, j))) {
          text_line(" ERROR: ");
          text_line(" Convergence is not achieved when solving Poisson equations.");
          progress_line(n, e);
          text_line(" Please modify the input parameters.");
          STOP_PROGRAM(1);
        }
      }
    }
    if (n % 50 == 0) progress_line(n, e);
    if (std::fabs(e) < eps) {
      empty_line();
      progress_line(n, e);
      empty_line();
      return;
    }
  }
}

// Rays from the two ends of the inner boundary: JM1 uniform steps (the first a half step when
// the boundary begins with two points of equal y), then n_geo steps growing by `ratio` in the
// directions angle_fwd and angle_aft; the outer boundary is the arc (a spiral when the radii
// differ) from the end of the forward ray to the end of the aft ray, with ni points.
void build_grid_boundary(const GridBoundary& g, const std::vector<float>& CX, const std::vector<float>& CY,
                         std::vector<float>& FX, std::vector<float>& FY, std::vector<float>& AX,
                         std::vector<float>& AY, std::vector<float>& OX, std::vector<float>& OY) {
  const int ni = g.ni, nj = g.JM1 + 1 + g.n_geo;
  FX.assign(nj, 0.0f);
  FY.assign(nj, 0.0f);
  AX.assign(nj, 0.0f);
  AY.assign(nj, 0.0f);
  OX.assign(ni, 0.0f);
  OY.assign(ni, 0.0f);
  const bool half_step = ni >= 2 && CY[0] == CY[1];
  const float first = half_step ? 0.5f : 1.0f;
  auto step_to = [&](float from, float target_dim, float dir) {
    if (g.sense >= 0 || g.JM1 < 1) return g.d;
    const float target = (target_dim - g.x_c) / g.L_ref;
    return dir * (target - from) / (static_cast<float>(g.JM1) - 1.0f + first);
  };
  const float sf = step_to(CX[0], mesh_data.ray_end_fwd, 1.0f);
  const float sa = step_to(CX[ni - 1], mesh_data.ray_end_aft, -1.0f);
  FX[0] = CX[0];
  FY[0] = 0.0f;
  AX[0] = CX[ni - 1];
  AY[0] = CY[ni - 1];
  for (int k = 1; k <= g.JM1; ++k) {
    FX[k] = CX[0] + (first * sf + static_cast<float>(k - 1) * sf);
    FY[k] = 0.0f;
    AX[k] = CX[ni - 1] - (first * sa + static_cast<float>(k - 1) * sa);
    AY[k] = CY[ni - 1];
  }
  mesh_data.ray_end_fwd = g.L_ref * FX[g.JM1] + g.x_c;
  mesh_data.ray_end_aft = g.L_ref * AX[g.JM1] + g.x_c;
  float ratio = g.ratio;
  if (std::fabs(ratio - 1.0f) < 0.001f) ratio = 1.0f;
  const float cf = std::cos(g.angle_fwd), sfw = std::sin(g.angle_fwd);
  const float ca = std::cos(g.angle_aft), saa = std::sin(g.angle_aft);
  float step = g.d, dist = 0.0f;
  for (int m = 1; m <= g.n_geo; ++m) {
    step *= ratio;
    dist += step;
    FX[g.JM1 + m] = FX[g.JM1] + cf * dist;
    FY[g.JM1 + m] = FY[g.JM1] + sfw * dist;
    AX[g.JM1 + m] = AX[g.JM1] + ca * dist;
    AY[g.JM1 + m] = AY[g.JM1] + saa * dist;
  }
  const float r1 = std::sqrt(FX[nj - 1] * FX[nj - 1] + FY[nj - 1] * FY[nj - 1]), t1 = std::atan2(FY[nj - 1], FX[nj - 1]);
  const float r2 = std::sqrt(AX[nj - 1] * AX[nj - 1] + AY[nj - 1] * AY[nj - 1]), t2 = std::atan2(AY[nj - 1], AX[nj - 1]);
  float dt = t2 - t1;
  if (g.sense > 0 && dt < 0.0f) dt += 2.0f * g.c0;
  if (g.sense < 0 && dt > 0.0f) dt -= 2.0f * g.c0;
  for (int i = 1; i <= ni; ++i) {
    const float t = ni > 1 ? static_cast<float>(i - 1) / static_cast<float>(ni - 1) : 0.0f;
    const float th = t1 + t * dt, r = r1 + t * (r2 - r1);
    OX[i - 1] = r * std::cos(th);
    OY[i - 1] = r * std::sin(th);
  }
}

}  // namespace kelvo::mesh
