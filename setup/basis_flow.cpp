// bfmatrix and fstgrd1: the base-flow source system and its flow on the grid by quadrature over
// the bilinear hull panels (INFNMR = 0).
#include "setup/basis_flow.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/threads.hpp"

namespace kelvo::setup {

namespace pm = panel_model;

namespace {

using V3 = std::array<double, 3>;

// 4-point Gauss-Legendre rule on [-1, 1].
constexpr double GN[4] = {-0.8611363115940526, -0.33998104358485626, 0.33998104358485626, 0.8611363115940526};
constexpr double GW[4] = {0.34785484513745385, 0.6521451548625461, 0.6521451548625461, 0.34785484513745385};

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

V3 panel_point(const SourcePanel& sp, double xi, double eta) {
  V3 x;
  for (int d = 0; d < 3; ++d) x[d] = sp.x0[d] + sp.U[d] * xi + sp.V[d] * eta + sp.W[d] * xi * eta;
  return x;
}
// |x_xi x x_eta| with x_xi = U + W eta, x_eta = V + W xi.
double area_element(const SourcePanel& sp, double xi, double eta) {
  V3 a, b;
  for (int d = 0; d < 3; ++d) {
    a[d] = sp.U[d] + sp.W[d] * eta;
    b[d] = sp.V[d] + sp.W[d] * xi;
  }
  return norm(cross(a, b));
}

struct QPoint {
  V3 q;
  double w;
};

// The composite rule of n x n sub-squares of [-1, 1]^2, 4 x 4 Gauss points each.
void composite_points(const SourcePanel& sp, int n, std::vector<QPoint>& pts) {
  pts.clear();
  const double inv = 1.0 / n;
  for (int ib = 0; ib < n; ++ib)
    for (int ia = 0; ia < n; ++ia) {
      const double axi = -1.0 + 2.0 * ia * inv, aeta = -1.0 + 2.0 * ib * inv;
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
          const double xi = axi + inv + GN[j] * inv, eta = aeta + inv + GN[k] * inv;
          pts.push_back({panel_point(sp, xi, eta), GW[j] * GW[k] * inv * inv * area_element(sp, xi, eta)});
        }
    }
}

// The self rule about the centroid: 12 squares of side 0.5 and 12 of side 0.25 that do not
// touch the centre, and the central square [-0.25, 0.25]^2 as 8 triangles with their apex at
// the centre, mapped by xi = U (a + a' V), eta = U (b + b' V) so that the Jacobian U (a' b - b' a)
// cancels the 1/r^2 growth of the kernel.
void self_points(const SourcePanel& sp, std::vector<QPoint>& pts) {
  pts.clear();
  auto squares = [&](double side, const double (*corners)[2]) {
    const double half = side / 2.0;
    for (int s = 0; s < 12; ++s)
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
          const double xi = corners[s][0] + half + GN[j] * half, eta = corners[s][1] + half + GN[k] * half;
          pts.push_back({panel_point(sp, xi, eta), GW[j] * GW[k] * half * half * area_element(sp, xi, eta)});
        }
  };
  static const double layer1[12][2] = {{-1, -1}, {-0.5, -1}, {0, -1},   {0.5, -1},  {-1, -0.5}, {0.5, -0.5},
                                       {-1, 0},  {0.5, 0},   {-1, 0.5}, {-0.5, 0.5}, {0, 0.5},  {0.5, 0.5}};
  static const double layer2[12][2] = {{-0.5, -0.5}, {-0.25, -0.5}, {0, -0.5},    {0.25, -0.5},
                                       {-0.5, -0.25}, {0.25, -0.25}, {-0.5, 0},    {0.25, 0},
                                       {-0.5, 0.25},  {-0.25, 0.25}, {0, 0.25},    {0.25, 0.25}};
  squares(0.5, layer1);
  squares(0.25, layer2);
  static const double tri[8][4] = {{0.0625, 0.0625, 0.125, 0},     {0.125, 0, 0.0625, -0.0625},
                                   {0.125, 0, -0.0625, -0.0625},   {0.0625, -0.0625, -0.125, 0},
                                   {-0.0625, -0.0625, -0.125, 0},  {-0.125, 0, -0.0625, 0.0625},
                                   {-0.125, 0, 0.0625, 0.0625},    {-0.0625, 0.0625, 0.125, 0}};
  for (const auto& t : tri) {
    const double a = t[0], ap = t[1], b = t[2], bp = t[3];
    const double jac = ap * b - bp * a;
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        const double U = GN[j] + 1.0, V = GN[k];
        const double xi = U * (a + ap * V), eta = U * (b + bp * V);
        pts.push_back({panel_point(sp, xi, eta), GW[j] * GW[k] * U * jac * area_element(sp, xi, eta)});
      }
  }
}

// Calls f(q', p') for every term of the image system of source point q and field point p:
// q, its z-mirror, for a half model its y-mirror and y-z-mirror, each at p and, for the
// sea-bottom pairs k = 1..K, at p moved by +2 k d and then by -2 k d.
template <class F>
void for_images(const V3& q, const V3& p, int isym, int K, double d, F&& f) {
  auto at = [&](double shift) {
    const V3 ps = {p[0], p[1], p[2] + shift};
    f(q, ps);
    f(V3{q[0], q[1], -q[2]}, ps);
    if (isym > 0) {
      f(V3{q[0], -q[1], q[2]}, ps);
      f(V3{q[0], -q[1], -q[2]}, ps);
    }
  };
  at(0.0);
  for (int k = 1; k <= K; ++k) {
    at(2.0 * k * d);
    at(-2.0 * k * d);
  }
}

// The field-point configurations of the near field: the reflection signs (sx, sy, sz) and the
// shift of z applied before the reflection.
struct NearImage {
  double sx, sy, sz, shift;
};
std::vector<NearImage> near_images(int isym, int K, double d) {
  std::vector<NearImage> v;
  auto at = [&](double shift) {
    v.push_back({1, 1, 1, shift});
    v.push_back({1, 1, -1, shift});
    if (isym > 0) {
      v.push_back({1, -1, -1, shift});
      v.push_back({1, -1, 1, shift});
    }
  };
  at(0.0);
  for (int k = 1; k <= K; ++k) {
    at(2.0 * k * d);
    at(-2.0 * k * d);
  }
  return v;
}

double normal_kernel(const V3& q, const V3& p, const double n[3]) {
  const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  const double r2 = dx * dx + dy * dy + dz * dz;
  return (dx * n[0] + dy * n[1] + dz * n[2]) / (r2 * std::sqrt(r2));
}

// The integrand state of the adaptive quadratures (one integration at a time on each thread).
struct ExactState {
  const SourcePanel* sp = nullptr;
  V3 p{}, n{};
  int comp = 0;  // fstgrd1_exact: 0 potential, 1..3 gradient component
};
thread_local ExactState exact_state;

// Parameters u = eta / 2, v = xi / 2 over [-1/2, 1/2]^2: |x_u x x_v| = 4 |x_xi x x_eta|.
double flux_integrand(double u, double v) {
  const SourcePanel& sp = *exact_state.sp;
  const V3 x = panel_point(sp, 2 * v, 2 * u);
  const double dx = exact_state.p[0] - x[0], dy = exact_state.p[1] - x[1], dz = exact_state.p[2] - x[2];
  const double r2 = dx * dx + dy * dy + dz * dz;
  const double n = dx * exact_state.n[0] + dy * exact_state.n[1] + dz * exact_state.n[2];
  return n * 4.0 * area_element(sp, 2 * v, 2 * u) / (r2 * std::sqrt(r2));
}
double field_integrand(double u, double v) {
  const SourcePanel& sp = *exact_state.sp;
  const V3 x = panel_point(sp, 2 * v, 2 * u);
  const double d[3] = {exact_state.p[0] - x[0], exact_state.p[1] - x[1], exact_state.p[2] - x[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double r = std::sqrt(r2);
  const double da = 4.0 * area_element(sp, 2 * v, 2 * u);
  if (exact_state.comp == 0) return da / r;
  return d[exact_state.comp - 1] * da / (r2 * r);
}

constexpr double kExactTolerance = 1e-4;

void fail_line(int lis, const char* text) {
  fio::Writer w(lis, "*");
  w << text;
  (void)w.finish();
}

// The quadratures run on services::loop_threads(). A matrix column (a source panel) or a block of
// field points is one thread's, and every sum keeps the order of the sources, so the values do
// not depend on the thread count.

// Field points of one block of fstgrd1: each block goes over every source panel once (its
// rules built again for each block), so blocks of this size keep that extra work small.
constexpr int kFieldBlock = 256;
// Most points of a rule: the 8 x 8 sub-squares of 4 x 4 points.
constexpr std::size_t kMostRulePoints = 1024;

// One thread's work lists: the field points of the distance classes 1..4 and the points of a rule.
struct QuadratureWork {
  std::vector<int> lists[5];
  std::vector<QPoint> pts;
};
// Work lists for `threads` threads, each list room for `points` field points, and a failure
// count for each of `blocks` blocks; false when the memory is not there.
[[nodiscard]] bool quadrature_work(int threads, std::size_t points, int blocks, std::vector<QuadratureWork>& work,
                                   std::vector<int>& failed) {
  try {
    work.resize(static_cast<std::size_t>(threads));
    for (QuadratureWork& w : work) {
      for (int c = 1; c <= 4; ++c) w.lists[c].reserve(points);
      w.pts.reserve(kMostRulePoints);
    }
    failed.assign(static_cast<std::size_t>(blocks), 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void source_panel(const float c[12], SourcePanel& sp) {
  V3 P[4];
  for (int r = 0; r < 4; ++r)
    for (int d = 0; d < 3; ++d) P[r][d] = c[4 * d + r];
  for (int d = 0; d < 3; ++d) {
    sp.x0[d] = (P[0][d] + P[1][d] + P[2][d] + P[3][d]) / 4.0;
    sp.U[d] = (P[0][d] + P[3][d] - P[1][d] - P[2][d]) / 4.0;
    sp.V[d] = (P[0][d] + P[1][d] - P[2][d] - P[3][d]) / 4.0;
    sp.W[d] = (P[0][d] - P[1][d] + P[2][d] - P[3][d]) / 4.0;
  }
  const V3 vu = cross(sp.V, sp.U);
  const double l = norm(vu);
  for (int d = 0; d < 3; ++d) sp.n[d] = vu[d] / l;
  auto dist = [&](int a, int b) {
    return norm(V3{P[a][0] - P[b][0], P[a][1] - P[b][1], P[a][2] - P[b][2]});
  };
  sp.h = std::fmax(dist(0, 2), dist(1, 3));
  for (int r = 0; r < 4; ++r) sp.h = std::fmax(sp.h, dist(r, (r + 1) % 4));
  static const double sample[9][2] = {{0, 0},    {0.7, 0.7}, {-0.7, 0.7}, {-0.7, -0.7}, {0.7, -0.7},
                                      {0.6, 0},  {-0.6, 0},  {0, 0.6},    {0, -0.6}};
  for (int s = 0; s < 9; ++s) sp.sample[s] = panel_point(sp, sample[s][0], sample[s][1]);
}

double sample_distance(const SourcePanel& sp, const double p[3]) {
  double s = INFINITY;
  for (const auto& q : sp.sample) s = std::fmin(s, norm(V3{p[0] - q[0], p[1] - q[1], p[2] - q[2]}));
  return s;
}

int distance_class(double s, double h) {
  if (s < 0.1 * h) return 0;
  if (s < 0.2 * h) return 1;
  if (s < 0.6 * h) return 2;
  if (s < 2.0 * h) return 3;
  return 4;
}

double bfmatrix_exact(const SourcePanel& sp, const double p[3], const double n[3], int& flag) {
  exact_state.sp = &sp;
  exact_state.p = {p[0], p[1], p[2]};
  exact_state.n = {n[0], n[1], n[2]};
  return dquad2r(flux_integrand, dgauss4, dgauss5, -0.5, 0.5, -0.5, 0.5, kExactTolerance, flag);
}

void fstgrd1_exact(const SourcePanel& sp, const double p[3], double out[4], int& flag) {
  exact_state.sp = &sp;
  exact_state.p = {p[0], p[1], p[2]};
  for (int c = 0; c < 4; ++c) {
    exact_state.comp = c;
    out[c] = dquad2r(field_integrand, dgauss4, dgauss5, -0.5, 0.5, -0.5, 0.5, kExactTolerance, flag);
  }
}

void bfmatrix(const BasisFlowModel& m, const FArray<float, 1>& wflux, float* a, float* sigma) {
  const pm::Grid& g = *m.grid;
  const std::vector<int>& body = *m.body;
  const int nb = static_cast<int>(body.size());
  const double d = m.sea_depth;
  const int K = m.n_kernel;
  auto A = [&](int j, int i) -> float& { return a[(j - 1) + static_cast<std::size_t>(i - 1) * nb]; };
  for (std::size_t k = 0; k < static_cast<std::size_t>(nb) * nb; ++k) a[k] = 0.0f;
  for (int k = 0; k < nb; ++k) sigma[k] = 0.0f;
  const std::vector<NearImage> near = near_images(m.isym, K, d);
  static const int members[5] = {0, 8, 4, 2, 1};  // sub-squares per side of lists 1..4
  const int threads = services::loop_threads();
  // the lists hold at most nb panels; the quadratures that reached their limit are counted per
  // column and reported after the loop
  std::vector<QuadratureWork> work(static_cast<std::size_t>(threads));
  for (QuadratureWork& w : work) {
    for (int c = 1; c <= 4; ++c) w.lists[c].reserve(static_cast<std::size_t>(nb));
    w.pts.reserve(kMostRulePoints);
  }
  std::vector<int> failed(static_cast<std::size_t>(nb), 0);
  // column i, the source panel i, is one thread's
#pragma omp parallel for schedule(dynamic, 4) num_threads(threads)
  for (int i = 1; i <= nb; ++i) {
    QuadratureWork& w = work[static_cast<std::size_t>(services::loop_thread_number())];
    std::vector<int>(&lists)[5] = w.lists;
    std::vector<QPoint>& pts = w.pts;
    const int e = body[static_cast<std::size_t>(i - 1)];
    SourcePanel sp;
    source_panel(&g.panel_corners(1, e), sp);
    sigma[i - 1] = wflux(e) * static_cast<float>(sp.n[0]);
    for (auto& l : lists) l.clear();
    for (int j = 1; j <= nb; ++j) {
      if (j == i) continue;
      const int u = body[static_cast<std::size_t>(j - 1)];
      const double p[3] = {g.xct(1, u), g.xct(2, u), g.xct(3, u)};
      const int cls = distance_class(sample_distance(sp, p), sp.h);
      if (cls > 0) {
        lists[cls].push_back(j);
        continue;
      }
      // near field: the field point and its normal reflected stand for the images of the panel
      const double np[3] = {g.panel_frame(pm::m33(3, 1), u), g.panel_frame(pm::m33(3, 2), u),
                            g.panel_frame(pm::m33(3, 3), u)};
      for (const NearImage& im : near) {
        const double pr[3] = {im.sx * p[0], im.sy * p[1], im.sz * (p[2] + im.shift)};
        const double nr[3] = {im.sx * np[0], im.sy * np[1], im.sz * np[2]};
        int flag = 0;
        A(j, i) -= static_cast<float>(bfmatrix_exact(sp, pr, nr, flag));
        if (flag != 0) ++failed[static_cast<std::size_t>(i - 1)];
      }
    }
    // the panel itself, field point at its centroid with its frame normal
    {
      self_points(sp, pts);
      const double ne[3] = {g.panel_frame(pm::m33(3, 1), e), g.panel_frame(pm::m33(3, 2), e),
                            g.panel_frame(pm::m33(3, 3), e)};
      double sum = 0.0;
      for (const QPoint& qp : pts)
        for_images(qp.q, sp.x0, m.isym, K, d, [&](const V3& q, const V3& p) { sum += qp.w * normal_kernel(q, p, ne); });
      A(i, i) = static_cast<float>(static_cast<double>(kTwoPi) + sum);
    }
    for (int c = 1; c <= 4; ++c) {
      if (lists[c].empty()) continue;
      composite_points(sp, members[c], pts);
      for (const QPoint& qp : pts)
        for (int j : lists[c]) {
          const int u = body[static_cast<std::size_t>(j - 1)];
          const V3 p = {g.xct(1, u), g.xct(2, u), g.xct(3, u)};
          const double np[3] = {g.panel_frame(pm::m33(3, 1), u), g.panel_frame(pm::m33(3, 2), u),
                                g.panel_frame(pm::m33(3, 3), u)};
          float& entry = A(j, i);
          for_images(qp.q, p, m.isym, K, d,
                     [&](const V3& q, const V3& pp) { entry += static_cast<float>(qp.w * normal_kernel(q, pp, np)); });
        }
    }
  }
  for (const int count : failed)
    for (int f = 0; f < count; ++f) fail_line(m.lis, " basis flow matrix fail");
  add_panel_fluxes(m, sigma);
}

void fstgrd1(const BasisFlowModel& m, const float* sigma, FArray<float, 1>& phi, FArray<float, 1>& vx,
             FArray<float, 1>& vy, FArray<float, 1>& vz) {
  const pm::Grid& g = *m.grid;
  const std::vector<int>& body = *m.body;
  const int nb = static_cast<int>(body.size());
  const double d = m.sea_depth;
  const int K = m.n_kernel;
  const int threads = services::loop_threads();
  const int blocks = (m.M + kFieldBlock - 1) / kFieldBlock;
  std::vector<QuadratureWork> work;
  // the quadratures that reached their limit, per block of field points, reported after the loop
  std::vector<int> failed;
  if (!quadrature_work(threads, static_cast<std::size_t>(std::max(std::min(m.M, kFieldBlock), 0)),
                       std::max(blocks, 0), work, failed)) {
    fail_line(m.lis, "ERROR: Insufficient memory for arrays in fstgrd1.");
    STOP_PROGRAM(0);
  }
  for (int j = 1; j <= m.M; ++j) {
    phi(j) = 0.0f;
    vx(j) = 0.0f;
    vy(j) = 0.0f;
    vz(j) = 0.0f;
  }
  const std::vector<NearImage> near = near_images(m.isym, K, d);
  static const int members[5] = {0, 8, 4, 2, 1};
  // sigma w (1/r, (q - p)/r^3) summed over the images into grid point j
  auto add_terms = [&](int j, const QPoint& qp, const V3& p, double s) {
    float& f0 = phi(j);
    float& f1 = vx(j);
    float& f2 = vy(j);
    float& f3 = vz(j);
    for_images(qp.q, p, m.isym, K, d, [&](const V3& q, const V3& pp) {
      const double dx = q[0] - pp[0], dy = q[1] - pp[1], dz = q[2] - pp[2];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double r = std::sqrt(r2);
      const double c = s * qp.w / (r2 * r);
      f0 += static_cast<float>(s * qp.w / r);
      f1 += static_cast<float>(c * dx);
      f2 += static_cast<float>(c * dy);
      f3 += static_cast<float>(c * dz);
    });
  };
  // A block of field points is one thread's: it takes the sources in their order, so every
  // point gets its terms in the order of a pass over all points at once.
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int b = 0; b < blocks; ++b) {
    QuadratureWork& w = work[static_cast<std::size_t>(services::loop_thread_number())];
    std::vector<int>(&lists)[5] = w.lists;
    std::vector<QPoint>& pts = w.pts;
    const int j0 = 1 + b * kFieldBlock, j1 = std::min(m.M, j0 + kFieldBlock - 1);
    for (int i = 1; i <= nb; ++i) {
      const int e = body[static_cast<std::size_t>(i - 1)];
      const double s = sigma[i - 1];
      SourcePanel sp;
      source_panel(&g.panel_corners(1, e), sp);
      for (auto& l : lists) l.clear();
      for (int j = j0; j <= j1; ++j) {
        if (g.indom(j) == 0 || j == e) continue;
        const double p[3] = {g.xct(1, j), g.xct(2, j), g.xct(3, j)};
        const int cls = distance_class(sample_distance(sp, p), sp.h);
        if (cls > 0) {
          lists[cls].push_back(j);
          continue;
        }
        for (const NearImage& im : near) {
          const double pr[3] = {im.sx * p[0], im.sy * p[1], im.sz * (p[2] + im.shift)};
          double I[4];
          int flag = 0;
          fstgrd1_exact(sp, pr, I, flag);
          if (flag != 0) ++failed[static_cast<std::size_t>(b)];
          // the integrals of (p - x)/r^3 at the reflected point, reflected back, are minus the
          // gradient of the image's potential
          phi(j) += static_cast<float>(s * I[0]);
          vx(j) += static_cast<float>(-s * im.sx * I[1]);
          vy(j) += static_cast<float>(-s * im.sy * I[2]);
          vz(j) += static_cast<float>(-s * im.sz * I[3]);
        }
      }
      // own panel at its centroid, with the jump of the source layer on its fluid side
      if (e >= j0 && e <= j1) {
        self_points(sp, pts);
        double sum[4] = {0, 0, 0, 0};
        for (const QPoint& qp : pts)
          for_images(qp.q, sp.x0, m.isym, K, d, [&](const V3& q, const V3& pp) {
            const double dx = q[0] - pp[0], dy = q[1] - pp[1], dz = q[2] - pp[2];
            const double r2 = dx * dx + dy * dy + dz * dz;
            const double r = std::sqrt(r2);
            sum[0] += qp.w / r;
            sum[1] += qp.w * dx / (r2 * r);
            sum[2] += qp.w * dy / (r2 * r);
            sum[3] += qp.w * dz / (r2 * r);
          });
        phi(e) += static_cast<float>(s * sum[0]);
        vx(e) += static_cast<float>(s * sum[1]) + kTwoPi * static_cast<float>(s) * g.panel_frame(pm::m33(3, 1), e);
        vy(e) += static_cast<float>(s * sum[2]) + kTwoPi * static_cast<float>(s) * g.panel_frame(pm::m33(3, 2), e);
        vz(e) += static_cast<float>(s * sum[3]) + kTwoPi * static_cast<float>(s) * g.panel_frame(pm::m33(3, 3), e);
      }
      for (int c = 1; c <= 4; ++c) {
        if (lists[c].empty()) continue;
        composite_points(sp, members[c], pts);
        for (const QPoint& qp : pts)
          for (int j : lists[c]) add_terms(j, qp, V3{g.xct(1, j), g.xct(2, j), g.xct(3, j)}, s);
      }
    }
  }
  for (const int count : failed)
    for (int f = 0; f < count; ++f) fail_line(m.lis, " basis flow integral fail");
}

}  // namespace kelvo::setup
