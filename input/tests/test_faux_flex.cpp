// The auxiliary forces of a body with flexible modes: turned in the x-z plane only, moments in
// the input frame only with prescribed motions, no forces of the wind-turbine program.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "input/detail.hpp"
#include "input/faux.hpp"
#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "run_helpers.hpp"

namespace {
using kelvo::input::AUX_FORCE_TABLE;
using kelvo::input::InslvContext;
using kelvo::input::KelvoInp;
using kelvo::input::detail::assign_text;
using kelvo::input::testing::run_case;

// Gives a test its inputs at their defaults, then sets gravity and density, on which the stored
// table values depend. The auxiliary force table is global and outlives a test, so it is emptied
// here; call this before each run, or the results of the last one could pass for new ones.
std::unique_ptr<KelvoInp> items() {
  auto in = std::make_unique<KelvoInp>();
  kelvo::input::set_kelvo_inp_defaults(*in);
  in->GRAV = 9.81f;
  in->DENSITY = 1025.0f;
  kelvo::input::inslv.sqrt_g_over_l = std::sqrt(9.81f);
  AUX_FORCE_TABLE = {};
  return in;
}

// The model frame of the location tests: an origin (1, 2, 3), turns about x and z that the
// flexible variant does not use, and the second angle a2.
kelvo::panel_model::MeshTransform frame_turned_by(float a2) {
  kelvo::panel_model::MeshTransform f;
  f.x0 = 1.0f;
  f.y0 = 2.0f;
  f.z0 = 3.0f;
  f.angle_x = 0.4f;
  f.angle_y = a2;
  f.angle_z = 0.9f;
  return f;
}

// Runs the flexible variant on unit 6. The flag must be set before the call, as the context
// carries it into inslv_aux_forces.
void run_flex(KelvoInp& in, const kelvo::panel_model::MeshTransform& f = {}) {
  InslvContext c{7, 6, in, f};
  c.flex = true;
  kelvo::input::inslv_aux_forces(c);
}

TEST(FlexAuxForces, LocationsTurnInTheXzPlaneOnly) {
  auto in = items();
  assign_text(in->FILE_FAUX, "f.dat");
  const kelvo::panel_model::MeshTransform f = frame_turned_by(0.0f);
  // The file holds the number of points, one location, a line of three switches and a record of
  // time and forces. The switches are zero here, so this test looks at the location alone.
  auto r = run_case("flex_points", [&] { run_flex(*in, f); }, {{"f.dat", "1\n4 5 6\n0 0 0\n0.0 1 2 3\n"}});
  EXPECT_EQ(r.status, -1) << r.listing;
  // With a2 = 0 only the shift is left: x = 4 - 1 = 3 and z = 6 - 3 = 3. y stays 5, not 5 - 2, and
  // the turns of 0.4 and 0.9 must leave no trace.
  EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_points(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_points(2, 1), 5.0f);
  EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_points(3, 1), 3.0f);
}

TEST(FlexAuxForces, LocationsAndForcesTurnByTheSecondAngleAtAnyAngle) {
  // x' = (x - x0) cos a2 + (z - z0) sin a2, z' = (z - z0) cos a2 - (x - x0) sin a2, y kept;
  // forces given in the input frame turn the same way, without the shift
  const double points[2][3] = {{4, 5, 6}, {-7, 0.5, 2}};
  const double forces[2][3] = {{1, 2, 3}, {-4, 5, 6}};
  // The angles take in both signs and one beyond a quarter turn, where the cosine is negative, so
  // a wrong sign or swapped sine and cosine shows up.
  for (const double a2 : {0.5, -1.2, 2.8}) {
    auto in = items();
    assign_text(in->FILE_FAUX, "f.dat");
    const kelvo::panel_model::MeshTransform f = frame_turned_by(static_cast<float>(a2));
    auto r = run_case("flex_turn", [&] { run_flex(*in, f); },
                      {{"f.dat", "2\n4 5 6\n-7 0.5 2\n1 0 0\n0.0 1 2 3 -4 5 6\n"}});
    ASSERT_EQ(r.status, -1) << r.listing;
    // The table holds forces divided by density times gravity; multiplying by this product brings
    // them back to the units of the file.
    const double c = std::cos(a2), s = std::sin(a2), unit = 1025.0 * 9.81;
    for (int i = 1; i <= 2; ++i) {
      const double* p = points[i - 1];
      const double* q = forces[i - 1];
      // For a2 = 0.5 the point (4, 5, 6) goes to x = 3 * 0.8776 + 3 * 0.4794 = 4.071, y = 5 and z
      // = 2.633 - 1.438 = 1.194.
      const double expected_point[3] = {(p[0] - 1) * c + (p[2] - 3) * s, p[1], (p[2] - 3) * c - (p[0] - 1) * s};
      const double expected_force[3] = {q[0] * c + q[2] * s, q[1], q[2] * c - q[0] * s};
      for (int d = 1; d <= 3; ++d) {
        EXPECT_NEAR(AUX_FORCE_TABLE.faux_points(d, i), expected_point[d - 1], 2e-6 * 10) << a2 << ": point " << i << "," << d;
        EXPECT_NEAR(AUX_FORCE_TABLE.faux_table(d, i, 1) * unit, expected_force[d - 1], 2e-6 * 10)
            << a2 << ": force " << i << "," << d;
      }
    }
  }
}

TEST(FlexAuxForces, MomentsInTheInputFrameNeedPrescribedMotions) {
  const char* file = "1\n0 0 0\n1 1 1\n0.0 1 2 3 4 5 6\n";
  for (const bool prescribed : {false, true}) {
    auto in = items();
    assign_text(in->FILE_FAUX, "f.dat");
    // The two passes differ in this name alone. No m.dat is handed to the run, so a name that is
    // not blank is what counts as prescribed motion.
    if (prescribed) assign_text(in->FILEPMOT, "m.dat");
    kelvo::panel_model::MeshTransform f;
    f.angle_y = 1.5707964f;  // a quarter turn: fx' = fz, fz' = -fx
    auto r = run_case(prescribed ? "moments_prescribed" : "moments_free", [&] { run_flex(*in, f); }, {{"f.dat", file}});
    EXPECT_EQ(r.status, prescribed ? -1 : 0) << r.listing;
    if (!prescribed) {
      EXPECT_NE(r.listing.find("ERROR: Auxiliary moments given in input system can not be used on RHS of"),
                std::string::npos);
      continue;
    }
    const float unit = 1025.0f * 9.81f;
    // The force (1, 2, 3) becomes (3, 2, -1) and is then divided by 1025 * 9.81 = 10055.25, so the
    // entries are near 3e-4, 2e-4 and -1e-4, far above the tolerance.
    EXPECT_NEAR(AUX_FORCE_TABLE.faux_table(1, 1, 1), 3.0f / unit, 1e-9f);
    EXPECT_NEAR(AUX_FORCE_TABLE.faux_table(3, 1, 1), -1.0f / unit, 1e-9f);
    EXPECT_NEAR(AUX_FORCE_TABLE.faux_table(2, 1, 1), 2.0f / unit, 1e-9f);
  }
}

TEST(FlexAuxForces, SourcesOfTheFlexibleVariant) {
  auto v = items();
  assign_text(v->FILE_FAUX_VANTOR, "turbine");
  auto rv = run_case("flex_vantor", [&] { run_flex(*v); });
  EXPECT_EQ(rv.status, -1);
  EXPECT_EQ(AUX_FORCE_TABLE.nfaux, 0);
  EXPECT_EQ(rv.listing, "");

  auto t = items();
  assign_text(t->FILE_FAUX_TAVI, "tavi.dat");
  // This file has no header line, so the number of points comes from NAUXI: one time and 2 * 6
  // values make the 13 numbers of the record.
  t->NAUXI = 2;
  auto rt = run_case("flex_tavi", [&] { run_flex(*t); }, {{"tavi.dat", "0.0 1 2 3 4 5 6 1 2 3 4 5 6\n"}});
  EXPECT_EQ(rt.status, -1) << rt.listing;
  EXPECT_EQ(AUX_FORCE_TABLE.nfaux, 2);
  EXPECT_EQ(rt.listing.find("WARNING: Tavi prescribed auxiliary forces file is missing!"), std::string::npos);
  // A search backwards from position 0 can only match at the start, so this asks that the listing
  // begins with the warning.
  EXPECT_EQ(rt.listing.rfind(" WARNING: Tavi prescribed auxiliary forces\n", 0), 0u) << rt.listing;
  int lines = 0;
  for (char ch : rt.listing) lines += ch == '\n';
  EXPECT_EQ(lines, 7);

  // The same source without NAUXI leaves the number of points unknown, and the run stops with
  // status 0.
  auto none = items();
  assign_text(none->FILE_FAUX_TAVI, "tavi.dat");
  auto rn = run_case("flex_tavi_none", [&] { run_flex(*none); }, {{"tavi.dat", "0.0 1 2 3 4 5 6\n"}});
  EXPECT_EQ(rn.status, 0);
  EXPECT_NE(rn.listing.find("are neither defined by a file nor"), std::string::npos);
}
}  // namespace
