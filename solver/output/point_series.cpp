// The point series of an output step: relative motions, wave probes, selected and deck
// pressures, accelerations.
#include "solver/output/point_series.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "panel_model/modes.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

namespace {

struct Scales {
  float L, g, rho, time, vel;
  // Lengths are in units of L and times in units of sqrt(L/g), so the unit of velocity is sqrt(g
  // L); g = 10 and L = 40 give 20.
  explicit Scales(const input::KelvoInp& in)
      : L(in.ALENGTH), g(in.GRAV), rho(in.DENSITY), time(0), vel(std::sqrt(in.GRAV * in.ALENGTH)) {}
};

float time_of(const PointSeriesArgs& a) { return a.t * std::sqrt(a.items->ALENGTH / a.items->GRAV); }

// One record: the first value in F14.6 when the layout starts with it, the rest in E14.6.
void record(const PointSeriesArgs& a, int unit, const char* layout, std::span<const float> v) {
  fio::Writer w(unit, layout);
  w << v;
  if (w.finish() != 0) debug_write_error(a.lu);
}

// The time and the first n values in L1; the values from n on in a second record in layout.
void step_record(const PointSeriesArgs& a, int unit, const std::vector<float>& values, std::size_t n,
                 const char* second) {
  std::vector<float> first{time_of(a)};
  // n does not count the time, and the min keeps the range inside values when there are fewer than
  // n. Ten values with n = 7 give a first record of the time and seven values and a second of
  // three, which the 14X of its layout sets to the right of the time column.
  first.insert(first.end(), values.begin(), values.begin() + static_cast<long>(std::min(n, values.size())));
  record(a, unit, kPointLayout1, first);
  if (values.size() > n)
    record(a, unit, second, std::span<const float>(values).subspan(n));
}

}  // namespace

float relative_motion(const PointSeriesArgs& a, int i, float zeta) {
  const input::KelvoInp& in = *a.items;
  const FArray<float, 2>& s = *a.sdis;
  const int l = a.l;
  const float x = in.XREL(i), y = in.YREL(i), z = in.ZREL(i);
  // The rotated form is the vertical part of R p - p plus heave, so an identity R leaves heave -
  // zeta. The other form is its small-angle limit, in which z drops out: heave 0.01, pitch 0.02, x
  // = 0.5, y = 0 and zeta = 0.005 give 0.01 - 0.01 - 0.005 = -0.005.
  if (in.ILIN != 0) {
    const FArray<float, 2>& R = *a.EUL;
    return s(l, 3) + R(3, 1) * x + R(3, 2) * y + (R(3, 3) - 1.0f) * z - zeta;
  }
  return s(l, 3) + s(l, 4) * y - s(l, 5) * x - zeta;
}

void write_relative_motions(const PointSeriesArgs& a, int unit, const RelativeMotionValues& v) {
  const input::KelvoInp& in = *a.items;
  const Scales k(in);
  std::vector<float> zrel;
  for (int i = 1; i <= in.NREL; ++i) zrel.push_back(relative_motion(a, i, (*v.zeta)(i)));
  // Unit 0 writes nothing.
  if (unit == 0) return;
  if (in.IFORM == 0) {
    for (int i = 1; i <= in.NREL; ++i) {
      const float r[9] = {time_of(a),
                          in.XREL(i) * k.L,
                          in.YREL(i) * k.L,
                          zrel[static_cast<std::size_t>(i - 1)] * k.L,
                          (*v.zeta)(i) * k.L,
                          (*v.zeta0)(i) * k.L,
                          (*v.zdisp)(i) * k.L,
                          (*v.zvel)(i) * k.vel,
                          (*v.zacc)(i) * k.g};
      record(a, unit, kPointLayout1, r);
    }
  } else if (in.IFORM == 1) {
    // zrel is still nondimensional up to here; the per-point branch scales each value as it writes
    // it, so the scaling must stay inside this branch.
    for (float& z : zrel) z *= k.L;
    step_record(a, unit, zrel, 7, kPointLayout2);
  }
}

void write_wave_probes(const PointSeriesArgs& a, int unit, const FArray<float, 2>& wel_pair) {
  const input::KelvoInp& in = *a.items;
  const float L = in.ALENGTH;
  if (in.IFORM == 0) {
    for (int i = 1; i <= in.NWEL; ++i) {
      const float r[5] = {time_of(a), in.XWEL(i) * L, in.YWEL(i) * L, wel_pair(1, i) * L, wel_pair(2, i) * L};
      record(a, unit, kPointLayout1, r);
    }
  } else if (in.IFORM == 1) {
    std::vector<float> v;
    for (int i = 1; i <= in.NWEL; ++i) {
      v.push_back(wel_pair(1, i) * L);
      v.push_back(wel_pair(2, i) * L);
    }
    // Each probe adds two values, so the split at 16 falls between probes: ten probes put eight
    // pairs beside the time and the last two pairs in the second record.
    step_record(a, unit, v, 16, kPointLayout3);
  }
}

void write_selected_pressures(const PointSeriesArgs& a, int unit, const FArray<float, 1>& pressure) {
  const input::KelvoInp& in = *a.items;
  // With density 1000, g = 10 and L = 50, P is 5.0e5, and a nondimensional pressure of 0.02 is
  // written as 1.0e4.
  const float L = in.ALENGTH, P = in.DENSITY * in.GRAV * L;
  if (in.IFORM == 0) {
    for (int i = 1; i <= in.NPRESS; ++i) {
      const float r[5] = {time_of(a), in.XPRESS(i) * L, in.YPRESS(i) * L, in.ZPRESS(i) * L, pressure(i) * P};
      record(a, unit, kPointLayout1, r);
    }
  } else if (in.IFORM == 1) {
    std::vector<float> v;
    for (int i = 1; i <= in.NPRESS; ++i) v.push_back(pressure(i) * P);
    step_record(a, unit, v, 7, kPointLayout2);
  }
}

void write_deck_pressures(const PointSeriesArgs& a, int unit, const FArray<float, 2>& deck) {
  const input::KelvoInp& in = *a.items;
  const float L = in.ALENGTH, P = in.DENSITY * in.GRAV * L;
  // The green-water set-up replaces the points by the centres of their deck cells, in run units;
  // without it they keep the positions of the input, in metres.
  const float Lx = in.INCLUDE_GREENWATER ? L : 1.0f;
  if (in.IFORM == 0) {
    for (int i = 1; i <= in.NPRESS_GRN; ++i) {
      const float r[6] = {time_of(a),          in.XPRESS_GRN(i) * Lx, in.YPRESS_GRN(i) * Lx, in.ZPRESS_GRN(i) * Lx,
                          deck(1, i) * P, deck(2, i) * L};
      record(a, unit, kPointLayout1, r);
    }
  } else if (in.IFORM == 1) {
    std::vector<float> v{time_of(a)};
    for (int i = 1; i <= in.NPRESS_GRN; ++i) {
      v.push_back(deck(1, i) * P);
      v.push_back(deck(2, i) * L);
    }
    // There is no split here: the layout has 100 fields after the time, room for the pairs of 50
    // points.
    record(a, unit, kPointLayout1, v);
  }
}

void point_acceleration(const PointSeriesArgs& a, const float p[3], float acc[3]) {
  const int l = a.l;
  const FArray<float, 2>&sv = *a.svel, &sa = *a.sacc;
  const float V[3] = {sv(l, 1), sv(l, 2), sv(l, 3)}, w[3] = {sv(l, 4), sv(l, 5), sv(l, 6)};
  const float A[3] = {sa(l, 1), sa(l, 2), sa(l, 3)}, alpha[3] = {sa(l, 4), sa(l, 5), sa(l, 6)};
  float wp[3], ap[3];
  panel_model::CROSS_PRODUCT(w, p, wp);
  panel_model::CROSS_PRODUCT(alpha, p, ap);
  float Vp[3];
  for (int k = 0; k < 3; ++k) {
    Vp[k] = V[k] + wp[k];
    acc[k] = A[k] + ap[k];
  }
  // Vp already holds V + w x p, so one more cross product gives both w x V and the centripetal
  // term. With w = (0, 0, 0.1), V = (1, 0, 0) and p = (2, 0, 0), Vp is (1, 0.2, 0) and the added
  // part is (-0.02, 0.1, 0).
  if (a.items->ILIN == 3) {
    float wv[3];
    panel_model::CROSS_PRODUCT(w, Vp, wv);
    for (int k = 0; k < 3; ++k) acc[k] += wv[k];
  }
  // Modes above 6 add their acceleration times the mode's vector at p; with nmot = 6 the loop does
  // not run.
  for (int m = 7; m <= a.nmot; ++m) {
    const auto v = panel_model::GET_MODE_VECTOR(m, p);
    for (int k = 0; k < 3; ++k) acc[k] += sa(l, m) * v[static_cast<std::size_t>(k)];
  }
}

void write_accelerations(const PointSeriesArgs& a, int unit) {
  const input::KelvoInp& in = *a.items;
  // Both forms give the same record here, so IFORM only decides whether anything is written.
  if (in.IFORM != 0 && in.IFORM != 1) return;
  float s, c;
  ::sincosf(a.beta, &s, &c);
  std::vector<float> r{time_of(a)};
  for (int i = 1; i <= in.NACCEL; ++i) {
    const float p[3] = {in.XACCEL(i), in.YACCEL(i), in.ZACCEL(i)};
    float acc[3];
    point_acceleration(a, p, acc);
    // Only the resulting vector is turned and scaled; p goes in as the input holds it. The turn
    // keeps y and the vector's length: beta = 0 changes nothing, and a quarter turn takes (1, 0,
    // 0) to (0, 0, 1). The factor is g because L over the squared time unit L/g is g.
    r.push_back((c * acc[0] - s * acc[2]) * in.GRAV);
    r.push_back(acc[1] * in.GRAV);
    r.push_back((s * acc[0] + c * acc[2]) * in.GRAV);
  }
  record(a, unit, kPointLayout1, r);
}

}  // namespace kelvo::solver
