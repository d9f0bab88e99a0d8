// Wave model 3: every operation against closed-form sums in double precision and against the
// kernels on the same components, the ramp, the surface values, the acceleration against a
// central difference of the velocity, large depths and the empty model.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

#include "platform/fpe.hpp"
#include "waves/lin_kernels.hpp"
#include "waves/tests/airy_reference.hpp"
#include "waves/wave_airy.hpp"

namespace w = kelvo::waves;
using airy_ref::Field;

namespace {

// Here omega_e is a copy of omega, the case without forward speed, so the model and the
// references, which get only comps, follow the same phase in time. Loading the components is just
// the first step: the tests then call the ramp, which sets the amplitudes in use, and the update,
// which fixes the time, before they read a value.
void set_up(const std::vector<airy_ref::Comp>& comps) {
  const airy_ref::List list(comps);
  kelvo::FArray<float, 1> omega_e = list.omega;
  w::set_airy_components({list.n, 0.0f, list.omega, omega_e, list.k, list.amp, list.phase, list.beta});
}

// The tolerance grows with magnitude and not with ref, because components can nearly cancel and
// leave a small sum that still carries the rounding of its large terms. A magnitude of 0.5 allows
// 1.01e-5. The 1e-7 keeps the tolerance above zero when the magnitude itself is zero.
void expect_close(const char* what, float got, double ref, double magnitude) {
  EXPECT_NEAR(got, ref, 2e-5 * magnitude + 1e-7) << what;
}

struct Case {
  const char* name;
  float depth;
  bool wave_z;
  int n;
  float t;
};
// The counts exercise both full lanes and remainders: 37 leaves 5 components over at a width of 8
// and 1 at a width of 4, while 500 divides by 4 but not by 8. A single component never fills a
// lane.
const Case kCases[] = {
    {"deep_one", -1.0f, true, 1, 0.0f},        {"deep_tail", -1.0f, false, 37, 2.3f},
    {"finite_tail", 1.5f, true, 37, 1.1f},     {"finite_many", 6.0f, false, 500, 4.0f},
    {"zero_depth", 0.0f, true, 20, 0.7f},      {"finite_one", 2.0f, false, 1, 3.3f},
};
struct P {
  float x, y, z;
};
// The points lie below, above and on the mean level z = 0. The lowest, z = -1.2, is still above
// the bottom of the shallowest finite case, 1.5, so every point is valid for every depth.
const P kPoints[] = {{0.7f, 1.3f, -0.4f}, {-2.1f, -0.6f, 0.35f}, {1.9f, 0.0f, -1.2f}, {0.3f, -2.5f, 0.0f}};

TEST(AiryModel, EveryOperationMatchesTheClosedFormSumAndTheKernels) {
  for (const Case& c : kCases) {
    const auto comps = airy_ref::spread(c.n, c.depth, 21);
    const airy_ref::List list(comps);
    airy_ref::set_sea(c.depth, c.wave_z);
    set_up(comps);
    // Ramp flag 0 puts the full amplitudes in use at any time. The update must follow it, since it
    // takes over those amplitudes and the time; the operations below get only a position.
    w::iwave_ramp_airy(0, c.t, 1.0f);
    w::iwave_update_airy(c.t);
    for (const P& p : kPoints) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << p.x << ", " << p.y << ", " << p.z);
      const float pt[3] = {p.x, p.y, p.z};
      const Field r = airy_ref::full(comps, p.x, p.y, p.z, c.t, c.depth, c.wave_z);
      // The same sums with the last argument set supply the magnitudes for the tolerances. The
      // pair at z = 0 serves iwave_surf_airy, which takes no z and answers on the mean level.
      const Field m = airy_ref::full(comps, p.x, p.y, p.z, c.t, c.depth, c.wave_z, true);
      const Field m0 = airy_ref::full(comps, p.x, p.y, 0.0, c.t, c.depth, c.wave_z, true);
      const Field r0 = airy_ref::full(comps, p.x, p.y, 0.0, c.t, c.depth, c.wave_z);
      expect_close("eta", w::iwave_elev_airy(p.x, p.y), r.eta, m.eta);
      expect_close("phi", w::iwave_phi_airy(pt), airy_ref::potential(comps, p.x, p.y, p.z, c.t, c.depth, c.wave_z),
                   airy_ref::potential(comps, p.x, p.y, p.z, c.t, c.depth, c.wave_z, true));
      expect_close("phit", w::iwave_phit_airy(pt), r.phit, m.phit);
      float phit, vel[3], acc[3];
      w::iwave_dphidt_airy(pt, phit, vel);
      expect_close("dphidt phit", phit, r.phit, m.phit);
      expect_close("dphidt u", vel[0], r.u, m.u), expect_close("dphidt v", vel[1], r.v, m.v);
      expect_close("dphidt w", vel[2], r.w, m.w);
      w::iwave_vel_airy(pt, vel);
      expect_close("u", vel[0], r.u, m.u), expect_close("v", vel[1], r.v, m.v), expect_close("w", vel[2], r.w, m.w);
      w::iwave_acc_airy(pt, acc);
      expect_close("ax", acc[0], r.ax, m.ax), expect_close("ay", acc[1], r.ay, m.ay);
      expect_close("az", acc[2], r.az, m.az);
      float eta, slope[2];
      w::iwave_surf_airy(p.x, p.y, eta, slope, vel);
      expect_close("surf eta", eta, r0.eta, m0.eta);
      expect_close("surf ex", slope[0], r0.ex, m0.ex), expect_close("surf ey", slope[1], r0.ey, m0.ey);
      expect_close("surf u", vel[0], r0.u, m0.u), expect_close("surf v", vel[1], r0.v, m0.v);
      expect_close("surf w", vel[2], r0.w, m0.w);
      // the kernels on the same components give the same field
      float ku, kv, kw, p0, kphit;
      w::iwave_lin_dphidt(0, p.x, p.y, p.z, c.t, list.view(), p0, kphit, ku, kv, kw);
      // By now vel holds the surface values at z = 0, so phit and the velocity at p are taken
      // again before the comparison.
      w::iwave_dphidt_airy(pt, phit, vel);
      // Both sides are float sums with rounding of their own, hence twice the magnitude.
      expect_close("kernel phit", kphit, phit, 2 * m.phit);
      expect_close("kernel u", ku, vel[0], 2 * m.u), expect_close("kernel w", kw, vel[2], 2 * m.w);
    }
  }
}

// With unit frequency, wave number and amplitude and zero heading and phase, the phase at the
// origin is 0 at t = 0. Cosine terms are then 1 and sine terms 0: eta = u = 1, phit = az = -1 and
// the rest vanish, with no rounding, which is why the checks are exact.
TEST(AiryModel, UnitDeepWaterComponent) {
  airy_ref::set_sea(-1.0f, true);
  set_up({{1, 0, 1, 0, 1}});
  w::iwave_ramp_airy(0, 0.0f, 1.0f);
  w::iwave_update_airy(0.0f);
  const float o[3] = {0, 0, 0};
  float vel[3], acc[3];
  w::iwave_vel_airy(o, vel);
  w::iwave_acc_airy(o, acc);
  EXPECT_EQ(w::iwave_elev_airy(0, 0), 1.0f);
  EXPECT_EQ(w::iwave_phi_airy(o), 0.0f);
  EXPECT_EQ(w::iwave_phit_airy(o), -1.0f);
  EXPECT_EQ(vel[0], 1.0f);
  EXPECT_EQ(vel[1], 0.0f);
  EXPECT_EQ(vel[2], 0.0f);
  EXPECT_EQ(acc[0], 0.0f);
  EXPECT_EQ(acc[1], 0.0f);
  EXPECT_EQ(acc[2], -1.0f);
}

TEST(AiryModel, RampScalesTheAmplitudesInUse) {
  set_up(airy_ref::spread(9, -1.0f, 4));
  struct R {
    int flag;
    float t, factor;
  };
  // Flag 1 ramps linearly over the length 10 and then holds: t = 5 gives 0.5, t = 12 stays at 1.
  // Flags 0 and 2 leave the amplitudes whole, even at t = 0.
  const R cases[] = {{1, 0.0f, 0.0f}, {1, 5.0f, 0.5f}, {1, 10.0f, 1.0f}, {1, 12.0f, 1.0f}, {0, 0.0f, 1.0f}, {2, 3.0f, 1.0f}};
  for (const R& r : cases) {
    w::iwave_ramp_airy(r.flag, r.t, 10.0f);
    for (int j = 1; j <= 9; ++j) {
      if (r.factor == 1.0f)
        EXPECT_EQ(w::airy_state.amp(j), w::airy_state.amp_full(j));
      else
        EXPECT_NEAR(w::airy_state.amp(j), r.factor * w::airy_state.amp_full(j), 1e-7);
    }
  }
  // the update takes the amplitudes of the latest ramp
  airy_ref::set_sea(-1.0f, true);
  // At t = 0 the ramp factor is 0, so an update that used amp_full instead of amp would give a
  // non-zero elevation here.
  w::iwave_ramp_airy(1, 0.0f, 10.0f);
  w::iwave_update_airy(0.0f);
  EXPECT_EQ(w::iwave_elev_airy(0.3f, 0.4f), 0.0f);
}

TEST(AiryModel, AccelerationIsTheTimeDerivativeOfTheVelocity) {
  for (const float depth : {-1.0f, 2.5f}) {
    airy_ref::set_sea(depth, true);
    const auto comps = airy_ref::spread(17, depth, 8);
    set_up(comps);
    w::iwave_ramp_airy(0, 0.0f, 1.0f);
    SCOPED_TRACE(depth);
    const float p[3] = {0.4f, -0.9f, -0.3f}, t = 1.7f;
    float acc[3];
    // The acceleration is stored before the difference is formed, because the lambda moves the
    // shared model state to each time it is handed and does not move it back.
    w::iwave_update_airy(t);
    w::iwave_acc_airy(p, acc);
    airy_ref::expect_time_derivative(acc, [&](float ti, float (&v)[3]) {
      w::iwave_update_airy(ti);
      w::iwave_vel_airy(p, v);
    }, t, 1.0f / 64, airy_ref::full(comps, p[0], p[1], p[2], t, depth, true, true));
  }
}

TEST(AiryModel, LargeDepthGivesTheDeepWaterField) {
  // k d = 500 for every component: the finite-depth forms, potential included, stay finite
  std::vector<airy_ref::Comp> comps = airy_ref::spread(23, -1.0f, 6);
  // All components share one wave number, so a single d gives k d = 500 for each; omega = sqrt(k)
  // is the deep-water relation with g = 1.
  for (auto& c : comps) c.k = comps[0].k, c.omega = static_cast<float>(std::sqrt(comps[0].k));
  const float d = static_cast<float>(500.0 / comps[0].k);
  set_up(comps);
  w::iwave_ramp_airy(0, 0.0f, 1.0f);
  const float p[3] = {0.8f, 0.3f, -0.6f};
  // Slots in both arrays: 0 the potential, 1 phit, 2 to 4 the velocity, 5 to 7 the acceleration.
  float deep[8], fin[8];
  kelvo::set_my_ieee_modes(true, true, true);
  // Float exponentials overflow near exp(88.7), so cosh or sinh of 500 formed on its own would
  // raise a flag even if the final ratio looked right. Clearing here leaves only the flags of the
  // two passes to be tested.
  std::feclearexcept(FE_ALL_EXCEPT);
  for (const bool finite : {false, true}) {
    airy_ref::set_sea(finite ? d : -1.0f, true);
    w::iwave_update_airy(1.3f);
    float* v = finite ? fin : deep;
    v[0] = w::iwave_phi_airy(p);
    w::iwave_dphidt_airy(p, v[1], *reinterpret_cast<float(*)[3]>(v + 2));
    w::iwave_acc_airy(p, *reinterpret_cast<float(*)[3]>(v + 5));
  }
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
  kelvo::set_my_ieee_modes(false, false, false);
  const Field m = airy_ref::full(comps, p[0], p[1], p[2], 1.3, -1.0, true, true);
  // The order is that of the slots; the potential in slot 0 borrows the magnitude of u.
  const double scale[8] = {m.u, m.phit, m.u, m.v, m.w, m.ax, m.ay, m.az};
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(std::isfinite(fin[i])) << i;
    EXPECT_NEAR(fin[i], deep[i], 1e-5 * scale[i]) << i;
  }
}

TEST(AiryModel, EmptyModelGivesZerosAndHeadingNinetyIgnoresX) {
  airy_ref::set_sea(-1.0f, true);
  set_up({});
  w::iwave_ramp_airy(1, 0.5f, 1.0f);
  w::iwave_update_airy(0.5f);
  EXPECT_FALSE(w::iwave_present_airy());
  const float p[3] = {1, 2, -1};
  // The outputs start at 7 so that an operation which returned early without writing them would be
  // noticed.
  float v[3] = {7, 7, 7}, a[3] = {7, 7, 7}, s[2] = {7, 7}, eta = 7, phit = 7;
  EXPECT_EQ(w::iwave_elev_airy(1, 2), 0.0f);
  EXPECT_EQ(w::iwave_phi_airy(p), 0.0f);
  w::iwave_acc_airy(p, a);
  w::iwave_surf_airy(1, 2, eta, s, v);
  for (const float x : {a[0], a[1], a[2], s[0], s[1], v[0], v[1], v[2], eta}) EXPECT_EQ(x, 0.0f);
  w::iwave_dphidt_airy(p, phit, v);
  EXPECT_EQ(phit, 0.0f);

  auto comps = airy_ref::spread(12, 3.0f, 2);
  // The float nearest pi/2 has a cosine of about -4e-8 and not 0, so x still enters weakly and the
  // comparisons below need a small tolerance.
  for (auto& c : comps) c.beta = static_cast<float>(M_PI / 2);
  for (const float depth : {-1.0f, 3.0f}) {
    airy_ref::set_sea(depth, true);
    set_up(comps);
    w::iwave_ramp_airy(0, 0, 1);
    w::iwave_update_airy(0.9f);
    EXPECT_TRUE(w::iwave_present_airy());
    const float p1[3] = {0.0f, 0.7f, -0.2f}, p2[3] = {3.3f, 0.7f, -0.2f};
    float v1[3], v2[3];
    w::iwave_vel_airy(p1, v1);
    w::iwave_vel_airy(p2, v2);
    EXPECT_NEAR(w::iwave_elev_airy(0.0f, 0.7f), w::iwave_elev_airy(3.3f, 0.7f), 1e-6);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v1[i], v2[i], 1e-6);
  }
}

}  // namespace
