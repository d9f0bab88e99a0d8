// The deck-flow Riemann solver against an independent exact solution of the shallow-water
// Riemann problem (star depth by bisection on the two wave curves, then the classical sampling):
// dam breaks onto wet and dry beds, still water, a wall reflection, colliding and parting streams.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>

#include "platform/fio.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

struct Exact {
  double h, u;
};

// Wave curve of one side: the velocity jump across a wave from depth hk to depth h.
double wave_curve(double g, double h, double hk) {
  // A shallower state is reached through a rarefaction, so the result is zero or negative. This
  // branch also takes h = 0, giving -2 sqrt(g hk), which the shock formula below could not because
  // it divides by h.
  if (h <= hk) return 2.0 * (std::sqrt(g * h) - std::sqrt(g * hk));
  return (h - hk) * std::sqrt(0.5 * g * (h + hk) / (h * hk));
}

// The exact solution at x/t = s of the problem (hL, uL) | (hR, uR), wet or dry.
Exact exact(double g, double hL, double uL, double hR, double uR, double s) {
  // Only the right bed may be dry: hL has to be positive, since the shock speed further down
  // divides by it.
  const double cL = std::sqrt(g * hL), cR = std::sqrt(g * hR);
  // Across the left fan u + 2c keeps its value uL + 2 cL while q = u - c, which gives c and u
  // directly. With g = hL = 1, uL = 0 and q = 0, c = 2/3, so h = 4/9 and u = 2/3.
  auto lfan = [&](double q) { const double c = (uL + 2 * cL - q) / 3; return Exact{c * c / g, (uL + 2 * cL + 2 * q) / 3}; };
  auto rfan = [&](double q) { const double c = (-uR + 2 * cR + q) / 3; return Exact{c * c / g, (uR - 2 * cR + 2 * q) / 3}; };
  // No star state exists against a dry bed: the fan runs from uL - cL to the front at uL + 2 cL,
  // with nothing beyond it.
  if (hR == 0) {
    if (s < uL - cL) return {hL, uL};
    if (s < uL + 2 * cL) return lfan(s);
    return {0, 0};
  }
  // For depths 0.1 and velocities -1 and 1 with g = 1, the difference 2 exceeds 4 sqrt(0.1) =
  // 1.26, and the bed is dry for s between about -0.37 and 0.37. This must come before the
  // bisection, which would have no positive root.
  if (uR - uL >= 2 * (cL + cR)) {  // parting streams, dry between
    if (s < uL - cL) return {hL, uL};
    if (s < uL + 2 * cL) return lfan(s);
    if (s <= uR - 2 * cR) return {0, 0};
    if (s < uR + cR) return rfan(s);
    return {hR, uR};
  }
  // The sum of the wave curves grows with depth and is below zero at depth 0 once the dry cases
  // are gone, so the root is bracketed as long as the star depth stays under 100.
  double lo = 0, hi = 100;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (wave_curve(g, mid, hL) + wave_curve(g, mid, hR) + uR - uL > 0 ? hi : lo) = mid;
  }
  const double hs = 0.5 * (lo + hi);
  // Both wave curves give the same velocity at the root; averaging them treats the two sides
  // alike.
  const double us = 0.5 * (uL + uR) + 0.5 * (wave_curve(g, hs, hR) - wave_curve(g, hs, hL));
  const double cs = std::sqrt(g * hs);
  // The star velocity separates the waves: samples at or below it can only meet the left wave, the
  // others only the right one.
  if (s <= us) {
    if (hs > hL) {
      // Speed of the left shock; it tends to uL - cL as hs approaches hL, so it joins the fan's
      // edge for weak waves.
      const double S = uL - cL * std::sqrt((hs + hL) * hs / (2 * hL * hL));
      return s < S ? Exact{hL, uL} : Exact{hs, us};
    }
    if (s < uL - cL) return {hL, uL};
    if (s > us - cs) return {hs, us};
    return lfan(s);
  }
  // Mirror image of the left side, with the signs of the wave speeds turned.
  if (hs > hR) {
    const double S = uR + cR * std::sqrt((hs + hR) * hs / (2 * hR * hR));
    return s > S ? Exact{hR, uR} : Exact{hs, us};
  }
  if (s > uR + cR) return {hR, uR};
  if (s < us + cs) return {hs, us};
  return rfan(s);
}

struct RiemannCase {
  const char* name;
  float g, hL, uL, hR, uR;
  float xi[5];  // sample positions, dx = 1 and dt = 1: x/t = 2 xi
};

TEST(GreenwaterRiemann, SampledStateMatchesTheExactSolution) {
  const RiemannCase cases[] = {
      {"dam break on a wet bed", 1.0f, 1.0f, 0.0f, 0.1f, 0.0f, {-0.45f, -0.2f, 0.0f, 0.3f, 0.49f}},
      {"dam break on a dry bed", 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {-0.6f, -0.3f, 0.1f, 0.6f, 1.2f}},
      {"dry bed, moving water, stronger gravity", 2.5f, 0.3f, 0.4f, 5e-5f, 0.0f, {-0.2f, 0.05f, 0.4f, 0.7f, 1.1f}},
      {"colliding streams", 1.0f, 0.4f, 0.5f, 0.4f, -0.5f, {-0.3f, -0.05f, 0.0f, 0.05f, 0.3f}},
      {"deep water running into shallow", 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, {-0.2f, 0.1f, 0.4f, 0.6f, 0.9f}},
      {"parting streams, still wet", 1.0f, 1.0f, -0.2f, 1.0f, 0.2f, {-0.6f, -0.45f, 0.0f, 0.45f, 0.6f}},
      {"parting streams, dry between", 1.0f, 0.1f, -1.0f, 0.1f, 1.0f, {-0.6f, -0.25f, 0.0f, 0.25f, 0.6f}},
      {"slower shallow stream behind", 0.8f, 0.6f, 0.3f, 0.2f, 0.6f, {-0.4f, -0.1f, 0.1f, 0.3f, 0.6f}},
  };
  for (const auto& c : cases) {
    for (const float xi : c.xi) {
      float h = -1, u = -1, dtmax = -1;
      GREENWATER_RIEMANN(xi, c.g, 1.0f, 1.0f, c.hR, c.uR, c.hL, c.uL, h, u, dtmax);
      // The routine takes the right state before the left, the reference the left first. Right
      // depths under 1e-4 are compared with a dry bed, which is how the 5e-5 case is meant.
      const Exact e = exact(c.g, c.hL, c.uL, c.hR < 1e-4f ? 0.0 : c.hR, c.uR, 2.0 * xi);
      const std::string at = std::string(c.name) + " at xi " + std::to_string(xi);
      EXPECT_NEAR(h, e.h, 2e-5) << at;
      EXPECT_NEAR(u, e.u, 2e-5) << at;
      // A dry sample puts no limit on the time step; a wet one allows half a cell at speed c +
      // |u|.
      if (e.h == 0) {
        EXPECT_EQ(dtmax, GRN_HUGE) << at;
      } else {
        EXPECT_NEAR(dtmax, 0.5 / (std::sqrt(c.g * e.h) + std::fabs(e.u)), 1e-4) << at;
      }
    }
  }
}

TEST(GreenwaterRiemann, CasesWithKnownValues) {
  // The states stand right before left, in the order of the call and unlike RiemannCase. A
  // negative h means that no depth is tabulated.
  struct Known {
    const char* name;
    float xi, g, dx, dt, hR, uR, hL, uL;
    double h, u, dtmax;  // dtmax < 0: 0.5 dx / (sqrt(g h) + |u|)
    double tol;
  };
  // The sample lies at x/t = 2 xi dx / dt: the passed dry front has 2 * 0.45 * 0.5 / 0.1 = 4.5,
  // well beyond the front speed 2.
  const Known cases[] = {
      {"on the interface: the fan", 0.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.0f, 1.0f, 0.0f, 4.0 / 9.0, 2.0 / 3.0, -1, 1e-6},
      {"star state", 0.4f, 1.0f, 1.0f, 1.0f, 0.1f, 0.0f, 1.0f, 0.0f, 0.39617, 0.74115, -1, 1e-5},
      {"dry front passed", 0.45f, 1.0f, 0.5f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0, 0.0, GRN_HUGE, 0},
      {"still water", 0.3f, 1.0f, 0.2f, 0.05f, 0.5f, 0.3f, 0.5f, 0.3f, 0.5, 0.3, -1, 1e-6},
      {"wall reflection", 0.0f, 1.0f, 1.0f, 1.0f, 0.4f, -0.5f, 0.4f, 0.5f, -2, 0.0, -1, 1e-5},
      {"parting streams, dry middle", 0.0f, 1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 0.1f, -1.0f, 0.0, 0.0, GRN_HUGE, 0},
  };
  for (const auto& c : cases) {
    float h = -1, u = -1, dtmax = -1;
    GREENWATER_RIEMANN(c.xi, c.g, c.dx, c.dt, c.hR, c.uR, c.hL, c.uL, h, u, dtmax);
    if (c.h >= 0) {
      EXPECT_NEAR(h, c.h, c.tol) << c.name;
    } else {
      EXPECT_GT(h, c.hL) << c.name << ": the reflected water piles up";
    }
    EXPECT_NEAR(u, c.u, c.tol) << c.name;
    // The limit is formed from the returned h and u, so it can be checked even where the depth is
    // not tabulated.
    if (c.dtmax < 0)
      EXPECT_NEAR(dtmax, 0.5 * c.dx / (std::sqrt(c.g * h) + std::fabs(u)), 1e-6) << c.name;
    else
      EXPECT_EQ(dtmax, static_cast<float>(c.dtmax)) << c.name;
  }
}

// Faces of a deck at rest (both cells dry, or still water onto a dry cell) are sampled without
// dividing by zero: a run halts on the first division by zero.
TEST(GreenwaterRiemann, StillAndDryCellsRaiseNoFloatingPointException) {
  struct Case {
    const char* name;
    float hR, uR, hL, uL;
  };
  const Case cases[] = {{"both dry", 0.0f, 0.0f, 0.0f, 0.0f}, {"water left, dry right", 0.0f, 0.0f, 0.5f, 0.0f}};
  for (const Case& c : cases)
    for (const float xi : {-0.4f, 0.0f, 0.4f}) {
      // The flags are sticky, so they are cleared right before each call to keep earlier
      // arithmetic out of the check.
      std::feclearexcept(FE_ALL_EXCEPT);
      float h = -1, u = -1, dtmax = -1;
      GREENWATER_RIEMANN(xi, 9.81f, 1.0f, 0.1f, c.hR, c.uR, c.hL, c.uL, h, u, dtmax);
      EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0) << c.name << " at " << xi;
      EXPECT_TRUE(std::isfinite(h) && std::isfinite(u) && dtmax > 0) << c.name << " at " << xi;
    }
}

TEST(GreenwaterRiemann, DryBedFanFollowsTheRitterProfile) {
  const float g = 1.0f, hL = 1.0f, cL = 1.0f;
  // The steps stay inside the fan, which spans -1 to 2: the last q is about 1.9, where the depth
  // is only about 0.001.
  for (float q = -0.95f; q < 2.0f; q += 0.15f) {  // x/t across the fan, dx = 1, dt = 1
    float h, u, dtmax;
    GREENWATER_RIEMANN(0.5f * q, g, 1.0f, 1.0f, 0.0f, 0.0f, hL, 0.0f, h, u, dtmax);
    const double c = 2.0 * cL - q;
    EXPECT_NEAR(h, c * c / (9.0 * g), 1e-6) << q;
    EXPECT_NEAR(u, 2.0 * (cL + q) / 3.0, 1e-6) << q;
  }
}

class GreenwaterRiemannStop : public InScratchDir {};

TEST_F(GreenwaterRiemannStop, NegativeGravityStopsWithItsMessage) {
  const int s = run_until_stop([] {
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    float h, u, dtmax;
    GREENWATER_RIEMANN(0.0f, -0.1f, 1.0f, 1.0f, 0.1f, 0.0f, 1.0f, 0.0f, h, u, dtmax);
  });
  // The status is 0 even for this error stop, so the logged message is what identifies it.
  EXPECT_EQ(s, 0);
  const std::string log = slurp("debug.log");
  EXPECT_NE(log.find("ERROR: Negative local vertical acceleration of gravity"), std::string::npos) << log;
}

TEST_F(GreenwaterRiemannStop, ShockIterationWithoutFiniteStateStops) {
  const int s = run_until_stop([] {
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    float h, u, dtmax;
    // An infinite left velocity makes the velocity jump infinite, and no finite star depth can
    // balance it.
    GREENWATER_RIEMANN(0.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.0f, 1.0f, INFINITY, h, u, dtmax);
  });
  EXPECT_EQ(s, 0);
  EXPECT_NE(slurp("debug.log").find("did not converge"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::solver::test
