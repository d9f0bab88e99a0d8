#include "platform/team.hpp"
#include "waves/iwave_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "waves/wave_lin.hpp"

namespace kelvo::waves {

namespace {

// Fewest sampled entries worth a parallel loop.
constexpr int kParallelEntries = 512;

// sin and cos of the yaw angle from one single-precision call.
void yaw_sincos(float psi, float& s, float& c) { ::sincosf(psi, &s, &c); }

void turn(float& u, float& v, float s, float c) {
  const float u0 = u, v0 = v;
  u = u0 * c + v0 * s;
  v = v0 * c - u0 * s;
}

// The operations the panel pass takes for a model.
struct PanelOps {
  bool lin;  // model 1: its own routines, free-surface values without slopes
  const IWave* w;
  void dphidt(const Point& p, float t, float& phit, float (&v)[3]) const {
    if (lin) {
      iwave_dphidt_lin(p, t, phit, v);
    } else {
      iwave_dphidt(p, t, phit, v, *w);
    }
  }
  [[nodiscard]] float elev(const Point& p, float t) const {
    return lin ? iwave_elev_lin(p[0], p[1], t) : iwave_elev_pan(p, t, *w);
  }
};

struct EntryView {
  IWave& w;
  const FArray<float, 2>& pts;
  void point(int i, Point& p) const { p[0] = pts(1, i), p[1] = pts(2, i), p[2] = pts(3, i); }
  float (&vel(int i))[3] { return *reinterpret_cast<float(*)[3]>(&w.vel(1, i)); }
  float (&slope(int i))[2] { return *reinterpret_cast<float(*)[2]>(&w.grad_eta(1, i)); }
};

void sample_entry(const PanelOps& ops, EntryView& e, int type, int i, float t) {
  IWave& w = e.w;
  Point p;
  e.point(i, p);
  if (type == 2) {
    ops.dphidt(p, t, w.dphidt(i), e.vel(i));
  } else if (ops.lin) {
    iwave_velsurf_lin(p[0], p[1], t, w.eta(i), e.vel(i));
  } else if (type == 3) {
    iwave_surf(p[0], p[1], w.eta(i), e.slope(i), e.vel(i), t, w);
  } else {
    w.eta(i) = iwave_elev_pan(p, t, w);
    iwave_dphidt(p, t, w.dphidt(i), e.vel(i), w);
  }
}

}  // namespace

void IWAVE_AT_PANS(const PanelSampling& s, IWave& w) {
  if (w.model == 0) return;
  const float t = s.t;
  const PanelOps ops{w.model == 1, &w};
  if (!ops.lin) {
    iwave_update(t, w);
    iwave_ramp(s.ismooth, t, s.t_ramp, w);
  }
  EntryView e{w, s.xct_earth};
  // the entries sampled, with their sheet types: each entry's values depend on its point alone,
  // so the linear model's entries (sums of its read-only components, with each thread's own
  // work arrays) are shared out among the threads, the same bits for any thread count; the
  // other models keep one thread, as their wave objects evaluate through state of their own
  std::vector<int> entries, types;
  int i = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int type = s.sheet_type(sh), n = s.sheet_nent(sh);
    if (type == 2 && s.ilin > 0) {
      i += n;
      continue;
    }
    for (int m = 1; m <= n; ++m) {
      ++i;
      if (s.entry_flag(i) == 0) continue;
      entries.push_back(i);
      types.push_back(type);
    }
  }
  const int count = static_cast<int>(entries.size());
  team::for_each(ops.lin ? team::loop_threads() : 1, count, kParallelEntries, 8, [&](long k) {
    EntryView v{w, s.xct_earth};
    sample_entry(ops, v, types[k], entries[k], t);
    if (s.isym > 0) sample_entry(ops, v, types[k], entries[k] + s.nhalf, t);
  });
  if (ops.lin && (s.ifscond > 0 || s.ilin_surf > 0)) {
    const int nh = std::max(s.nhalf, 0);
    std::vector<float> s1(nh), s2(nh), s3(nh), s4(nh);
    iwave_at_pans_lin(s.isym, nh, std::span<const float>(s.xct_earth.data(), 3 * static_cast<std::size_t>(nh)), t,
                      s1, s2, s3, s4);
    for (int k = 1; k <= nh; ++k) {
      w.grad_eta(1, k) = s1[k - 1] + s3[k - 1];
      w.grad_eta(2, k) = s2[k - 1] + s4[k - 1];
      if (s.isym > 0) {
        w.grad_eta(1, k + s.nhalf) = s1[k - 1] - s3[k - 1];
        // the slope at the mirror point itself, as every model samples its mirror entries: the
        // y slope of the symmetric part is odd in y, that of the antisymmetric part even
        w.grad_eta(2, k + s.nhalf) = s4[k - 1] - s2[k - 1];
      }
    }
  }
  if (s.ilin > 0) {
    for (int k = 1; k <= s.nwet_list + s.npan_dry; ++k) {
      const int j = s.wet_list(k);
      Point p;
      e.point(j, p);
      w.eta(j) = ops.elev(p, t);
      if (w.eta(j) > p[2] || s.xct(3, j) < 0.0f) {
        ops.dphidt(p, t, w.dphidt(j), e.vel(j));
      } else {
        w.dphidt(j) = 0.0f;
        w.vel(1, j) = w.vel(2, j) = w.vel(3, j) = 0.0f;
      }
    }
  }
  if (s.ilin == 3) {
    float sn, cs;
    yaw_sincos(s.sdis(s.lv + 1, 6), sn, cs);
    for (int k = 1; k <= s.npts; ++k) {
      turn(w.vel(1, k), w.vel(2, k), sn, cs);
      turn(w.grad_eta(1, k), w.grad_eta(2, k), sn, cs);
    }
  }
}

void IWAVE_AT_OFFBODY(const OffbodySampling& s, IWave& w) {
  if (w.model == 0) return;
  const float t = s.t;
  const bool lin = w.model == 1;
  if (!lin) {
    iwave_update(t, w);
    iwave_ramp(s.ismooth, t, s.t_ramp, w);
  }
  const int L = s.lv + 1;
  const float x0 = s.x0_hist(L), y0 = s.y0_hist(L);
  float sn = 0, cs = 1;
  if (s.ilin != 0) yaw_sincos(s.sdis(L, 6), sn, cs);
  auto place = [&](float qx, float qy, float qz, Point& p) {
    if (s.ilin == 0) {
      p[0] = qx + x0, p[1] = qy, p[2] = qz;
    } else {
      p[0] = x0 + s.sdis(L, 1) + qx * cs - qy * sn;
      p[1] = y0 + s.sdis(L, 2) + qx * sn + qy * cs;
      p[2] = qz;
    }
  };
  auto sample = [&](const Point& p, int entry) {
    float(&v)[3] = *reinterpret_cast<float(*)[3]>(&w.vel(1, entry));
    if (lin) {
      iwave_dphidt_lin(p, t, w.dphidt(entry), v);
    } else {
      iwave_dphidt(p, t, w.dphidt(entry), v, w);
    }
  };
  for (int j = 1; j <= s.noff; ++j) {
    const float qx = s.offbody_xyz(1, j), qy = s.offbody_xyz(2, j), qz = s.offbody_xyz(3, j);
    Point p;
    place(qx, qy, qz, p);
    sample(p, s.npts + j);
    if (s.isym > 0) {
      place(qx, -qy, qz, p);
      sample(p, s.npts + s.noff + j);
    }
  }
  if (s.ilin > 0) {
    const int m = s.isym == 1 ? 2 : 1;
    for (int k = s.npts + 1; k <= s.npts + m * s.noff; ++k) turn(w.vel(1, k), w.vel(2, k), sn, cs);
  }
}

}  // namespace kelvo::waves
