// Elliptic grid generation of the free-surface blocks: the block boundaries of the main block
// (build_grid_boundary) and the interior from the grid equations (solve_poisson).
#include <algorithm>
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
          err_line("ERROR: ");
          err_line("Convergence is not achieved when solving Poisson equations.");
          progress_line(n, e);
          err_line("Please modify the input parameters.");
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
  FY[0] = g.fwd_y;
  AX[0] = CX[ni - 1];
  AY[0] = CY[ni - 1];
  for (int k = 1; k <= g.JM1; ++k) {
    FX[k] = CX[0] + (first * sf + static_cast<float>(k - 1) * sf);
    FY[k] = g.fwd_y;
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

namespace kelvo::mesh {

void build_side_boundary(int n_line, int m, int k0, float angle, float shift1, float shift2, float y_const,
                         const std::vector<float>& Sx, const std::vector<float>& Sy, std::vector<float>& Rx,
                         std::vector<float>& Ry, std::vector<float>& Lx, std::vector<float>& Ly) {
  Rx.assign(m, 0.0f);
  Ry.assign(m, 0.0f);
  const int kp = std::min(k0 + 1, m);  // points moved parallel to x
  for (int k = 1; k <= kp; ++k) {
    Rx[k - 1] = Sx[k - 1] - shift1 + shift2;
    Ry[k - 1] = y_const;
  }
  const float c = std::cos(angle), s = std::sin(angle);
  for (int k = kp + 1; k <= m; ++k) {
    const float dx = Sx[k - 1] - Sx[kp - 1], dy = Sy[k - 1] - Sy[kp - 1];
    const float D = std::sqrt(dx * dx + dy * dy);
    Rx[k - 1] = Rx[kp - 1] - c * D;
    Ry[k - 1] = Ry[kp - 1] + s * D;
  }
  Lx.assign(n_line, 0.0f);
  Ly.assign(n_line, 0.0f);
  for (int i = 1; i <= n_line; ++i) {
    const float t = n_line > 1 ? static_cast<float>(i - 1) / static_cast<float>(n_line - 1) : 0.0f;
    Lx[i - 1] = Sx[m - 1] + (Rx[m - 1] - Sx[m - 1]) * t;
    Ly[i - 1] = Sy[m - 1] + (Ry[m - 1] - Sy[m - 1]) * t;
  }
}

namespace {
// The point of the polyline (x decreasing along it) at abscissa xv, held to its ends.
void point_at_x(const std::vector<float>& x, const std::vector<float>& y, float xv, float& px, float& py) {
  const std::size_t n = x.size();
  if (xv >= x.front()) {
    px = x.front();
    py = y.front();
    return;
  }
  if (xv <= x.back()) {
    px = x.back();
    py = y.back();
    return;
  }
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const float a = x[k], b = x[k + 1];
    if ((xv <= a && xv >= b) || (xv >= a && xv <= b)) {
      const float t = a != b ? (xv - a) / (b - a) : 0.0f;
      px = xv;
      py = y[k] + (y[k + 1] - y[k]) * t;
      return;
    }
  }
  px = x.back();
  py = y.back();
}
}  // namespace

namespace {
// A point of one line met by several stations of the other line (beyond the ends of a shorter
// line) is spread into as many distinct stations along the line's neighbouring segment, so that
// no panel edge of the block has zero length: a repeated last point towards the station before
// it, any other repeated point towards the station after it.
void spread_repeated(std::vector<float>& x, std::vector<float>& y) {
  const int n = static_cast<int>(x.size());
  auto same = [&](int a, int b) { return x[a] == x[b] && y[a] == y[b]; };
  for (int s = 0; s < n;) {
    int e = s;
    while (e + 1 < n && same(s, e + 1)) ++e;
    const int run = e - s + 1;
    if (run > 1 && run < n) {
      if (e == n - 1) {
        const float px = x[s - 1], py = y[s - 1], qx = x[e], qy = y[e];
        for (int t = 0; t < run - 1; ++t) {
          const float f = static_cast<float>(t + 1) / static_cast<float>(run);
          x[s + t] = px + (qx - px) * f;
          y[s + t] = py + (qy - py) * f;
        }
      } else {
        const float qx = x[s], qy = y[s], nx = x[e + 1], ny = y[e + 1];
        for (int t = 1; t < run; ++t) {
          const float f = static_cast<float>(t) / static_cast<float>(run);
          x[s + t] = qx + (nx - qx) * f;
          y[s + t] = qy + (ny - qy) * f;
        }
      }
    }
    s = e + 1;
  }
}
}  // namespace

void merge_gap_stations(const std::vector<float>& ax, const std::vector<float>& ay, const std::vector<float>& bx,
                        const std::vector<float>& by, float near, std::vector<float>& s1x, std::vector<float>& s1y,
                        std::vector<float>& s2x, std::vector<float>& s2y) {
  s1x.clear();
  s1y.clear();
  s2x.clear();
  s2y.clear();
  auto emit = [&](float x1, float y1, float x2, float y2) {
    s1x.push_back(x1);
    s1y.push_back(y1);
    s2x.push_back(x2);
    s2y.push_back(y2);
  };
  const std::size_t na = ax.size(), nb = bx.size();
  emit(ax.front(), ay.front(), bx.front(), by.front());
  std::size_t i = 1, j = 1;
  const std::size_t ia_end = na - 1, jb_end = nb - 1;  // the last points are paired at the end
  while (i < ia_end || j < jb_end) {
    float px = 0.0f, py = 0.0f;
    if (i < ia_end && j < jb_end && std::fabs(ax[i] - bx[j]) < near) {
      emit(ax[i], ay[i], bx[j], by[j]);
      ++i;
      ++j;
    } else if (j >= jb_end || (i < ia_end && ax[i] > bx[j])) {
      point_at_x(bx, by, ax[i], px, py);
      emit(ax[i], ay[i], px, py);
      ++i;
    } else {
      point_at_x(ax, ay, bx[j], px, py);
      emit(px, py, bx[j], by[j]);
      ++j;
    }
  }
  if (na > 1 || nb > 1) emit(ax.back(), ay.back(), bx.back(), by.back());
  spread_repeated(s1x, s1y);
  spread_repeated(s2x, s2y);
}

}  // namespace kelvo::mesh
