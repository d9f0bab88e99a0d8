// The working units and the model frame of the solver's input processing, checked value by
// value against references worked out here in double precision: every length, time, speed and
// matrix entry that a wrong power of the length, a wrong scale or a turned sign would change.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "run_helpers.hpp"

namespace {
using namespace kelvo::input;
using kelvo::input::testing::run_case;

// With these values sqrt(G / L) is 0.443 and sqrt(G * L) is 22.1. Neither is near 1, so a scale
// that is missing, inverted or of the wrong power shows in the result.
constexpr double L = 50.0, G = 9.81, RHO = 1025.0;
constexpr double PI = 3.1415927;  // the constant of the input processing

// The same three scales go into the input, so that the references below and the processed values
// rest on equal numbers.
std::unique_ptr<KelvoInp> items() {
  auto in = kelvo::input::testing::solver_items();
  in->ALENGTH = static_cast<float>(L);
  in->GRAV = static_cast<float>(G);
  in->DENSITY = static_cast<float>(RHO);
  return in;
}

// The model frame of the tests: a shift (already / L) and three turns, none of them a quarter.
kelvo::panel_model::MeshTransform frame(bool rotate_first) {
  kelvo::panel_model::MeshTransform f;
  // The components differ in size and sign, so swapped axes or a shift added instead of subtracted
  // would move the points.
  f.x0 = 0.1f;
  f.y0 = -0.05f;
  f.z0 = 0.02f;
  f.angle_x = 0.1f;
  f.angle_y = -0.2f;
  f.angle_z = 0.3f;
  f.rotate_first = rotate_first;
  return f;
}

// A point of the input frame in metres, in working units in the model frame: p / L, then
// R (p - d) or, turned first, R p - d, with R = Rz(a3) Ry(a2) Rx(a1).
std::array<double, 3> placed(const kelvo::panel_model::MeshTransform& f, std::array<double, 3> p) {
  // The angles are widened from the float members and not written again as 0.1 or 0.3, so the
  // reference uses exactly the angle the processing gets.
  const double c1 = std::cos(double(f.angle_x)), s1 = std::sin(double(f.angle_x));
  const double c2 = std::cos(double(f.angle_y)), s2 = std::sin(double(f.angle_y));
  const double c3 = std::cos(double(f.angle_z)), s3 = std::sin(double(f.angle_z));
  const double R[3][3] = {{c2 * c3, s1 * s2 * c3 - c1 * s3, c1 * s2 * c3 + s1 * s3},
                          {c2 * s3, s1 * s2 * s3 + c1 * c3, c1 * s2 * s3 - s1 * c3},
                          {-s2, s1 * c2, c1 * c2}};
  const double d[3] = {f.x0, f.y0, f.z0};
  // The division comes before the shift because d is already in units of L.
  for (double& v : p) v /= L;
  if (!f.rotate_first)
    for (int i = 0; i < 3; ++i) p[i] -= d[i];
  std::array<double, 3> q{};
  for (int i = 0; i < 3; ++i) q[i] = R[i][0] * p[0] + R[i][1] * p[1] + R[i][2] * p[2];
  if (f.rotate_first)
    for (int i = 0; i < 3; ++i) q[i] -= d[i];
  return q;
}

// One working value against its reference: within single-precision rounding of the steps.
struct Value {
  std::string name;
  float actual;
  double expected;
};
void expect_all(const std::vector<Value>& values, const std::string& where) {
  // The tolerance is relative, for example 1.2e-5 for an expected 3.0. Below 1e-3 it stays fixed
  // at 4e-9, so that an expected zero does not demand exact equality.
  for (const Value& v : values)
    EXPECT_NEAR(v.actual, v.expected, 4e-6 * std::max(1e-3, std::fabs(v.expected))) << where << ": " << v.name;
}
void add_point(std::vector<Value>& v, const std::string& name, const float* xyz, const std::array<double, 3>& e) {
  // Indexing the literal picks the axis letter, which is appended to the name for the failure
  // message.
  for (int d = 0; d < 3; ++d) v.push_back({name + "xyz"[d], xyz[d], e[static_cast<std::size_t>(d)]});
}

TEST(InslvUnits, RuddersPropellersAndPressurePointsInWorkingUnitsAndTheModelFrame) {
  // The order of shift and turn matters for every point below, so each is placed both ways.
  for (const bool rotate_first : {false, true}) {
    auto in = items();
    const auto f = frame(rotate_first);
    in->SPEEDX = 5.0f;
    in->IRUD = 2;
    // Kept apart from the items, since the steps overwrite RUD_XR and the others in place and the
    // references need the values as given.
    const float rud[2][3] = {{-46.0f, 1.5f, -3.0f}, {-44.0f, -1.5f, -2.5f}};
    for (int i = 1; i <= 2; ++i) {
      in->RUD_XR(i) = rud[i - 1][0];
      in->RUD_YR(i) = rud[i - 1][1];
      in->RUD_ZR(i) = rud[i - 1][2];
      in->RUD_AR(i) = 12.0f * i;
      in->RUD_K2(i) = 0.7f;
      in->RUD_K3(i) = 2.5f;
      in->RUD_K4(i) = 0.4f;
      in->RUD_DRMAX(i) = 35.0f;
      in->RUD_RATEMAX(i) = 5.0f;
    }
    in->RUD_U(2) = 3.0f;  // given: kept; RUD_U(1) defaults from the speed
    in->TPILOT = 2.0f;
    in->XMTN_RUD = -40.0f;
    in->YMTN_RUD = 0.5f;
    in->ZMTN_RUD = 1.0f;
    in->NPROP = 1;
    in->XPROP(1) = -48.0f;
    in->YPROP(1) = 0.75f;
    in->ZPROP(1) = -3.5f;
    in->NPRESS = 2;
    const float press[2][3] = {{20.0f, 4.0f, -1.0f}, {-10.0f, -2.0f, -5.0f}};
    for (int i = 1; i <= 2; ++i) {
      in->XPRESS(i) = press[i - 1][0];
      in->YPRESS(i) = press[i - 1][1];
      in->ZPRESS(i) = press[i - 1][2];
    }
    in->TDPRS1 = 2.0f;
    in->TDPRS2 = 3.0f;
    auto r = run_case(rotate_first ? "rudders_turned_first" : "rudders_shifted_first", [&] {
      InslvContext c{6, 6, *in, f};
      inslv_waves_and_span(c);
      inslv_rudders_and_points(c);
    });
    ASSERT_EQ(r.status, -1) << r.listing;

    // s turns seconds into working time when multiplied; rates in 1/s are divided by it. sgl is
    // the speed scale.
    const double s = std::sqrt(G / L), sgl = std::sqrt(G * L);
    std::vector<Value> v;
    for (int i = 1; i <= 2; ++i) {
      const std::string n = "rudder " + std::to_string(i) + " ";
      const float at[3] = {in->RUD_XR(i), in->RUD_YR(i), in->RUD_ZR(i)};
      add_point(v, n, at, placed(f, {rud[i - 1][0], rud[i - 1][1], rud[i - 1][2]}));
      const float kept[3] = {inslv.rudder_input_pos(1, i), inslv.rudder_input_pos(2, i), inslv.rudder_input_pos(3, i)};
      // The stored input position is only divided by L, without shift or turn: -46 m gives -0.92.
      for (int d = 0; d < 3; ++d) v.push_back({n + "input position", kept[d], rud[i - 1][d] / L});
      // An area takes two powers of the length: 12 / 2500 = 0.0048 for the first rudder.
      v.push_back({n + "RUD_AR", in->RUD_AR(i), 12.0 * i / (L * L)});
      // The three coefficients scale differently: K2 as a time, K3 as a length and K4 as a rate.
      v.push_back({n + "RUD_K2", in->RUD_K2(i), 0.7 * s});
      v.push_back({n + "RUD_K3", in->RUD_K3(i), 2.5 / L});
      v.push_back({n + "RUD_K4", in->RUD_K4(i), 0.4 / s});
      v.push_back({n + "RUD_DRMAX", in->RUD_DRMAX(i), 35.0 * PI / 180.0});
      // Degrees to radians and then the time scale: 5 degrees per second is 0.0873 rad/s, which
      // becomes 0.197.
      v.push_back({n + "RUD_RATEMAX", in->RUD_RATEMAX(i), 5.0 * PI / 180.0 / s});
    }
    // The default is 1.2 times the ship's speed in working units, 6 / 22.15 = 0.271. The given
    // value of the second rudder passes through these steps unscaled.
    v.push_back({"RUD_U(1)", in->RUD_U(1), 1.2 * 5.0 / sgl});
    v.push_back({"RUD_U(2)", in->RUD_U(2), 3.0});
    v.push_back({"TPILOT", in->TPILOT, 2.0 * s});
    const float mtn[3] = {in->XMTN_RUD, in->YMTN_RUD, in->ZMTN_RUD};
    add_point(v, "rudder motion point ", mtn, placed(f, {-40.0, 0.5, 1.0}));
    const float prop[3] = {in->XPROP(1), in->YPROP(1), in->ZPROP(1)};
    add_point(v, "propeller ", prop, placed(f, {-48.0, 0.75, -3.5}));
    const float prop_kept[3] = {inslv.prop_input_pos(1, 1), inslv.prop_input_pos(2, 1), inslv.prop_input_pos(3, 1)};
    // As with the rudders, the copy in inslv keeps the input frame, while XPROP, YPROP and ZPROP
    // move to the model frame.
    add_point(v, "propeller input position ", prop_kept, {-48.0 / L, 0.75 / L, -3.5 / L});
    for (int i = 1; i <= 2; ++i) {
      const float p[3] = {in->XPRESS(i), in->YPRESS(i), in->ZPRESS(i)};
      add_point(v, "pressure point " + std::to_string(i) + " ", p, placed(f, {press[i - 1][0], press[i - 1][1], press[i - 1][2]}));
    }
    v.push_back({"TDPRS1", in->TDPRS1, 2.0 * s});
    v.push_back({"TDPRS2", in->TDPRS2, 3.0 * s});
    expect_all(v, rotate_first ? "turned first" : "shifted first");
  }
}

TEST(InslvUnits, MotionReferencePointIsTurnedAndKeptAsGiven) {
  for (const bool rotate_first : {false, true}) {
    auto in = items();
    const auto f = frame(rotate_first);
    in->XMTN = 10.0f;
    in->YMTN = -2.0f;
    in->ZMTN = 3.0f;
    InslvContext c{6, 6, *in, f};
    inslv_frame_and_points(c);
    std::vector<Value> v;
    // The items hold the point in the model frame, whereas mtn_input holds (0.2, -0.04, 0.06) in
    // the input frame. Both come from one call, so the copy must be taken before the turn.
    const float turned[3] = {in->XMTN, in->YMTN, in->ZMTN};
    add_point(v, "XMTN ", turned, placed(f, {10.0, -2.0, 3.0}));
    add_point(v, "mtn_input ", inslv.mtn_input, {10.0 / L, -2.0 / L, 3.0 / L});
    expect_all(v, rotate_first ? "turned first" : "shifted first");
  }
}

TEST(InslvUnits, TimesDampingAndViscosityInWorkingUnits) {
  auto in = items();
  in->TSTEP = 0.05f;
  in->VISCOSITY = 1.19e-6f;
  in->DAMP_FS(1) = 0.3f;
  // Entries 1, 50 and 100 are set, so a loop that ends early or starts late is noticed.
  in->DAMP_FS(50) = -2.0f;
  in->DAMP_FS(100) = 7.5f;
  struct Pair {
    int i, j;
    float value;
  };
  // The entries cover force, moment and mixed blocks. (2, 6) and (6, 2) differ in value and sign,
  // so swapped indices would show.
  const Pair linear[] = {{1, 1, 2.0e5f}, {2, 6, -3.0e6f}, {6, 2, 4.0e6f}, {4, 4, 5.0e8f}, {3, 5, 1.5e7f}};
  struct Triple {
    int i, j, k;
    float value;
  };
  // The first four entries share one value and move the rotation index through each position, so
  // only the scale of that position tells them apart.
  const Triple quad[] = {{1, 1, 1, 3.0e4f}, {4, 1, 1, 3.0e4f}, {1, 4, 1, 3.0e4f}, {1, 1, 4, 3.0e4f},
                         {5, 6, 2, -2.0e6f}, {6, 5, 5, 8.0e7f}, {2, 3, 6, 1.0e3f}};
  auto r = run_case("units_damping", [&] {
    InslvContext c{6, 6, *in, {}};
    inslv_waves_and_span(c);
    // The matrices are filled after inslv_waves_and_span and just before inslv_units_and_files,
    // which scales them. inslv_damping_and_mass is left out, so nothing but these values enters.
    inslv.LINEAR_DAMPING.fill(0.0f);
    for (const Pair& p : linear) inslv.LINEAR_DAMPING(p.i, p.j) = p.value;
    inslv.QUAD_DAMPING.resize(6, 6, 6);
    inslv.QUAD_DAMPING.fill(0.0f);
    for (const Triple& t : quad) inslv.QUAD_DAMPING(t.i, t.j, t.k) = t.value;
    inslv_units_and_files(c);
  });
  ASSERT_EQ(r.status, -1) << r.listing;

  const double s = std::sqrt(G / L), sgl = std::sqrt(G * L);
  // Power of L for a linear coefficient: 3 for force by translation, 5 for moment by rotation, 4
  // for the mixed ones. Entry (1, 1) is 2.0e5 / (0.443 * 1025 * 50^3) = 3.52e-3.
  const auto power = [](int i, int j) { return i <= 3 && j <= 3 ? 3 : i >= 4 && j >= 4 ? 5 : 4; };
  // A moment has one more power of L than a force, and a turning rate is scaled by s where a
  // velocity takes sgl. For (1, 1, 1) the divisor is RHO * L^2 = 2.56e6, which gives 0.0117.
  const auto force = [](int i) { return i <= 3 ? RHO * G * L * L * L : RHO * G * L * L * L * L; };
  const auto speed = [&](int i) { return i <= 3 ? sgl : s; };
  std::vector<Value> v = {
      {"TSTEP", in->TSTEP, 0.05 * s},
      {"VISCOSITY", in->VISCOSITY, 1.19e-6 / sgl / L},
      {"DAMP_FS(1)", in->DAMP_FS(1), 0.3 / s},
      {"DAMP_FS(50)", in->DAMP_FS(50), -2.0 / s},
      {"DAMP_FS(100)", in->DAMP_FS(100), 7.5 / s},
  };
  for (const Pair& p : linear)
    v.push_back({"LINEAR_DAMPING(" + std::to_string(p.i) + "," + std::to_string(p.j) + ")",
                 inslv.LINEAR_DAMPING(p.i, p.j), p.value / (s * RHO * std::pow(L, power(p.i, p.j)))});
  for (const Triple& t : quad)
    v.push_back({"QUAD_DAMPING(" + std::to_string(t.i) + "," + std::to_string(t.j) + "," + std::to_string(t.k) + ")",
                 inslv.QUAD_DAMPING(t.i, t.j, t.k), t.value / (force(t.i) / (speed(t.j) * speed(t.k)))});
  expect_all(v, "rigid");
  // Entries that were not set must stay exactly zero, so scaling may not spill into neighbours.
  EXPECT_EQ(inslv.LINEAR_DAMPING(1, 2), 0.0f);
  EXPECT_EQ(inslv.QUAD_DAMPING(2, 2, 2), 0.0f);
}

}  // namespace
