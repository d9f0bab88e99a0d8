// The incident elevation at output points (full and split forms), the relative-motion and
// wave-elevation points, and the imposed elevation of hull-carried free-surface points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "panel_model/modes.hpp"
#include "waves/tests/airy_reference.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_points.hpp"

namespace w = kelvo::waves;
using kelvo::FArray;

namespace {

// Two different sets of waves at one time t, so that a result shows which source it was summed
// from: the input components for calm, the model 3 state for object. Building one overwrites the
// shared sea settings and the shared state of model 3.
struct Waves {
  // Members are initialised in the order they are declared, so comps must stay ahead of list, and
  // list ahead of input, which is a view taken from it.
  std::vector<airy_ref::Comp> comps = airy_ref::spread(13, -1.0f, 17);
  airy_ref::List list{comps};
  w::lin_components input = list.view();
  w::IWave calm;     // model 0: the input components are summed
  w::IWave object;   // model 3 on other components
  std::vector<airy_ref::Comp> airy = airy_ref::spread(7, -1.0f, 23);
  float t = 1.3f;
  Waves() {
    airy_ref::set_sea(-1.0f, true);
    const airy_ref::List a(airy);
    w::set_airy_components({a.n, 0.0f, a.omega, a.omega, a.k, a.amp, a.phase, a.beta});
    object.model = 3;
    // The full amplitudes are set first and the state is then brought to t. Evaluating object at
    // another time would need another update.
    w::iwave_ramp_airy(0, t, 1.0f);
    w::iwave_update_airy(t);
  }
  // the closed-form elevation of the wave a case uses
  double eta(bool calm_case, double X, double Y) const {
    // The reference is taken at z = 0, in deep water.
    return airy_ref::full(calm_case ? comps : airy, X, Y, 0.0, t, -1.0, true).eta;
  }
};

// The split about the plane Y = 0 gives s = (eta(Y) + eta(-Y)) / 2 and a = (eta(Y) - eta(-Y)) / 2,
// whose sum is eta(Y) again. The separate parts are checked with isym = 1; with isym = 0 just
// their sum is.
TEST(IncidentElevation, SplitPartsAddUpToTheFullValue) {
  const Waves wv;
  for (const bool calm : {true, false}) {
    for (const int isym : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "calm " << calm << " isym " << isym);
      const w::IncidentElevation rule{0, calm ? wv.calm : wv.object, wv.input, isym, wv.t};
      for (const float Y : {0.7f, -0.3f, 0.0f}) {
        const float X = 0.45f;
        float s, a;
        rule.split(X, Y, s, a);
        const float full = rule.full(X, Y);
        EXPECT_NEAR(s + a, full, 2e-6f);
        EXPECT_NEAR(full, wv.eta(calm, X, Y), 2e-5);
        if (isym) {
          EXPECT_NEAR(s, 0.5 * (wv.eta(calm, X, Y) + wv.eta(calm, X, -Y)), 2e-5);
          EXPECT_NEAR(a, 0.5 * (wv.eta(calm, X, Y) - wv.eta(calm, X, -Y)), 2e-5);
        }
      }
      // a forced oscillation has no incident wave
      const w::IncidentElevation forced{2, calm ? wv.calm : wv.object, wv.input, isym, wv.t};
      // Starting from 1 shows that the zeros are written and not left over.
      float s = 1, a = 1;
      forced.split(0.45f, 0.7f, s, a);
      EXPECT_EQ(forced.full(0.45f, 0.7f), 0.0f);
      EXPECT_EQ(s, 0.0f);
      EXPECT_EQ(a, 0.0f);
    }
  }
}

// Two points, nine modes at level 5 (two flexible modes from one shape table), the panel field.
struct PointRun {
  // Modes 1 to 6 are the rigid motions; 7 and 8 take their shapes from the two records of
  // SHAPE_TABLE.
  int nmot = 8;
  FArray<float, 1> x{2}, y{2}, z{2}, x0{5}, y0{5}, sdis_now{8}, out_tot{2}, dz{2}, vz{2}, az{2}, inc{2};
  FArray<int, 1> nearest{2}, copy{2};
  FArray<float, 1> copy_elev{2};
  FArray<float, 2> sdis{{1, 5}, {1, 8}}, svel{{1, 5}, {1, 8}}, sacc{{1, 5}, {1, 8}}, disp{{1, 3}, {1, 4}};
  FArray<float, 2> pair{{1, 2}, {1, 2}};
  PointRun() {
    x(1) = 0.4f, y(1) = 0.1f, z(1) = 0.05f, x(2) = -0.3f, y(2) = -0.2f, z(2) = -0.1f;
    x0(5) = 1.5f, y0(5) = 0.25f;
    for (int k = 1; k <= 8; ++k) {
      // Displacement, velocity and acceleration follow different lines in k, so a mix-up of arrays
      // or modes changes the result.
      sdis_now(k) = 0.01f * k, svel(5, k) = 0.02f * k - 0.05f, sacc(5, k) = 0.03f - 0.01f * k;
      sdis(5, k) = 0.1f;
    }
    // These place the body horizontally and are kept apart from sdis_now, which drives the
    // vertical motion of the points.
    sdis(5, 1) = 0.2f, sdis(5, 2) = -0.4f, sdis(5, 6) = 0.5f;  // surge, sway, yaw
    // The field at panel p is 0.1 p, so a result tells which panel was read.
    for (int p = 1; p <= 4; ++p) disp(3, p) = 0.1f * p;
    nearest(1) = 3, nearest(2) = 1;
    copy(1) = 4, copy(2) = 2;
    // An impossible value that shows whether copy_elev was written.
    copy_elev.fill(-7.0f);
    // The mode tables are global; clearing them first keeps records of an earlier test out of this
    // one.
    kelvo::panel_model::modes = {};
    kelvo::panel_model::ShapeRecord r;
    r.type = "z(x)      ";
    r.x = {-1.0f, 1.0f};
    r.w = {0.0f, 2.0f};  // w = x + 1
    kelvo::panel_model::modes.SHAPE_TABLE = {r, r};
  }
  // the vertical mode displacement of point i per unit of mode k
  [[nodiscard]] double w_k(int k, int i) const {
    // Heave lifts all points alike, roll lifts by y, pitch by -x; surge, sway and yaw give no
    // vertical motion. Point 1 at (0.4, 0.1) moves by 0.03 + 0.04 * 0.1 - 0.05 * 0.4 + (0.07 +
    // 0.08) * 1.4 = 0.224.
    switch (k) {
      case 3: return 1;
      case 4: return y(i);
      case 5: return -x(i);
      case 7:
      case 8: return x(i) + 1.0;
      default: return 0;
    }
  }
};

TEST(RelativeMotionPoints, MotionsIncidentAndTotalElevation) {
  const Waves wv;
  struct Case {
    int mode, ilin;
    bool calm;
  };
  for (const Case c : {Case{0, 0, false}, Case{0, 3, false}, Case{0, 0, true}, Case{2, 3, false}}) {
    SCOPED_TRACE(::testing::Message() << "MODE " << c.mode << " ILIN " << c.ilin << " calm " << c.calm);
    PointRun p;
    const w::IWave& obj = c.calm ? wv.calm : wv.object;
    w::relative_motion_points({p.nmot, 5, c.mode, 2, p.x, p.y, p.z, p.nearest, p.sdis, p.x0, p.y0, obj, wv.input, wv.t,
                               p.disp, p.out_tot, 2, p.copy, p.copy_elev, p.sdis_now, p.svel, p.sacc, p.dz, p.vz, p.az,
                               p.inc, c.ilin});
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      // A linear run adds x0 to the point's x and leaves its y as it is; surge, sway and yaw do
      // not enter.
      double X = 1.5 + p.x(i), Y = p.y(i);  // linear runs: the track only
      if (c.ilin != 0) {
        const double psi = 0.5;
        // A body-exact run turns the point by the yaw 0.5 and adds track, surge and sway. Point 1
        // comes to X = 2.003 and Y = 0.130.
        X = p.x(i) * std::cos(psi) - p.y(i) * std::sin(psi) + 1.5 + 0.2;
        Y = p.x(i) * std::sin(psi) + p.y(i) * std::cos(psi) + 0.25 - 0.4;
      }
      // A forced oscillation, MODE above 0, has no incident wave, and the total is then the panel
      // field alone.
      const double eta = c.mode > 0 ? 0.0 : wv.eta(c.calm, X, Y);
      EXPECT_NEAR(p.inc(i), eta, 2e-5);
      // The total adds the field at the nearest panel: 0.3 for point 1, whose panel is 3, and 0.1
      // for point 2, whose panel is 1.
      EXPECT_NEAR(p.out_tot(i), eta + 0.1 * p.nearest(i), 2e-5);
      double dz = 0, vz = 0, az = 0;
      for (int k = 1; k <= 8; ++k) {
        dz += p.sdis_now(k) * p.w_k(k, i);
        vz += p.svel(5, k) * p.w_k(k, i);
        az += p.sacc(5, k) * p.w_k(k, i);
      }
      EXPECT_NEAR(p.dz(i), dz, 1e-6);
      EXPECT_NEAR(p.vz(i), vz, 1e-6);
      EXPECT_NEAR(p.az(i), az, 1e-6);
    }
    // The copy list names panels 4 and 2, so the field values 0.4 and 0.2 are expected.
    EXPECT_FLOAT_EQ(p.copy_elev(1), 0.4f);
    EXPECT_FLOAT_EQ(p.copy_elev(2), 0.2f);
  }
  // no points: only the copy list is written; no copy list: copy_elev keeps its values
  PointRun p;
  p.inc.fill(-3.0f);
  // Both counts are 0 here, that of the points and that of the copy list, so both outputs must
  // keep their marker values.
  w::relative_motion_points({p.nmot, 5, 0, 0, p.x, p.y, p.z, p.nearest, p.sdis, p.x0, p.y0, wv.object, wv.input, wv.t,
                             p.disp, p.out_tot, 0, p.copy, p.copy_elev, p.sdis_now, p.svel, p.sacc, p.dz, p.vz, p.az,
                             p.inc, 0});
  EXPECT_EQ(p.inc(1), -3.0f);
  EXPECT_EQ(p.copy_elev(1), -7.0f);
}

TEST(WaveElevationPoints, IncidentAndTotalPairs) {
  const Waves wv;
  for (const int ilin : {0, 3}) {
    PointRun p;
    w::wave_elevation_points({5, 0, 2, p.x, p.y, p.nearest, p.sdis, p.x0, p.y0, wv.object, wv.input, wv.t, p.disp,
                              p.pair, ilin});
    for (int i = 1; i <= 2; ++i) {
      double X = 1.5 + p.x(i), Y = p.y(i);
      if (ilin != 0) {
        // The constants combine track and motion: 1.5 + 0.2 = 1.7 in X and 0.25 - 0.4 = -0.15 in
        // Y.
        X = p.x(i) * std::cos(0.5) - p.y(i) * std::sin(0.5) + 1.7;
        Y = p.x(i) * std::sin(0.5) + p.y(i) * std::cos(0.5) - 0.15;
      }
      EXPECT_NEAR(p.pair(1, i), wv.eta(false, X, Y), 2e-5);
      // The total is compared with the computed incident value and not with the reference, so the
      // rounding of the wave sum drops out and the bound can be tighter.
      EXPECT_NEAR(p.pair(2, i), p.pair(1, i) + 0.1f * p.nearest(i), 1e-6);
    }
  }
}

// The imposed elevation of free-surface point 2: height of the moved point minus the incident
// elevation at its horizontal position.
TEST(KinfscPointElevation, MovedPointMinusIncidentElevation) {
  const Waves wv;
  PointRun p;
  FArray<float, 1> X(3), Y(3), Z(3), out(4), out_a(4);
  X(2) = 0.35f, Y(2) = 0.6f, Z(2) = 0.08f;
  FArray<float, 2> E({1, 3}, {1, 3});
  const float psi = 0.3f;
  // A rotation by a yaw of 0.3, while the yaw in sdis is 0.5. The difference shows that a
  // body-exact run turns the point with E and not with sdis.
  E(1, 1) = std::cos(psi), E(1, 2) = -std::sin(psi), E(2, 1) = std::sin(psi), E(2, 2) = std::cos(psi), E(3, 3) = 1;
  FArray<int, 1> sym(3), anti(3);
  sym(1) = 1, sym(2) = 3, sym(3) = 5;   // surge, heave, pitch
  anti(1) = 2, anti(2) = 4, anti(3) = 6;  // sway, roll, yaw
  struct Case {
    const char* name;
    // incident tells whether the case expects the wave to be subtracted.
    int solver_on, mode, ilin, isym;
    bool calm, incident;
  };
  // With the solver off, MODE 0 leaves the incident elevation out and MODE -1 takes it in; with
  // the solver on it is taken in. The remaining cases vary ILIN, the half model and the source of
  // the waves.
  const Case cases[] = {
      {"solver_off_in_waves", 0, 0, 0, 0, false, false},  {"solver_off_minus_one", 0, -1, 0, 0, false, true},
      {"solver_on_linear_yawed", 1, 0, 0, 0, false, true}, {"solver_on_body_exact", 1, 0, 3, 0, false, true},
      {"half_model_calm", 1, 0, 0, 1, true, true},        {"half_model_object", 1, 0, 3, 1, false, true},
      {"full_model_calm", 1, 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const w::IWave& obj = c.calm ? wv.calm : wv.object;
    out.fill(-5.0f), out_a.fill(-5.0f);
    // Free-surface point 2 writes to entry 3 of out. The last two values are the length of the
    // mode list and the list itself.
    const w::KinfscPoint a{p.nmot, 2, 3, c.isym, c.solver_on, c.mode, wv.t, wv.input, X, Y, Z, p.sdis, out, obj, p.x0,
                           p.y0, 5, E, c.ilin, p.sdis_now, 3, sym};
    w::kinfsc_point_elev(a);
    // Here y0 does enter in a linear run, so the point lies at (1.85, 0.85).
    double Xe = 0.35 + 1.5, Ye = 0.6 + 0.25;  // linear runs: the track only, the yaw ignored
    if (c.ilin != 0) {
      Xe = std::cos(psi) * 0.35 - std::sin(psi) * 0.6 + 0.2 + 1.5;
      Ye = std::sin(psi) * 0.35 + std::cos(psi) * 0.6 - 0.4 + 0.25;
    }
    const double e1 = wv.eta(c.calm, Xe, Ye), e2 = wv.eta(c.calm, Xe, -Ye);
    // A half model takes the part of the wave that is even in Y; the odd part goes to the
    // antisymmetric call.
    const double eta = !c.incident ? 0.0 : c.isym ? 0.5 * (e1 + e2) : e1;
    // vertical displacement: every mode, or the symmetric list of a half model
    double dz = 0, dz_a = 0;
    const float pt[3] = {X(2), Y(2), Z(2)};
    for (int k = 1; k <= p.nmot; ++k) {
      const double wk = kelvo::panel_model::GET_MODE_VECTOR(k, pt)[2];
      // The half model sums the listed modes 1, 3 and 5 and so leaves out the flexible modes 7 and
      // 8, which the full model includes.
      if (!c.isym || k == 1 || k == 3 || k == 5) dz += p.sdis_now(k) * wk;
      if (k == 2 || k == 4 || k == 6) dz_a += p.sdis_now(k) * wk;
    }
    EXPECT_NEAR(out(3), dz - eta + 0.08, 2e-5);
    // The other entries of out must be left alone; entry 1 stands for them.
    EXPECT_EQ(out(1), -5.0f);
    if (c.isym) {
      const w::KinfscPoint b{p.nmot, 2, 3, c.isym, c.solver_on, c.mode, wv.t, wv.input, X, Y, Z, p.sdis, out_a, obj,
                             p.x0, p.y0, 5, E, c.ilin, p.sdis_now, 3, anti};
      w::kinfsc_point_elev_anti(b);
      // The point's own height 0.08 is counted once, in the symmetric part, and so is absent here.
      EXPECT_NEAR(out_a(3), dz_a - 0.5 * (e1 - e2), 2e-5);
      // the two parts of the incident elevation make up the full one
      EXPECT_NEAR((out(3) - dz - 0.08) + (out_a(3) - dz_a), -e1, 3e-5);
    }
  }
}

}  // namespace
