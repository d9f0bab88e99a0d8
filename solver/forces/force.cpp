/*
 * Forms the generalised force on each mode of the body for one pass. FORCE clears its work arrays,
 * lets one helper after another fill the array of its own force, sums them into fstage and copies
 * the total to sforce at the history level of the pass. ForceContext brings in motions, matrices
 * and input, while ForceModule takes the results and keeps what must last between passes, such as
 * the propeller constants and the table index of the auxiliary forces. FORCE reads pressure_force
 * without setting it itself, so it must be ready by the time of the sum.
 */
#include "solver/forces/force.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/inslv.hpp"
#include "panel_model/modes.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "solver/forces/fviscous.hpp"
#include "solver/forces/soft_springs.hpp"

namespace kelvo::solver {

ForceStepModule force_step_state;

// Time is printed divided by sqrt(GRAV) and the values multiplied by DENSITY * GRAV, so only
// quantities with the scale of a force belong here. With GRAV = 9.81 a stored time of 10 prints as
// about 3.19.
void force_debug_line(const ForceContext& c, std::string_view tag, const float* values, int n) {
  std::string head(tag.substr(0, 8));
  // The tag always takes eight characters: "FDLL" is padded and "FHULLB    " loses its extra
  // blanks, which keeps the columns aligned.
  head.resize(8, ' ');
  const float tscale = 1.0f / std::sqrt(c.items.GRAV);
  const float fscale = c.items.DENSITY * c.items.GRAV;
  // the line: the tag, the time and the values, 100 fields of ES14.7 a line, each line's fields
  // edited in one statement
  bool ok = true;
  std::string fields;
  int i = 0;
  // The first turn runs even for n = 0, so the tag and time still appear. It fits 99 values beside
  // the time and later lines fit 100: n = 150 gives lines of 99 and 51 values.
  for (bool first = true; ok && (first || i < n); first = false) {
    fields.clear();
    {
      fio::Writer w(fields, "(100ES14.7)");
      if (first) w << c.t * tscale;
      for (int in_line = first ? 1 : 0; in_line < 100 && i < n; ++in_line, ++i) w << values[i] * fscale;
      (void)w.finish();
    }
    ok = fio::write_line(c.debug_unit, first ? head + fields : fields) == 0;
  }
  if (!ok) {
    (void)fio::write_line(c.lis, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

// Chooses the surge stiffness that gives the period TPROP, less the stiffness already present, and
// shares it among the propellers. With mass plus added mass 10, w = 0.5 and 0.5 already present, K
// = 10 * 0.25 - 0.5 = 2, so two propellers get 1 each. A negative share becomes 0, so the spring
// never pushes the body away.
void form_propeller_springs(const ForceContext& c, ForceModule& f) {
  const auto& in = c.items;
  f.prop_formed = true;
  f.prop_stiffness = f.prop_damping = 0.0f;
  if (in.NPROP <= 0) return;
  const float w = rounded_pi::kTwoPi / in.TPROP;
  const float K = (c.mass(1, 1) + c.added_mass(1, 1)) * w * w - c.pilot_stiffness_1(1, 1) - c.restoring(1, 1);
  const float n = static_cast<float>(in.NPROP);
  f.prop_stiffness = std::max(K / n, 0.0f);
  f.prop_damping = std::max((2.0f * in.CPROP * K / w - c.pilot_damping_1(1, 1)) / n, 0.0f);
}

// Samples k-1 and k enclose t, and f weights the earlier one. For times 0, 5, 10 and t = 7 the
// result is k = 3 and f = (10 - 7) / 5 = 0.6. Past the ends the first or last sample holds. The
// search only goes forward from index, so calls that share an index need times that do not fall.
FauxWeight faux_interval(const FArray<float, 1>& T, int n, float t, int& index) {
  if (t <= 0.0f) return {2, 1.0f};
  if (t >= T(n)) {
    index = n;
    return {n, 0.0f};
  }
  // Starting at 2 or above keeps T(k - 1) inside the table.
  int k = std::max(index, 2);
  while (k < n && T(k) < t) ++k;
  index = k;
  return {k, (T(k) - t) / (T(k) - T(k - 1))};
}

namespace {

// The column j of a (nmot, *) array as a pointer to its nmot values.
const float* column(const FArray<float, 2>& a, int j) { return &a(1, j); }

void gravity(const ForceContext& c, ForceModule& f, int l) {
  const auto& in = c.items;
  const float M = c.mass(1, 1);
  float e[3];
  if (in.ILIN == 0) {
    e[0] = c.sdis(l, 5);
    e[1] = -c.sdis(l, 4);
    e[2] = -1.0f;
  } else {
    for (int d = 0; d < 3; ++d) e[d] = -c.EUL(3, d + 1);
  }
  if (c.nmot == 6) {
    const float F[3] = {M * e[0], M * e[1], M * e[2]};
    const float r[3] = {in.XCG, in.YCG, in.ZCG};
    f.FG(1) = F[0];
    f.FG(2) = F[1];
    f.FG(3) = F[2];
    f.FG(4) = r[1] * F[2] - r[2] * F[1];
    f.FG(5) = r[2] * F[0] - r[0] * F[2];
    f.FG(6) = r[0] * F[1] - r[1] * F[0];
  } else {
    // With more than the six rigid modes, the first three columns of the mass matrix give each
    // mode its share of the weight, the moments included.
    for (int j = 1; j <= c.nmot; ++j) f.FG(j) = e[0] * c.mass(j, 1) + e[1] * c.mass(j, 2) + e[2] * c.mass(j, 3);
  }
}

void cross(const float a[3], const float b[3], float r[3]) {
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}

void inertia(const ForceContext& c, ForceModule& f, int l) {
  const auto& in = c.items;
  const float w[3] = {c.svel(l, 4), c.svel(l, 5), c.svel(l, 6)};
  const float rg[3] = {in.XCG, in.YCG, in.ZCG};
  float a[3], wa[3];
  cross(w, rg, a);
  cross(w, a, wa);
  for (int d = 1; d <= 3; ++d) f.FINERT(d) = -c.mass(d, d) * wa[d - 1];
  float h[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) h[i] += c.mass(i + 4, j + 4) * w[j];
  float wh[3];
  cross(w, h, wh);
  for (int d = 0; d < 3; ++d) f.FINERT(d + 4) = -wh[d];
}

void propellers(const ForceContext& c, ForceModule& f, bool out) {
  const auto& in = c.items;
  for (int p = 1; p <= in.NPROP; ++p) {
    const float F = -f.prop_stiffness * c.surge_integral(5) - f.prop_damping * c.svel(5, 1);
    const float pt[3] = {in.XPROP(p), in.YPROP(p), in.ZPROP(p)};
    for (int j = 1; j <= c.nmot; ++j) f.prop_forces(j, p) = 0.0f;
    f.prop_forces(1, p) = F;
    // The force acts along x only, so its moment r x F has a pitch part z F and a yaw part -y F
    // and no roll part. A flexible mode takes F times its x displacement at the point.
    f.prop_forces(5, p) = pt[2] * F;
    f.prop_forces(6, p) = -pt[1] * F;
    for (int j = 7; j <= c.nmot; ++j) f.prop_forces(j, p) = F * panel_model::GET_MODE_VECTOR(j, pt)[0];
    if (out) force_debug_line(c, "FPROP   ", column(f.prop_forces, p), c.nmot);
  }
}

void hull(const ForceContext& c, ForceModule& f, int l) {
  const int n = c.nmot;
  for (int i = 1; i <= n; ++i) {
    float b = 0.0f, k = 0.0f;
    for (int j = 1; j <= n; ++j) {
      b -= c.body_damping(i, j) * c.svel(l, j);
      k -= c.body_stiffness(i, j) * c.sdis(l, j);
    }
    if (i <= 6) {
      for (int j = 1; j <= 6; ++j) {
        b -= c.add_damp(i, j) * c.svel(l, j);
        k -= c.add_rest(i, j) * c.sdis(l, j);
      }
    }
    // The product |v_a| v_j keeps the sign of v_j, so a positive coefficient with a = j opposes
    // the motion in both directions.
    for (int a = 1; a <= n; ++a)
      for (int j = 1; j <= n; ++j) b -= c.quadratic_damping(i, a, j) * std::fabs(c.svel(l, a)) * c.svel(l, j);
    f.FHULLB(i) = b;
    f.FHULLC(i) = k;
  }
}

void aux_forces(const ForceContext& c, ForceModule& f) {
  const auto& tab = *c.faux;
  const auto w = faux_interval(tab.faux_times, tab.nfaux_steps, c.t, f.faux_index);
  for (int p = 1; p <= tab.nfaux; ++p) {
    float v[6];
    for (int d = 0; d < 6; ++d)
      v[d] = (1.0f - w.f) * tab.faux_table(d + 1, p, w.k) + w.f * tab.faux_table(d + 1, p, w.k - 1);
    const float pt[3] = {tab.faux_points(1, p), tab.faux_points(2, p), tab.faux_points(3, p)};
    for (int j = 1; j <= c.nmot; ++j) {
      const auto m = panel_model::GET_MODE_VECTOR(j, pt);
      // The force is projected on the mode's displacement at the point. The sum runs over all
      // points, so FAUXTOT must have been cleared before the call.
      f.FAUXTOT(j) += m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
      if (j >= 4 && j <= 6 && tab.faux_moments > 0) f.FAUXTOT(j) += v[j - 1];
    }
  }
}

}  // namespace

void FORCE(ForceContext& c, ForceModule& f) {
  auto& in = c.items;
  const int n = c.nmot;
  // Stage 1, the initial evaluation, writes history level 4 and stage 2 writes level 5.
  const int l = c.stage + 3;
  // The test for 0 comes first because the remainder by 0 is undefined.
  const bool out = in.NSTEP_OUTPUT != 0 && c.it % in.NSTEP_OUTPUT == 0;
  const bool has_faux = c.faux != nullptr && c.faux->nfaux > 0;

  // The sum at the end reads these arrays even when the step that fills them was skipped, so
  // values of the last pass must not survive.
  for (auto* a : {&f.FV, &f.FINERT, &f.FHULLB, &f.FHULLC, &f.FG, &f.Fregs, &f.startup_damping}) a->fill(0.0f);
  f.FORCE_SETS.fill(0.0f);
  f.rudder_forces.fill(0.0f);
  if (has_faux) f.FAUXTOT.fill(0.0f);
  f.dll_forces.fill(0.0f);

  gravity(c, f, l);
  if (out) force_debug_line(c, "FG      ", &f.FG(1), n);

  // This runs before FVISCOUS, so it uses the roll and pitch periods that the previous pass left
  // in T_NATURAL.
  if (in.ISMOOTH == 1 && c.t < c.ramp_duration) startup_damping_force(c, f, l);

  if (c.n_regulators > 0) {
    if (c.fin_forces) c.fin_forces(f);
    if (out) force_debug_line(c, "Fregs   ", &f.Fregs(1), n);
  }

  if (in.IRUD != 0) {
    if (c.pilot) c.pilot(f, l);
    if (out) {
      for (int r = 1; r <= in.IRUD; ++r) {
        // rudder_forces has the rudder as its first index, so the modes of one rudder are not
        // contiguous and are copied for the debug line.
        float row[100];
        for (int j = 1; j <= n; ++j) row[j - 1] = f.rudder_forces(r, j);
        // The last IJET of the IRUD entries are jets: with IRUD = 4 and IJET = 1 only entry 4 is
        // tagged "Fjet".
        force_debug_line(c, r > in.IRUD - in.IJET ? "Fjet    " : "Frud    ", row, n);
      }
    }
  }

  FVISCOUS(c, f);
  if (out) force_debug_line(c, "FV      ", &f.FV(1), n);

  if (in.ILIN != 0) inertia(c, f, l);
  if (out) force_debug_line(c, "FINERT  ", &f.FINERT(1), n);

  // The spring constants come from the first evaluation of a new run (a restarted run keeps
  // those of its restart file); the attachment points are formed at the start of every run.
  if (c.it <= 0) {
    SOFT_SPRINGS(c, f);
  } else if (!f.spring_points_formed) {
    form_spring_points(c, f);
  }
  ACCUMULATE_FORCE_SETS(c, f, l);
  if (out) {
    for (int k = 1; k <= 4; ++k) {
      if (in.USE_DLL) {
        force_debug_line(c, "FDLL", column(f.dll_forces, k), n);
      } else {
        force_debug_line(c, "FMOORING", column(f.FORCE_SETS, k), n);
      }
    }
  }

  if (in.NPROP > 0) {
    // Formed at the first evaluation of every run, a restarted one included.
    if (c.it <= 0 || !f.prop_formed) form_propeller_springs(c, f);
    propellers(c, f, out);
  }

  hull(c, f, l);
  if (out) {
    force_debug_line(c, "FHULLB    ", &f.FHULLB(1), n);
    force_debug_line(c, "FHULLC    ", &f.FHULLC(1), n);
  }

  if (has_faux) {
    aux_forces(c, f);
    if (out) force_debug_line(c, "FAUXTOT ", &f.FAUXTOT(1), n);
  }

  if (in.MANOEUVRE) {
    f.manoeuvre_forces.fill(0.0f);
    const float v = c.svel(l, 2), r = c.svel(l, 6), U = in.SPEEDX + c.svel(l, 1);
    const float* cm = c.manoeuvre_coef;
    f.manoeuvre_forces(2) = (cm[0] * v + cm[1] * r) * U;
    f.manoeuvre_forces(6) = (cm[2] * v + cm[3] * r) * U;
  }

  if (in.MOR_TOPSEL > 0 && c.mor_forces) c.mor_forces(f, l);

  for (int j = 1; j <= n; ++j) {
    float s = f.pressure_force(j) + f.FG(j) + f.FV(j) + f.FINERT(j) + f.FHULLB(j) + f.FHULLC(j) + f.startup_damping(j);
    // With a nonzero faux_rhs the auxiliary forces are still formed and printed but stay out of
    // this total.
    if (has_faux && c.faux->faux_rhs == 0) s += f.FAUXTOT(j);
    for (int k = 1; k <= 4; ++k) s += f.FORCE_SETS(j, k);
    for (int r = 1; r <= in.IRUD; ++r) s += f.rudder_forces(r, j);
    for (int p = 1; p <= in.NPROP; ++p) s += f.prop_forces(j, p);
    if (in.USE_DLL)
      for (int k = 1; k <= 4; ++k) s += f.dll_forces(j, k);
    if (c.n_regulators > 0) s += f.Fregs(j);
    f.fstage(j) = s;
  }
  for (int j = 1; j <= n; ++j) f.sforce(l, j) = f.fstage(j);

  if (in.MOR_TOPSEL > 0) {
    for (int j = 1; j <= 6; ++j) f.fstage(j) += c.mor_total_force(j);
    // The history level was stored before the Morison force was added, so it is written again to
    // agree with fstage.
    for (int j = 1; j <= n; ++j) f.sforce(l, j) = f.fstage(j);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) f.mor_added_mass_hist(l, i, j) = c.mor_added_mass(i, j);
  }

  // These come after both copies of the total exist, so they are added to each; only sway and yaw
  // have such a force.
  if (in.MANOEUVRE) {
    for (int j : {2, 6}) {
      f.fstage(j) += f.manoeuvre_forces(j);
      f.sforce(l, j) += f.manoeuvre_forces(j);
    }
  }
  if (out) force_debug_line(c, "FTOT    ", &f.fstage(1), n);
}

}  // namespace kelvo::solver
