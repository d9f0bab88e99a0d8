/*
 * Runs the later steps of the solver's input processing, from damping and mass to rudders, units
 * and run files, and the flexible variant as a whole. Where steps are called one by one,
 * inslv_waves_and_span comes first and the following steps share its InslvContext, the KelvoInp
 * converted in place and the global inslv. run_case returns a status, the listing and the debug
 * text; -1 means the steps came to their end and 0 that they stopped the run. Steps left out of a
 * test leave their items unconverted, which some inputs allow for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "run_helpers.hpp"

namespace {
using namespace kelvo::input;
using kelvo::input::testing::run_case;
// The marker of an item that was not given; it has to come through scaling and shifting unchanged.
constexpr float M = std::numeric_limits<float>::max();

std::unique_ptr<KelvoInp> items() { return kelvo::input::testing::solver_items(); }


TEST(InslvSteps, DampingOutputStepsAndMass) {
  auto in = items();
  for (int i = 1; i <= 5; ++i) in->DAMPCOF(i) = 0.05f;
  // The large sixth value is taken as a damping matrix entry: it moves to LINEAR_DAMPING(6, 6) and
  // its coefficient is zeroed, so it is not counted twice. The five values of 0.05 stay
  // coefficients.
  in->DAMPCOF(6) = 20.0f;
  in->TIMWP1 = 1.0f;
  in->WPSTEP = 0.05f;
  in->MASS = 2050.0f;
  in->MODE = 1;
  auto r = run_case("damping", [&] {
    InslvContext c{6, 6, *in, {}};
    inslv_waves_and_span(c);
    inslv_damping_and_mass(c);
  });
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(inslv.LINEAR_DAMPING(6, 6), 20.0f);
  EXPECT_EQ(in->DAMPCOF(6), 0.0f);
  EXPECT_EQ(in->DAMPCOF(5), 0.05f);
  EXPECT_EQ(inslv.anim_first_step, 10);
  // An output interval of 0.05 s still gives one step, not zero.
  EXPECT_EQ(inslv.anim_step_interval, 1);
  EXPECT_NE(r.listing.find("WARNING: THIS FEATURE IS NOT OFFICIALLY SUPPORTED BY KELVO."), std::string::npos) << r.listing;
  EXPECT_FLOAT_EQ(inslv.displaced_volume, 2.0f);  // 2050 / 1025
  EXPECT_NE(r.debug.find("Enter MASSMT..."), std::string::npos);
}

TEST(InslvSteps, MassItemsInWorkingUnitsWithTheLengthScale) {
  // a body of L = 10: the matrix from the mass items is that of L = 1 with m / L^3 and r / L
  for (const float L : {1.0f, 10.0f}) {
    auto in = items();
    in->ALENGTH = L;
    in->MASS = 2050.0f * L * L * L;
    // inslv_frame_and_points, which would divide the centre of gravity by ALENGTH, is not called
    // in this test.
    in->ZCG = -0.5f;  // already in units of L
    in->MODE = 0;
    kelvo::FArray<float, 1> gyration(100);
    gyration(1) = 0.4f * L;
    gyration(2) = 2.5f * L;
    gyration(3) = 2.5f * L;
    auto r = run_case("mass_items" + std::to_string(static_cast<int>(L)), [&] {
      InslvContext c{6, 6, *in, {}};
      c.gyration = &gyration;
      inslv_waves_and_span(c);
      inslv_damping_and_mass(c);
    });
    ASSERT_EQ(r.status, -1) << r.listing;
    // This M is the mass matrix and hides the marker M of the file within the loop.
    const auto& M = inslv.body.mass;
    const double m = 2.0;  // 2050 / 1025
    EXPECT_FLOAT_EQ(M(1, 1), static_cast<float>(m)) << L;
    EXPECT_FLOAT_EQ(M(1, 5), static_cast<float>(m * -0.5)) << L;
    // Parallel axes: 2 * (0.16 + 0.25) = 0.82 in roll and 2 * (6.25 + 0.25) = 13 in pitch, the
    // 0.25 being ZCG squared.
    EXPECT_FLOAT_EQ(M(4, 4), static_cast<float>(m * (0.4 * 0.4 + 0.25))) << L;
    EXPECT_FLOAT_EQ(M(5, 5), static_cast<float>(m * (2.5 * 2.5 + 0.25))) << L;
    EXPECT_FLOAT_EQ(inslv.displaced_volume, static_cast<float>(m)) << L;
  }
}

TEST(InslvSteps, ZeroMassStopsAFreeBodyOnly) {
  // A free body needs a mass to be accelerated, so MODE 0 stops; in MODE 1 the motion is
  // prescribed and the run goes on.
  for (const int mode : {0, 1}) {
    auto in = items();
    in->MODE = mode;
    auto r = run_case("zero_mass" + std::to_string(mode), [&] {
      InslvContext c{6, 6, *in, {}};
      inslv_waves_and_span(c);
      inslv_damping_and_mass(c);
    });
    EXPECT_EQ(r.status, mode == 0 ? 0 : -1);
    EXPECT_EQ(r.listing.find("ERROR: Zero mass matrix due to improperly specified parameters") != std::string::npos,
              mode == 0)
        << r.listing;
  }
}

TEST(InslvSteps, LoadCutsInTheModelFrame) {
  // with the mass file the boxes stay in the input frame; without it the given bounds move
  for (const bool loutglo : {true, false}) {
    auto in = items();
    in->LOUTGLO = loutglo;
    in->ALENGTH = 2.0f;
    // A forced mode, because a free body without mass would stop the run as in the test above.
    in->MODE = 1;
    in->NLOAD1 = 1;
    in->XLOAD1(1, 1) = 10.0f;
    in->ZSHEAR1(1) = 4.0f;
    in->BOXLOAD1(1, 1) = 10.0f;  // lower x given; the others left at the marker
    kelvo::panel_model::MeshTransform f;
    f.x0 = 1.0f;  // already / L
    InslvContext c{6, 6, *in, f};
    auto r = run_case(loutglo ? "cuts_mass_file" : "cuts_items", [&] {
      inslv_waves_and_span(c);
      inslv_damping_and_mass(c);
    });
    EXPECT_EQ(r.status, -1) << r.listing;
    EXPECT_FLOAT_EQ(in->XLOAD1(1, 1), 4.0f);  // 10 / 2 - 1
    EXPECT_FLOAT_EQ(in->ZSHEAR1(1), 2.0f);
    // The lower bound is always divided by L, 10 / 2 = 5; the shift by 1 follows only when LOUTGLO
    // is false.
    EXPECT_FLOAT_EQ(in->BOXLOAD1(1, 1), loutglo ? 5.0f : 4.0f);
    EXPECT_EQ(in->BOXLOAD1(2, 1), M);   // open sides keep the marker through the scaling
    EXPECT_EQ(in->BOXLOAD1(3, 1), M);
  }
}

TEST(InslvSteps, RuddersSpringsAndPoints) {
  auto in = items();
  in->IRUD = 1;
  in->SPEEDX = 0.0f;
  // Shorter than the time step, so it is raised to TSTEP and then scaled: 0.05 * sqrt(9.81 / 100)
  // = 0.0157.
  in->TPILOT = 0.01f;
  in->TSTEP = 0.05f;
  in->T_NATURAL(3) = 30.0f;
  in->NPRESS = 0;
  in->FILEPRESS.replace(0, 5, "p.dat");
  in->ALENGTH = 100.0f;
  in->X_GRN = 50.0f;
  kelvo::panel_model::MeshTransform f;
  f.x0 = 0.1f;
  auto r = run_case("rudders", [&] {
    InslvContext c{6, 6, *in, f};
    inslv_waves_and_span(c);
    inslv_rudders_and_points(c);
  });
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_NE(r.listing.find("WARNING: Rudder is used at zero forward speed."), std::string::npos);
  // The default inflow speed follows from the ship's speed, which is zero here.
  EXPECT_EQ(in->RUD_U(1), 0.0f);
  EXPECT_FLOAT_EQ(in->TPILOT, 0.05f * std::sqrt(9.81f / 100.0f));
  EXPECT_EQ(inslv.spring_flag, 4);
  // With no pressure points the file name is replaced by 0, so the name given above is not used.
  EXPECT_EQ(in->FILEPRESS.substr(0, 2), "0 ");
  // 50 / 100 - 0.1, the length scale first and then the frame's shift.
  EXPECT_FLOAT_EQ(in->X_GRN, 0.4f);

  auto many = items();
  many->NWEL = 101;
  auto w = run_case("too_many_wave_points", [&] {
    InslvContext c{6, 6, *many, {}};
    inslv_waves_and_span(c);
    inslv_rudders_and_points(c);
  });
  EXPECT_EQ(w.status, 0);
  EXPECT_NE(w.debug.find("ERROR: Too many wave elevation points are given         101"), std::string::npos) << w.debug;
  // the reason of the stop on the listing too, where the run's end is read
  EXPECT_NE(w.listing.find("ERROR: Too many wave elevation points are given         101"), std::string::npos)
      << w.listing;
}

TEST(InslvSteps, SwitchesUnitsAndRunFiles) {
  auto in = items();
  in->ALENGTH = 100.0f;
  in->SVEL0(4) = 1.0f;
  in->MOR_TOPSEL = 0;
  in->ILOUT.fill(1);
  in->IFOUT.fill(1);
  in->FILE_SLAM.replace(0, 10, "DumpNoCalc");
  auto r = run_case("units", [&] {
    InslvContext c{6, 6, *in, {}};
    inslv_waves_and_span(c);
    inslv_rudders_and_points(c);
    inslv_units_and_files(c);
    EXPECT_TRUE(kelvo::fio::unit_is_open(inslv.slam_dump_unit));
    EXPECT_TRUE(kelvo::fio::unit_is_open(inslv.slam_earth_unit));
  });
  EXPECT_EQ(r.status, -1) << r.listing;
  // One degree per second is 0.01745 rad/s, divided by sqrt(9.81 / 100) = 0.3132.
  EXPECT_NEAR(in->SVEL0(4), 0.05572f, 1e-5f);
  EXPECT_EQ(in->ILOUT(11), 0);
  EXPECT_EQ(in->IFOUT(11), 0);
  // Output 33 is cleared in IFOUT only; ILOUT keeps it. The flexible variant below keeps it in
  // IFOUT as well.
  EXPECT_EQ(in->IFOUT(33), 0);
  EXPECT_EQ(in->ILOUT(33), 1);
  // The deep-water value must not be scaled: divided by ALENGTH it would be -0.01.
  EXPECT_EQ(namelist_module.SEA_DEPTH, -1.0f);
  EXPECT_NE(r.debug.find("Input read successfully"), std::string::npos);

  // the dump file for every value beginning "Dump"; the position file of section 1 whenever
  // slamming is on, for the slamming step as for the dump alone
  struct SlamCase {
    const char* FILE_SLAM;
    bool dump, earth;
  };
  const SlamCase slam_cases[] = {
      {"0", false, false}, {"Dump1", true, true}, {"DumpNoCalc", true, true}, {"sections/2dbem001.cs", false, true}};
  for (const auto& sc : slam_cases) {
    auto d1 = items();
    d1->FILE_SLAM.replace(0, std::string_view(sc.FILE_SLAM).size(), sc.FILE_SLAM);
    // The folder name is built from the flags and the length of the value, as one value contains a
    // slash. The lengths 1, 5, 10 and 20 keep the names distinct.
    auto r1 = run_case(std::string("slam_units_") + (sc.dump ? "d" : "") + (sc.earth ? "e" : "") +
                           std::to_string(std::string_view(sc.FILE_SLAM).size()),
                       [&] {
                         InslvContext c{6, 6, *d1, {}};
                         inslv_waves_and_span(c);
                         inslv_units_and_files(c);
                         // A unit number of 0 stands for a file that was not opened.
                         EXPECT_EQ(inslv.slam_dump_unit != 0, sc.dump) << sc.FILE_SLAM;
                         EXPECT_EQ(inslv.slam_earth_unit != 0, sc.earth) << sc.FILE_SLAM;
                         if (sc.earth) {
                           EXPECT_TRUE(kelvo::fio::unit_is_open(inslv.slam_earth_unit)) << sc.FILE_SLAM;
                           EXPECT_EQ(kelvo::fio::INQUIRE_UNIT(inslv.slam_earth_unit).name, "slam_earth_pos1.dat");
                         }
                       });
    EXPECT_EQ(r1.status, -1) << sc.FILE_SLAM << r1.listing;
  }
}

TEST(InslvFlex, DifferencesFromTheRigidVariant) {
  auto in = items();
  // Seven modes: the six rigid ones and one flexible mode.
  allocate_body_matrices(inslv.body, 7, 0, 0, 0);
  in->TIMWP1 = 500.0f;  // accepted by the flexible variant
  in->MASS = 2050.0f;
  in->MODE = 1;
  in->MOR_TOPSEL = 0;
  in->IFOUT.fill(1);
  in->DAMP_FS(1) = 3.0f;
  in->SDIS0(4) = 180.0f;
  auto r = run_case("flex", [&] {
    InslvContext c{7, 6, *in, {}};
    INSLV_FLEX(c);
  });
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(in->IFOUT(33), 1);
  // The rigid steps would divide this by sqrt(g / L), giving about 0.96; here it stays as given.
  EXPECT_EQ(in->DAMP_FS(1), 3.0f);
  EXPECT_FLOAT_EQ(in->SDIS0(4), 3.1415927f);
  EXPECT_FLOAT_EQ(inslv.displaced_volume, 2.0f);

  auto l = items();
  l->ALENGTH = 10.0f;
  auto r10 = run_case("flex_scale", [&] {
    InslvContext c{7, 6, *l, {}};
    INSLV_FLEX(c);
  });
  // The flexible variant takes no length scale, so it stops instead of mixing scaled and unscaled
  // values.
  EXPECT_EQ(r10.status, 0);
  EXPECT_NE(r10.listing.find("needs ALENGTH = 1"), std::string::npos);
}
}  // namespace
