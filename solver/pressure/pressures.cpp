// Pressure assembly steps: force integration, force lines, green-water sub-cycling.
#include "solver/pressure/pressures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/team.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/core/run_units.hpp"
#include "solver/slamming/slam_step.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Carries out the pressure step of a pass, from the wet test of the panels to one generalised
// force vector per term. PRESSURES drives the other steps through its argument structs: flags,
// incident records and deck flow come first, PRESSURE_TERMS then completes the per-panel table,
// and integrate_pressure_forces sums it over area and generalised normal. The steps hand data on
// through shared arrays (pterm, ptot, dryflag, pslam, aslam), so their order matters. Loops over
// panels run on the thread team where each panel writes only its own entries.
PressuresModule pressures_state;

// Panel and point counts of zero still give arrays of one entry, so a first element exists. The
// force vectors are only sized here; integrate_pressure_forces sets them anew in each pass.
void PressuresModule::allocate(int nmot, int npan, int ncolloc) {
  for (auto* a : {&pslam, &drydepth}) {
    a->resize(std::max(npan, 1));
    a->fill(0.0f);
  }
  dryflag.resize(std::max(npan, 1));
  dryflag.fill(0);
  aslam.resize(nmot, std::max(npan, 1));
  aslam.fill(0.0f);
  for (auto* a : {&phist_sym, &phist_asym}) {
    a->resize(3, std::max(ncolloc, 1));
    a->fill(0.0f);
  }
  for (auto* a : {&body_part, &slam_part, &dry_part}) {
    a->resize(nmot, nmot);
    a->fill(0.0f);
  }
  dry_row.resize(nmot, 1);
  dry_row.fill(0.0f);
  f.resize(nmot);
  this->nmot = nmot;
  this->npan = npan;
}

void PressureForces::resize(int nmot) {
  for (auto* v : {&f_press, &f_hs, &f_fk, &f_loc1, &f_loc2, &f_loc3, &f_mem, &f_mem_s, &f_mem_a, &f_base,
                  &f_cross, &f_t13, &f_t14, &f_geo, &f_geo1, &f_geo_d, &f_grw, &f_osc, &f_sum1, &f_sum2, &frla})
    v->resize(nmot);
}

namespace {

// Term 12 of panel i with the total velocity of point k: the cross terms of the squared sum.
float cross_term(ForceIntegrationArgs& a, int i, int k) {
  // Sums the squares of each of the velocity terms 1 to 8 alone; taking them from the squared
  // total leaves the products between different terms. With x velocities 1 and 2 and a total of 3,
  // the result is -0.5 * (9 - 5) = -2, which is -(1 * 2). The velocities of the terms and vtot
  // must be complete before this call.
  float s = 0;
  for (int j = 1; j <= 8; ++j)
    for (int d = 1; d <= 3; ++d) s += a.pterm(d, i, j) * a.pterm(d, i, j);
  float vt = 0;
  for (int d = 1; d <= 3; ++d) vt += a.vtot(d, k) * a.vtot(d, k);
  const float p = -0.5f * (vt - s);
  a.pterm(5, i, 12) = p;
  return p;
}

// The pressures that every wetted body panel integrates, in the order of `vectors`.
constexpr int kBodyVectors = 10;
// Per panel: the body vectors' pressures and terms 4 and 5 (a dry-part panel: its term 12).
constexpr int kPanelValues = kBodyVectors + 2;

// The slot order here must match `vectors` in integrate_pressure_forces, which pairs slot q with
// force vector q. A new pressure needs a place in both and a larger kBodyVectors. With IBERNOULLI
// other than 1 the cross slot is zero and term 12 stays untouched.
void body_values(ForceIntegrationArgs& a, int i, float v[kBodyVectors]) {
  const int k = a.panel_point(i);
  v[0] = a.ptot(k);
  v[1] = a.phyd(i);
  v[2] = a.pfk(i);
  v[3] = a.pterm(5, i, 1);
  v[4] = a.pterm(5, i, 2);
  v[5] = a.pterm(5, i, 3);
  v[6] = a.pterm(5, i, 7);
  v[7] = a.pterm(5, i, 13);
  v[8] = a.pterm(5, i, 14);
  v[9] = a.IBERNOULLI == 1 ? cross_term(a, i, k) : 0.0f;
}

}  // namespace

// Works in two phases: each panel's pressures are gathered into one contiguous buffer, then each
// mode runs over that buffer with its own weights. PRESSURE_TERMS must have run before. f_osc,
// f_loc1 to f_loc3 and the other vectors are set to zero first, so anything stored in them earlier
// is lost.
void integrate_pressure_forces(ForceIntegrationArgs& a, PressureForces& f) {
  const int n = a.nmot;
  for (int i = 1; i <= n; ++i) {
    float r = 0;
    for (int j = 1; j <= n; ++j) r += a.rla(i, j) * a.sacc(a.level, j);
    f.frla(i) = r;
  }
  for (auto* v : {&f.f_hs, &f.f_fk, &f.f_loc1, &f.f_loc2, &f.f_loc3, &f.f_mem, &f.f_mem_s, &f.f_mem_a, &f.f_base,
                  &f.f_cross, &f.f_t13, &f.f_t14, &f.f_geo, &f.f_geo1, &f.f_geo_d, &f.f_grw, &f.f_osc, &f.f_sum1,
                  &f.f_sum2})
    v->fill(0.0f);
  for (int i = 1; i <= n; ++i) f.f_press(i) = f.frla(i);

  FArray<float, 1>* vectors[kBodyVectors] = {&f.f_press, &f.f_hs,   &f.f_fk,  &f.f_loc1, &f.f_loc2,
                                             &f.f_loc3,  &f.f_base, &f.f_t13, &f.f_t14,  &f.f_cross};
  // The pressures of every panel first, side by side on the stage's team (each panel writes only
  // its own term 12); then the sums, one mode at a time, each over the panels in their order.
  const int threads = team::stage_threads();
  // Dry-part panels carry load only in a body-exact run (ILIN = 3); otherwise the buffer and the
  // sums end at nbody.
  const bool dry = a.ILIN == 3;
  const int last = dry ? a.npan : a.nbody;
  static thread_local std::vector<float> values;
  values.resize(static_cast<std::size_t>(kPanelValues) * static_cast<std::size_t>(std::max(last, 0)));
  // The buffer is thread_local, so naming `values` inside the team's lambda would reach the
  // worker's own vector, not this one. The workers therefore get the caller's raw pointer, which
  // holds until the next resize.
  float* const vals = values.data();
  auto of = [vals](int i) { return vals + static_cast<std::size_t>(kPanelValues) * static_cast<std::size_t>(i - 1); };
  team::for_each(threads, last, 256, 64, [&](long n) {
    const int i = static_cast<int>(n) + 1;
    float* v = of(i);
    if (i <= a.nbody) {
      // a half model sums the first half and the mirrors of its panels
      const int h = a.nbody / 2;
      // The slots of a panel skipped here keep whatever an earlier call left, because resize does
      // not clear them. The half-model sum may thus read only panels 1 .. h and their images i +
      // nhalf.
      if (a.isym != 0 && i > h && (i - a.nhalf < 1 || i - a.nhalf > h)) return;
      body_values(a, i, v);
      v[kBodyVectors] = a.pterm(5, i, 4);
      v[kBodyVectors + 1] = a.pterm(5, i, 5);
    } else {
      // A dry-part panel uses slot 0 alone, for its cross term, not for ptot as a body panel does;
      // its other pressures are read directly from the arrays in the sum.
      v[0] = a.IBERNOULLI == 1 ? cross_term(a, i, a.panel_point(i)) : 0.0f;
    }
  });
  // Threads divide the modes, not the panels. Float addition depends on order, so each sum running
  // through the panels in sequence gives the same bits for any number of threads.
  team::for_each(threads, n, 2, 1, [&](long mode) {
    const int m = static_cast<int>(mode) + 1;
    // the sums of mode m, kept here while the panels add to them (the modes of the other threads
    // share the vectors' cache lines)
    float sum[kBodyVectors];
    // Starts from the stored value, not from zero: f_press already holds rla x sacc and must keep
    // it.
    for (int q = 0; q < kBodyVectors; ++q) sum[q] = (*vectors[q])(m);
    float mem_s = f.f_mem_s(m), mem_a = f.f_mem_a(m);
    if (a.isym == 0) {
      for (int i = 1; i <= a.nbody; ++i) {
        const float* v = of(i);
        const float p4 = v[kBodyVectors];
        const float w = a.area(i) * a.pvec(m, i);
        for (int q = 0; q < kBodyVectors; ++q) sum[q] += v[q] * w;
        mem_s += p4 * w;
      }
    } else {
      for (int i = 1; i <= a.nbody / 2; ++i) {
        // With nhalf = 100, panel 3 is paired with panel 103. Only this branch fills the
        // antisymmetric memory force; on a full model f_mem_a stays zero and f_mem equals f_mem_s.
        const int mi = i + a.nhalf;
        const float *v = of(i), *vm = of(mi);
        // the mirror panel is weighed with the area of its original
        const float w = a.area(i) * a.pvec(m, i), wm = a.area(i) * a.pvec(m, mi);
        for (int q = 0; q < kBodyVectors; ++q) sum[q] += w * v[q] + wm * vm[q];
        mem_s += w * v[kBodyVectors] + wm * vm[kBodyVectors];
        mem_a += w * v[kBodyVectors + 1] + wm * vm[kBodyVectors + 1];
      }
    }
    float geo1 = f.f_geo1(m), geo = f.f_geo(m), grw = f.f_grw(m);
    if (dry) {
      // the positions of f_press, f_hs, f_fk, f_t13, f_t14 and f_cross in `vectors`
      float &press = sum[0], &hs = sum[1], &fk = sum[2], &t13 = sum[7], &t14 = sum[8], &cross_sum = sum[9];
      for (int i = a.nbody + 1; i <= a.npan; ++i) {
        // The dry-panel pressures count from the first dry-part panel: with nbody = 200, panel 205
        // reads entry 5. GEOPRESS requires both dry_p1 and dry_p2 to be set.
        const int k = a.panel_point(i), d = i - a.nbody;
        const float cross = of(i)[0];
        const float w = a.area(i) * a.pvec(m, i);
        press += a.ptot(k) * w;
        hs += a.phyd(i) * w;
        fk += a.pfk(i) * w;
        t13 += a.pterm(5, i, 13) * w;
        t14 += a.pterm(5, i, 14) * w;
        if (a.GEOPRESS) {
          geo1 += (*a.dry_p1)(d) * w;
          geo += (*a.dry_p2)(d) * w;
        }
        cross_sum += cross * w;
        if (a.pgrw != nullptr) grw += (*a.pgrw)(i) * w;
      }
    }
    for (int q = 0; q < kBodyVectors; ++q) (*vectors[q])(m) = sum[q];
    f.f_mem_s(m) = mem_s;
    f.f_mem_a(m) = mem_a;
    f.f_geo1(m) = geo1;
    f.f_geo(m) = geo;
    f.f_grw(m) = grw;
    if (a.GEOPRESS) f.f_geo_d(m) = f.f_geo(m) - f.f_geo1(m);
    f.f_mem(m) = f.f_mem_s(m) + f.f_mem_a(m);
  });
}

float rsqrt_newton(float g) {
  float r = 1.0f / std::sqrt(g);
  // One Newton step, r * (3 - g * r * r) / 2, refines the rounded root. g must be positive: zero
  // makes r infinite and the product not a number.
  r = r * -0.5f * (r * g * r - 3.0f);
  return r;
}

void write_force_lines(const PressureForces& f, int nmot, int MODE, float t, float GRAV, float DENSITY) {
  const float time = t * rsqrt_newton(GRAV);
  const float scale = DENSITY * GRAV;
  // Takes the value as a function of the mode, so that sums and differences of vectors can be
  // written without storing them.
  auto line = [&](const char* tag, auto value) {
    fio::Writer w(DEBUG_UNIT, "(A8,1X,E14.7,100(1X,E14.7))");
    w << tag << time;
    for (int m = 1; m <= nmot; ++m) w << value(m) * scale;
    if (w.finish() != 0) {
      list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
      STOP_PROGRAM(0);
    }
  };
  auto of = [](const FArray<float, 1>& v) { return [&v](int m) { return v(m); }; };
  if (MODE >= 1) line("FM_OSC  ", of(f.f_osc));
  line("FM      ", of(f.f_mem));
  line("FK      ", of(f.f_fk));
  line("FHS     ", of(f.f_hs));
  line("Flocal  ", [&](int m) { return f.f_loc1(m) + f.f_loc2(m) + f.f_loc3(m); });
  line("frla    ", of(f.frla));
  // Removes the rla x sacc part that f_press started with, leaving the integrated pressures alone.
  line("fpres-a ", [&](int m) { return f.f_press(m) - f.frla(m); });
  line("fpress  ", of(f.f_press));
  line("fgeo    ", of(f.f_geo));
  line("fgrw    ", of(f.f_grw));
}

namespace {
// The target comes first. Nothing is resized, so both sets of fields must already have the same
// sizes.
void copy_fields(FArray<float, 2> (&to)[3], const FArray<float, 2> (&from)[3]) {
  for (int c = 0; c < 3; ++c) std::copy(from[c].begin(), from[c].end(), to[c].begin());
}
}  // namespace

int greenwater_step(GreenWaterDeck& deck, const GreenWaterModel& model, float tstep, float depth_grn,
                    bool output_step, bool first_pass) {
  // A restart from the kept fields needs a copy of matching size; without one, even a later pass
  // keeps the current fields as its start.
  const bool kept = deck.step_start[0].size() == deck.current[0].size() && deck.step_start[0].size() > 0;
  if (first_pass || !kept)
    for (int c = 0; c < 3; ++c) deck.step_start[c] = deck.current[c];
  else
    copy_fields(deck.current, deck.step_start);
  if (output_step) trace_line("Enter greenwater boundary condition...");
  // Written as a negation so that an edge height equal to depth_grn, or one that is not a number,
  // also clears the deck. step_start is left alone, so a later pass of the step restores it and
  // tests the edges again.
  if (!(model.edge_height() > depth_grn)) {
    for (auto& c : deck.current) c.fill(0.0f);
    for (auto& c : deck.trial) c.fill(0.0f);
    deck.field.fill(0.0f);
    deck.field_prev.fill(0.0f);
    deck.integral.fill(0.0f);
    return 0;
  }
  deck.integral.fill(0.0f);
  if (output_step) trace_line("Enter greenwater flow simulation...");
  float dt = tstep;
  int n = 1, a = 1, accepted = 0;
  while (true) {
    // Each trial starts from the last accepted state, so a rejected one leaves no trace in
    // `current`.
    copy_fields(deck.trial, deck.current);
    const float dt_max = model.flow(dt);
    if (dt <= dt_max) {
      copy_fields(deck.current, deck.trial);
      model.effective_gravity();
      auto in = deck.integral.begin();
      auto prev = deck.field_prev.begin();
      // Trapezoidal rule over the accepted sub-steps. With tstep = 1, two sub-steps of 0.5 and a
      // field going 0, 2, 4, the integral grows by 0.5 and then 1.5; the division by tstep after
      // the loop gives the mean 2.
      for (auto f = deck.field.begin(); f != deck.field.end(); ++f, ++in, ++prev) {
        *in += 0.5f * dt * (*prev + *f);
        *prev = *f;
      }
      ++accepted;
      if (++a > n) break;
    } else {
      deck.offset_sign = -deck.offset_sign;
      dt *= 0.5f;
      // The length never grows again within a call, so this bounds the loop: the twentieth halving
      // gives about 9.5e-7 tstep and stops the run.
      if (dt < 1e-6f * tstep) {
        char value[32];
        std::snprintf(value, sizeof value, "%.5E", static_cast<double>(dt));
        stop_with_message({std::string("ERROR: The green-water sub-step fell to ") + value + ", below 1e-6 TSTEP:",
                           "the deck flow admits no step from this state."});
      }
      // The sub-steps still to do, counting the rejected one, double as their length halves, so
      // the covered time still ends at tstep. If the second of two halves is rejected (n = 2, a =
      // 2), n becomes 2 quarters.
      n = 2 * (n - a + 1);
      a = 1;
    }
  }
  for (auto& v : deck.integral) v /= tstep;
  if (output_step) trace_line("Enter greenwater pressure calculation...");
  model.pressure();
  return accepted;
}

float incident_elevation(const IncidentWaveAtPanels& s, int i) {
  if (s.wave.model == 0) {
    float eta = 0;
    waves::iwave_lin_eta(0, s.centroid(1, i), s.centroid(2, i), s.t, s.comps, eta);
    return eta;
  }
  const int k = s.point_index(i);
  return k >= 1 && k <= static_cast<int>(s.wave.eta.extent(1)) ? s.wave.eta(k) : 0.0f;
}

void incident_kinematics(const IncidentWaveAtPanels& s, int i, float v[3], float& rate) {
  const int k = s.point_index(i);
  // Returns without touching v and rate, so the caller must set them beforehand.
  if (k < 1) return;
  if (s.wave.model != 0) {
    if (k > static_cast<int>(s.wave.vel.extent(2))) return;
    for (int d = 0; d < 3; ++d) v[d] = s.wave.vel(d + 1, k);
    rate = s.wave.dphidt(k);
    return;
  }
  float p0 = 0;
  const FArray<float, 2>& at = s.exact ? s.centroid : s.xct;
  // The two position arrays are numbered differently: centroid by panel, xct by collocation point.
  const int c = s.exact ? i : k;
  waves::iwave_lin_dphidt(0, at(1, c), at(2, c), at(3, c), s.t, s.comps, p0, rate, v[0], v[1], v[2]);
}

void panel_wet_test(WetTestArgs& a) {
  // every panel writes only its own flag and depth: in a stage the team takes a run of panels
  // each
  const int threads = a.npan >= 256 ? team::stage_threads() : 1;
  team::share(threads, [&a](int me, int n) {
    // Neighbouring runs share their bound, so no panel is missed or done twice: 1000 panels on 3
    // threads give 0-333, 333-666 and 666-1000, each upper bound excluded.
    const long e = static_cast<long>(a.npan) * (me + 1) / n;
    for (long x = static_cast<long>(a.npan) * me / n; x < e; ++x) {
      const int i = static_cast<int>(x) + 1;
      float eta = incident_elevation(a.wave, i);
      if (a.WET_PAN == 1) {
        const int k = a.nearest_wet(i);
        if (a.isym == 0)
          eta += a.phist_sym(a.level, k);
        else if (a.centroid_body(2, i) > 0.0f)
          eta += a.phist_sym(a.level, k) + a.phist_asym(a.level, k);
        else
          eta += a.phist_sym(a.level, k) - a.phist_asym(a.level, k);
      }
      const float z = a.centroid(3, i);
      // A centroid exactly at the elevation counts as dry. drydepth changes meaning with the flag:
      // for eta = 0.5, z = -2 stores the depth 2.5, while z = 1 stores the elevation 0.5. Read it
      // together with dryflag.
      if (z < eta) {
        a.dryflag(i) = 0;
        a.drydepth(i) = eta - z;
      } else {
        a.dryflag(i) = 1;
        a.drydepth(i) = eta;
      }
    }
  });
}

namespace {
// Both the gathering of points and the writing of records ask this, so they agree on the panels. A
// panel left out keeps its term 6 as it stands. skip_deck needs `normal` to be set.
bool left_out(const IncidentRecordArgs& a, int i) {
  if (i <= a.nbody) return false;
  if (a.reached != nullptr && (*a.reached)(i - a.nbody) != 0) return true;  // the geometry step loads it
  return a.skip_deck && (*a.normal)(3, i) < -0.9f;
}

// The input components' dphi/dt and velocity at the panels of the records that sample a point,
// all points in one call of the kernel (the bits of one call a panel): per panel i its row in
// the lists, -1 for a panel that samples none.
struct ComponentKinematics {
  std::vector<int> row;
  std::vector<float> x, y, z, rate, u, v, w;
};

void component_kinematics(const IncidentRecordArgs& a, ComponentKinematics& k) {
  const IncidentWaveAtPanels& s = a.wave;
  const FArray<float, 2>& at = s.exact ? s.centroid : s.xct;
  const auto count = static_cast<std::size_t>(std::max(a.last - a.first + 1, 0));
  k.row.resize(count);
  // Sized for the case that every panel samples a point; only the first m entries are filled,
  // hence the first(m) spans in the kernel call. The result lists are sized to m exactly.
  for (auto* l : {&k.x, &k.y, &k.z}) l->resize(count);
  std::size_t m = 0;
  for (int i = a.first; i <= a.last; ++i) {
    const int p = s.point_index(i);
    int& row = k.row[static_cast<std::size_t>(i - a.first)];
    row = -1;
    if (p < 1 || left_out(a, i)) continue;
    const float* e = &at(1, s.exact ? i : p);  // (1:3, c) is contiguous
    row = static_cast<int>(m);
    k.x[m] = e[0];
    k.y[m] = e[1];
    k.z[m] = e[2];
    ++m;
  }
  for (auto* l : {&k.rate, &k.u, &k.v, &k.w}) l->resize(m);
  waves::iwave_lin_dphidt_points(std::span(k.x).first(m), std::span(k.y).first(m), std::span(k.z).first(m), s.t, s.comps,
                                 k.rate, k.u, k.v, k.w);
}

}  // namespace

void incident_wave_records(IncidentRecordArgs& a) {
  const float c = std::cos(a.psi), s = std::sin(a.psi);
  // without a wave model the input components' sums at every panel, side by side
  const bool components = a.wave.wave.model == 0;
  thread_local ComponentKinematics k;
  if (components) component_kinematics(a, k);
  for (int i = a.first; i <= a.last; ++i) {
    if (left_out(a, i)) continue;
    // Zeros are the record of a panel that samples no point; they replace the values of the
    // previous pass.
    float v[3] = {0, 0, 0}, rate = 0;
    if (!components) {
      incident_kinematics(a.wave, i, v, rate);
    } else if (const int r = k.row[static_cast<std::size_t>(i - a.first)]; r >= 0) {
      const auto z = static_cast<std::size_t>(r);
      v[0] = k.u[z];
      v[1] = k.v[z];
      v[2] = k.w[z];
      rate = k.rate[z];
    }
    if (a.rotate) {
      // u keeps the old first component, which the second line still needs. At psi = 90 degrees,
      // (1, 0) becomes (0, -1).
      const float u = v[0];
      v[0] = u * c + v[1] * s;
      v[1] = v[1] * c - u * s;
    }
    for (int d = 1; d <= 3; ++d) a.pterm(d, i, 6) = v[d - 1];
    a.pterm(4, i, 6) = rate;
  }
}

namespace {

[[noreturn]] void refuse_slamming(int ILIN) {
  fio::Writer w(DEBUG_UNIT, "*");
  w << "ERROR: Error detected in PRESSURES." << "ilin should be 3 if you want slamming. " << "ilin = " << ILIN;
  if (w.finish() != 0) list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
  STOP_PROGRAM(0);
}

void clear_slamming(PressuresArgs& a) {
  a.pslam.fill(0.0f);
  a.aslam.fill(0.0f);
}

}  // namespace

// The wet test comes before PRESSURE_TERMS, which renews the memory-flow histories that the test
// reads. The force integration follows the terms because it reads the finished table.
void PRESSURES(PressuresArgs& a) {
  // NSTEP_OUTPUT = 0 turns output off and also keeps the remainder from dividing by zero; with 10,
  // steps 0, 10, 20 and so on are written.
  const bool out = a.NSTEP_OUTPUT != 0 && a.step % a.NSTEP_OUTPUT == 0;
  if (a.ILIN != 0) panel_wet_test(*a.wet);

  const std::string slam = trimmed(a.FILE_SLAM);
  if (slam == "0") {
    if (out) trace_line("Set slamming pressures to zero...");
    clear_slamming(a);
  } else {
    if (a.ILIN != 3) refuse_slamming(a.ILIN);
    // the input step opens the dump file torv2slam for every FILE_SLAM beginning "Dump"
    if (slam.rfind("Dump", 0) == 0) write_slam_dump(a.dump_unit, *a.dump);
    // "DumpNoCalc" also begins with "Dump", so its dump has been written by now; only the
    // calculation is replaced by zeros.
    if (slam == "DumpNoCalc") {
      clear_slamming(a);
    } else {
      if (out) trace_line("Enter GET_SLAMMING...");
      get_slamming_main_call(*a.items, *a.runctl);
      if (out) trace_line("Exit GET_SLAMMING...");
    }
  }

  if (a.ILIN != 0 && a.GEOPRESS) dry_panel_geometry_step(*a.dry_geometry);
  if (a.MODE < 1 && a.incident != nullptr) incident_wave_records(*a.incident);
  if (a.ILIN != 0 && a.INCLUDE_GREENWATER)
    (void)greenwater_step(*a.deck, *a.green, a.TSTEP, a.DEPTH_GRN, out, a.first_stage != 0);

  PRESSURE_TERMS(*a.terms);
  if (a.ILIN != 0) ACCELERATION_MATRIX(*a.accel);
  integrate_pressure_forces(*a.forces, *a.f);
  if (a.MODE >= 1) {
    // Must follow the integration, which sets f_osc to zero. The copy below is needed only when
    // the oscillation step writes to a vector of its own.
    OSCILLATION_FORCE(*a.osc);
    if (&a.osc->f_osc != &a.f->f_osc) std::copy(a.osc->f_osc.begin(), a.osc->f_osc.end(), a.f->f_osc.begin());
  }
  // PRESSURE_TERMS receives aslam as a writable array, so both slamming arrays are cleared once
  // more and leave the pass at zero when no slamming was calculated.
  if (slam == "0" || slam == "DumpNoCalc") clear_slamming(a);
  if (out) write_force_lines(*a.f, a.nmot, a.MODE, a.time, a.GRAV, a.DENSITY);
}

}  // namespace kelvo::solver
