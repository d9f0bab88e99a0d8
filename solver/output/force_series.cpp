// The total-force and drift-force records of an output step.
#include "solver/output/force_series.hpp"

#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/files/force_records.hpp"

namespace kelvo::solver {

namespace {

// The virtual-mass part of the inertia in mode i at level l, which both records below take off
// their force sum.
float vm_force(const ForceSeriesArgs& a, int i) {
  float s = 0.0f;
  for (int j = 1; j <= a.nmot; ++j) s += (*a.VM)(i, j) * (*a.sacc)(a.l, j);
  return s;
}


// Scales the caller's vector in place, so it must be the last use of `f` and be called once per
// record.
void write_scaled(int unit, const ForceSeriesArgs& a, std::vector<float>& f) {
  for (float& x : f) x *= a.rho * a.g;
  WRITE_FORCE_RECORD(unit, a.t_out, f, a.wav, a.XMTN, a.YMTN, a.ZMTN, a.nmot, a.L);
}

}  // namespace

void write_total_force_record(int unit, const ForceSeriesArgs& a) {
  if (unit == 0) return;
  std::vector<float> f(static_cast<std::size_t>(a.nmot));
  for (int k = 1; k <= a.nmot; ++k) {
    float& x = f[static_cast<std::size_t>(k - 1)];
    if (a.MODE < 1) x = (*a.sforce)(a.l, k) - vm_force(a, k);
    else x = oscillation_output_force(a.osc, a.D3_OSCILLATION_MOMENTS, a.ILIN, *a.VM, *a.sacc, a.l, a.nmot, k);
  }
  // FORCE_SETS comes off the first mode only, and before the scaling, because it is in the same
  // units of rho * g.
  if (a.MODE < 1)
    for (int c = 1; c <= 4; ++c) f[0] -= (*a.FORCE_SETS)(1, c);
  write_scaled(unit, a, f);
}

void write_drift_force_record(int unit, const ForceSeriesArgs& a, const FArray<float, 1>& w) {
  if (unit == 0) return;
  std::vector<float> f(static_cast<std::size_t>(a.nmot));
  for (int k = 1; k <= a.nmot; ++k)
    f[static_cast<std::size_t>(k - 1)] = (*a.FG)(k) + (*a.FV)(k) + (*a.fpress)(k) - vm_force(a, k);
  // Force and moment are taken from the first six modes, so nmot must be at least 6. Higher modes
  // keep their sum and are only scaled.
  const float F[3] = {f[0], f[1], f[2]}, M[3] = {f[3], f[4], f[5]};
  const float x[3] = {(*a.sdis)(a.l, 1), (*a.sdis)(a.l, 2), (*a.sdis)(a.l, 3)};
  float Fp[3], Mp[3], xF[3];
  // The linear run adds the small-angle rotation th x F and the waterline force `w`. The nonlinear
  // run turns the vectors with the full matrix EUL and does not use `w`.
  if (a.ILIN == 0) {
    const float th[3] = {(*a.sdis)(a.l, 4), (*a.sdis)(a.l, 5), (*a.sdis)(a.l, 6)};
    float tF[3], tM[3];
    panel_model::CROSS_PRODUCT(th, F, tF);
    panel_model::CROSS_PRODUCT(th, M, tM);
    for (int i = 0; i < 3; ++i) Fp[i] = F[i] + tF[i] + w(i + 1);
    // The lever arm acts on the completed force, so Fp must already hold its rotation and
    // waterline parts.
    panel_model::CROSS_PRODUCT(x, Fp, xF);
    for (int i = 0; i < 3; ++i) Mp[i] = M[i] + tM[i] + xF[i] + w(i + 4);
  } else {
    const FArray<float, 2>& R = *a.EUL;
    for (int i = 0; i < 3; ++i) {
      Fp[i] = R(i + 1, 1) * F[0] + R(i + 1, 2) * F[1] + R(i + 1, 3) * F[2];
      Mp[i] = R(i + 1, 1) * M[0] + R(i + 1, 2) * M[1] + R(i + 1, 3) * M[2];
    }
    panel_model::CROSS_PRODUCT(x, Fp, xF);
    for (int i = 0; i < 3; ++i) Mp[i] += xF[i];
  }
  for (int i = 0; i < 3; ++i) {
    f[static_cast<std::size_t>(i)] = Fp[i];
    f[static_cast<std::size_t>(i + 3)] = Mp[i];
  }
  write_scaled(unit, a, f);
}

}  // namespace kelvo::solver
