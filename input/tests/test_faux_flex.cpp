// The auxiliary forces of a body with flexible modes: turned in the x-z plane only, moments in
// the input frame only with prescribed motions, no forces of the wind-turbine program.
#include <gtest/gtest.h>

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

std::unique_ptr<KelvoInp> items() {
  auto in = std::make_unique<KelvoInp>();
  kelvo::input::set_kelvo_inp_defaults(*in);
  in->GRAV = 9.81f;
  in->DENSITY = 1025.0f;
  kelvo::input::inslv.sqrt_g_over_l = std::sqrt(9.81f);
  AUX_FORCE_TABLE = {};
  return in;
}

void run_flex(KelvoInp& in, const kelvo::panel_model::MeshTransform& f = {}) {
  InslvContext c{7, 6, in, f};
  c.flex = true;
  kelvo::input::inslv_aux_forces(c);
}

TEST(FlexAuxForces, LocationsTurnInTheXzPlaneOnly) {
  auto in = items();
  assign_text(in->FILE_FAUX, "f.dat");
  kelvo::panel_model::MeshTransform f;
  f.x0 = 1.0f;
  f.y0 = 2.0f;
  f.z0 = 3.0f;
  f.angle_x = 0.4f;  // no effect here
  f.angle_z = 0.9f;
  auto r = run_case("flex_points", [&] { run_flex(*in, f); }, {{"f.dat", "1\n4 5 6\n0 0 0\n0.0 1 2 3\n"}});
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_points(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_points(2, 1), 5.0f);
  EXPECT_FLOAT_EQ(AUX_FORCE_TABLE.faux_points(3, 1), 3.0f);
}

TEST(FlexAuxForces, MomentsInTheInputFrameNeedPrescribedMotions) {
  const char* file = "1\n0 0 0\n1 1 1\n0.0 1 2 3 4 5 6\n";
  for (const bool prescribed : {false, true}) {
    auto in = items();
    assign_text(in->FILE_FAUX, "f.dat");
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
  t->NAUXI = 2;
  auto rt = run_case("flex_tavi", [&] { run_flex(*t); }, {{"tavi.dat", "0.0 1 2 3 4 5 6 1 2 3 4 5 6\n"}});
  EXPECT_EQ(rt.status, -1) << rt.listing;
  EXPECT_EQ(AUX_FORCE_TABLE.nfaux, 2);
  EXPECT_EQ(rt.listing.find("WARNING: Tavi prescribed auxiliary forces file is missing!"), std::string::npos);
  EXPECT_EQ(rt.listing.rfind(" WARNING: Tavi prescribed auxiliary forces\n", 0), 0u) << rt.listing;
  int lines = 0;
  for (char ch : rt.listing) lines += ch == '\n';
  EXPECT_EQ(lines, 7);

  auto none = items();
  assign_text(none->FILE_FAUX_TAVI, "tavi.dat");
  auto rn = run_case("flex_tavi_none", [&] { run_flex(*none); }, {{"tavi.dat", "0.0 1 2 3 4 5 6\n"}});
  EXPECT_EQ(rn.status, 0);
  EXPECT_NE(rn.listing.find("are neither defined by a file nor"), std::string::npos);
}
}  // namespace
