// Viscous damping with the metacentric check, and the damping of the start-up ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/forces/fviscous.hpp"
#include "solver/forces/tests/force_rig.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::ForceRig;

// A free-floating body of volume V = 2: roll and pitch restoring 2 * 3 = 6 over V give a
// height of 3 - ZCG.
struct FreeBody : ForceRig {
  // The two periods are placeholders that no formula here yields, so a later test can tell a
  // recomputed period from a kept one by comparing with 7.5 and 8.5. Mass plus added mass is 8 in
  // roll and 16 in pitch, the inertias the expected values use.
  FreeBody() {
    items.MODE = 0;
    c.displaced_volume = 2.0f;
    c.restoring(4, 4) = 6.0f, c.restoring(5, 5) = 6.0f, c.restoring(3, 3) = 4.0f;
    c.mass(4, 4) = 6.0f, c.added_mass(4, 4) = 2.0f;
    c.mass(5, 5) = 10.0f, c.added_mass(5, 5) = 6.0f;
    items.T_NATURAL(4) = 7.5f, items.T_NATURAL(5) = 8.5f;
  }
};

TEST(Fviscous, NaturalPeriodsAndDampingCoefficients) {
  FreeBody r;
  auto& in = r.items;
  in.ZCG = 1.0f;  // GMt = GMl = 2
  in.DAMPCOF(3) = 0.1f, in.DAMPCOF(4) = 0.05f, in.DAMPCOF(1) = 0.3f, in.DAMPCOF(5) = 0.02f;
  r.c.add_rest(1, 1) = 9.0f;
  in.VDAMP = 0.01f, in.VDAMP_NL = 0.2f, in.VDAMPP = 0.03f, in.VDAMPP_NL = 0.4f;
  // Each mode gets its own velocity, so a force computed from another mode's velocity would show
  // up in the comparison.
  for (int i = 1; i <= 6; ++i) r.c.svel(5, i) = 0.1f * static_cast<float>(i);
  r.c.svel(4, 3) = 100.0f;  // level 4 is never used
  FVISCOUS(r.c, r.f);
  const double twopi = 6.2831855, V = 2, gm = 2;
  // The period is 2 pi sqrt(I / (GM V)): roll gives 2 pi sqrt(8 / 4) = 8.886, pitch 2 pi sqrt(16 /
  // 4) = 12.566.
  const double troll = twopi * std::sqrt(8.0 / (gm * V)), tpitch = twopi * std::sqrt(16.0 / (gm * V));
  EXPECT_NEAR(in.T_NATURAL(4), troll, 1e-5 * troll);
  EXPECT_NEAR(in.T_NATURAL(5), tpitch, 1e-5 * tpitch);
  // Surge has its stiffness from the additional restoring, 9, so b1 = 0.3 * 2 * 3 = 1.8; heave has
  // it from the hydrostatic restoring, 4, so b3 = 0.1 * 2 * 2 = 0.4.
  const double b1 = 0.3 * 2 * std::sqrt(9.0 * 1.0), b3 = 0.1 * 2 * std::sqrt(4.0 * 1.0);
  // The linear fractions VDAMP and DAMPCOF add up, and the nonlinear one is scaled by speed times
  // period over 2 pi. For pitch below: 16 * (0.05 + 0.5 * 0.4 * 2) = 7.2, so the moment at
  // velocity 0.5 is -3.6.
  const double b4 = 2 * std::sqrt(gm * 8 * V) * (0.01 + 0.05 + 0.4 * 0.2 * troll / twopi);
  const double b5 = 2 * std::sqrt(gm * 16 * V) * (0.02 + 0.03 + 0.5 * 0.4 * tpitch / twopi);
  // Modes 2 and 6 have no damping coefficient set, so their force must be zero although both are
  // moving.
  const double want[6] = {-b1 * 0.1, 0, -b3 * 0.3, -b4 * 0.4, -b5 * 0.5, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(r.f.FV(i), want[i - 1], 1e-5 * (1 + std::fabs(want[i - 1]))) << i;
}

// Which runs stop on a negative metacentric height, and which natural periods are kept.
TEST(Fviscous, MetacentricCheckAndKeptPeriods) {
  struct Case {
    const char* name;
    int mode;
    float zcg;
    int mffb4, mffb5;
    bool stops;
    bool periods_change;
  };
  const Case cases[] = {
      {"negative, free roll", 0, 4.0f, 1, 0, true, false},
      {"negative, free pitch", 0, 4.0f, 0, 1, true, false},
      {"negative, roll and pitch fixed", 0, 4.0f, 0, 0, false, true},
      {"zero height keeps the periods", 0, 3.0f, 1, 1, false, false},
      {"forced motion never checks", 1, 4.0f, 1, 1, false, false},
      {"positive", 0, 1.0f, 1, 1, false, true},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    FreeBody r;
    r.items.MODE = cs.mode;
    r.items.ZCG = cs.zcg;
    r.items.MFFB(4) = cs.mffb4, r.items.MFFB(5) = cs.mffb5;
    r.items.DAMPCOF(4) = 0.1f;
    r.c.svel(5, 4) = 1.0f;
    // The listing unit is opened on the null device inside the run, so the error text of the
    // stopping cases is discarded.
    r.c.lis = 77;
    // A stop leaves the callable before this flag is set, so the flag and the exit status together
    // separate a stop from a normal return.
    bool returned = false;
    const int status = run_to_exit_status([&] {
      fio::OpenSpec spec;
      spec.file = "/dev/null";
      ASSERT_EQ(fio::OPEN(77, spec), 0);
      FVISCOUS(r.c, r.f);
      returned = true;
    });
    EXPECT_EQ(returned, !cs.stops);
    EXPECT_EQ(status, cs.stops ? 1 : 0);
    if (cs.stops) continue;
    EXPECT_EQ(r.items.T_NATURAL(4) != 7.5f, cs.periods_change);
    EXPECT_EQ(r.items.T_NATURAL(5) != 8.5f, cs.periods_change);
    // With roll and pitch fixed the height is -1 and the run goes on; a root taken of that
    // negative product would give NaN and fail here.
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(std::isfinite(r.f.FV(i))) << i;
    // Roll has both a coefficient and a velocity, so zero here means forced motion skips the
    // damping altogether.
    if (cs.mode != 0) {
      for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.f.FV(i), 0.0f);
    }
  }
}

class FviscousStop : public test::InScratchDir {};

TEST_F(FviscousStop, MessageGivesBothHeights) {
  FreeBody r;
  r.items.ZCG = 4.0f;  // GMt = GMl = -1
  const int s = test::run_with_listing("listing.txt", [&] { FVISCOUS(r.c, r.f); });
  EXPECT_EQ(s, 0);
  const auto lines = test::lines_of("listing.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " ERROR: Error detected in FVISCOUS");
  EXPECT_EQ(lines[1].rfind(" Transverse and longitudinal Metacentric height = ", 0), 0u);
  float gmt = 0, gml = 0;
  // The label checked above is 50 characters long, so parsing starts right at the first number.
  ASSERT_EQ(std::sscanf(lines[1].c_str() + 50, "%f %f", &gmt, &gml), 2);
  EXPECT_EQ(gmt, -1.0f);
  EXPECT_EQ(gml, -1.0f);
}

TEST(StartupDamping, TaperOverTheRamp) {
  struct Case {
    float frac, taper;
  };
  // The taper is 1 up to 0.7 of the ramp and 0 from its end on. At 0.85, halfway between, it is
  // 0.5: t = 17 of 20.
  const Case cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.699f, 1.0f}, {0.85f, 0.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
  for (const auto& cs : cases) EXPECT_NEAR(startup_taper(cs.frac * 20.0f, 20.0f), cs.taper, 1e-6) << cs.frac;
  // The midpoint alone doesn't fix the shape of the taper; this adds that it falls between 0.75
  // and 0.95.
  EXPECT_GT(startup_taper(0.75f * 20, 20), startup_taper(0.95f * 20, 20));
}

TEST(StartupDamping, CoefficientsFromTargetPeriodsOrExistingStiffness) {
  struct Case {
    const char* name;
    float t_natural, kh, frac;
    double coef;  // without the taper
  };
  const double twopi = 6.2831855, m = 3;
  // A period above 0.01 sets the coefficient 2 m (2 pi / T) = 18.85 and the stiffness is ignored.
  // Otherwise it is 2 sqrt(m k) = 2 sqrt(15) = 7.75, and a negative m k falls back to 1.
  const Case cases[] = {
      {"target period", 2.0f, 5.0f, 0.2f, 2 * m * twopi / 2.0},
      {"period at the threshold", 0.01f, 5.0f, 0.2f, 2 * std::sqrt(m * 5.0)},
      {"no period", 0.0f, 5.0f, 0.2f, 2 * std::sqrt(m * 5.0)},
      {"negative product", 0.0f, -5.0f, 0.2f, 1.0},
      {"half taper", 2.0f, 5.0f, 0.85f, 2 * m * twopi / 2.0},
      {"after the ramp", 2.0f, 5.0f, 1.0f, 2 * m * twopi / 2.0},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    ForceRig r(7);
    r.items.ISMOOTH = 1;
    r.c.ramp_duration = 10.0f;
    r.c.t = cs.frac * 10.0f;
    const int mode = 7;  // a flexible mode: no additional restoring
    r.c.mass(mode, mode) = 2.0f, r.c.added_mass(mode, mode) = 1.0f, r.c.restoring(mode, mode) = cs.kh;
    r.items.T_NATURAL(mode) = cs.t_natural;
    r.items.DAMPRAMP(mode) = 0.5f;
    r.c.svel(4, mode) = 2.0f;  // stage 1: level 4
    r.c.stage = 1;
    startup_damping_force(r.c, r.f, 4);
    // The 0.5 holds just for the fraction 0.85; a new case between 0.7 and 1 needs its own taper
    // value.
    const double taper = cs.frac < 0.7f ? 1.0 : (cs.frac >= 1.0f ? 0.0 : 0.5);
    const double want = -0.5 * taper * cs.coef * 2;  // DAMPRAMP, taper, coefficient, velocity
    EXPECT_NEAR(r.f.startup_damping(mode), want, 1e-5 * (1 + std::fabs(want)));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.f.startup_damping(i), 0.0f);  // at rest
  }
}

TEST(StartupDamping, OffWithoutSmoothing) {
  ForceRig r;
  r.items.ISMOOTH = 0;
  r.c.ramp_duration = 10.0f, r.c.t = 1.0f;
  r.items.DAMPRAMP(3) = 1.0f;
  r.c.restoring(3, 3) = 4.0f;
  r.c.svel(5, 3) = 1.0f;
  startup_damping_force(r.c, r.f, 5);
  EXPECT_EQ(r.f.startup_damping(3), 0.0f);
  // Only the switch changes between the two calls, so the first zero is due to it and not to the
  // time, stiffness or velocity. The force then opposes the positive velocity.
  r.items.ISMOOTH = 1;
  startup_damping_force(r.c, r.f, 5);
  EXPECT_LT(r.f.startup_damping(3), 0.0f);
}

}  // namespace
}  // namespace kelvo::solver
