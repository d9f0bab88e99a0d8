// Forced-oscillation force: the oscillation pressure of each Bernoulli option, the pitch and
// yaw arms about x, the skipped dry panels of body-exact runs and the mirror panels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/team.hpp"
#include "solver/pressure/oscillation_force.hpp"

namespace kelvo::solver::test {
namespace {

// Checks the forced-oscillation force against a plain double-precision sum over panels. The first
// test fills a set of synthetic panels, runs OSCILLATION_FORCE and compares each mode with minus
// the sum of area, oscillation pressure and mode weight, over single panels or mirror pairs. The
// other two compare runs with each other: Bernoulli 0 against 3, and a plain call against one made
// inside a team stage. Results come back through the array f of the Data object, so each run needs
// its own.
constexpr int kNmot = 7, kNpan = 10;

struct Data {
  FArray<float, 1> ptot, area, f{kNmot};
  FArray<float, 2> pvec, centroid;
  FArray<int, 1> point;
  FArray<float, 3> pterm;
  explicit Data(int npan = kNpan)
      : ptot(npan), area(npan), pvec(kNmot, npan), centroid(3, npan), point(npan), pterm(5, npan, 15) {
    for (int i = 1; i <= npan; ++i) {
      point(i) = i;
      ptot(i) = i % 3 == 0 ? 0.0f : 0.4f;  // panels 3, 6 and 9 are dry
      area(i) = 0.2f + 0.01f * i;
      for (int k = 1; k <= kNmot; ++k) pvec(k, i) = std::cos(0.5f * k + 0.8f * i);
      for (int d = 1; d <= 3; ++d) centroid(d, i) = 0.3f * d - 0.11f * i;
      for (int j = 1; j <= 15; ++j)
        for (int v = 1; v <= 5; ++v) pterm(v, i, j) = std::sin(0.3f * v + 0.7f * j - 0.2f * i);
    }
    // A start value far from any expected force shows that the call overwrites f and does not add
    // to it.
    f.fill(99.0f);
  }
  // The oscillation pressure of panel i in double precision.
  double p_osc(int i, int bern) const {
    double dr = 0, v[3] = {0, 0, 0}, q = 0;
    // Squares are summed term by term, so q is the sum of five squared speeds and not the square
    // of the summed velocity v; cross products between terms stay out of option 1.
    for (int j = 1; j <= 5; ++j) {
      dr += pterm(4, i, j);
      for (int d = 0; d < 3; ++d) {
        v[d] += pterm(d + 1, i, j);
        q += double(pterm(d + 1, i, j)) * pterm(d + 1, i, j);
      }
    }
    if (bern == 0 || bern == 3) return dr + v[0] * pterm(1, i, 7) + v[1] * pterm(2, i, 7) + v[2] * pterm(3, i, 7);
    if (bern == 1) return dr + 0.5 * q;
    return dr;
  }
  double weight(int k, int i) const {
    // Pitch and yaw take their arm from the panel's x: for panel 1, x = 0.3 - 0.11 = 0.19, so mode
    // 5 weighs -0.19 * pvec(3, 1) and mode 6 weighs 0.19 * pvec(2, 1).
    if (k == 5) return -double(centroid(1, i)) * pvec(3, i);
    if (k == 6) return double(centroid(1, i)) * pvec(2, i);
    return pvec(k, i);
  }
};

struct Case {
  const char* name;
  int ilin, bern, isym, nbody, nhalf;
};

TEST(OscillationForce, BernoulliOptionsDryPanelsAndMirrors) {
  const Case cases[] = {
      {"linear, Bernoulli 0", 0, 0, 0, 8, 0},
      {"Bernoulli 3 as 0", 0, 3, 0, 8, 0},
      {"quadratic velocities", 0, 1, 0, 8, 0},
      {"potential rates only", 0, 2, 0, 8, 0},
      {"unknown option as 2", 0, 7, 0, 8, 0},
      {"body-exact skips dry panels", 3, 0, 0, 8, 0},
      {"nonlinear 1 keeps dry panels", 1, 0, 0, 8, 0},
      {"half model", 0, 1, 1, 8, 4},
      {"half model, body-exact", 3, 0, 1, 8, 4},
      {"half model, odd count", 0, 0, 1, 7, 4},
  };
  for (const auto& c : cases) {
    Data d;
    OscillationForceArgs a{kNmot, c.ilin, kNpan, c.nhalf, c.nbody, c.bern, c.isym, d.ptot, d.area, d.pvec,
                           d.centroid, d.point, d.pterm, d.f};
    OSCILLATION_FORCE(a);
    // Among the eight body panels 3 and 6 have a zero total, and they drop out only with ilin 3.
    auto dry = [&](int i) { return c.ilin == 3 && d.ptot(i) < 1e-7f; };
    for (int k = 1; k <= kNmot; ++k) {
      double want = 0;
      if (c.isym == 0) {
        for (int i = 1; i <= c.nbody; ++i)
          if (!dry(i)) want -= d.area(i) * d.p_osc(i, c.bern) * d.weight(k, i);
      } else {
        // pairs (1, 5), (2, 6) and, for eight body panels, (3, 7), (4, 8); the area of the first
        for (int i = 1; i <= c.nbody / 2; ++i) {
          const int m = i + c.nhalf;
          // Each side of a pair is skipped on its own: in pair (3, 7) panel 3 is dry, yet panel 7
          // still counts, with the area of panel 3. With seven panels, 7 / 2 gives three pairs and
          // panel 4 has no part in the sum.
          const double wi = dry(i) ? 0 : d.weight(k, i), wm = dry(m) ? 0 : d.weight(k, m);
          want -= d.area(i) * (d.p_osc(i, c.bern) * wi + d.p_osc(m, c.bern) * wm);
        }
      }
      // The bound is absolute near zero and relative for large forces: 2e-6 for 0, 8e-6 for 3.
      EXPECT_NEAR(d.f(k), want, 2e-6 * (1 + std::fabs(want))) << c.name << " mode " << k;
    }
  }
}

TEST(OscillationForce, Bernoulli3GivesTheForceOfBernoulli0) {
  Data d0, d3;
  OscillationForceArgs a0{kNmot, 3, kNpan, 0, 8, 0, 0, d0.ptot, d0.area, d0.pvec, d0.centroid, d0.point, d0.pterm, d0.f};
  OscillationForceArgs a3{kNmot, 3, kNpan, 0, 8, 3, 0, d3.ptot, d3.area, d3.pvec, d3.centroid, d3.point, d3.pterm, d3.f};
  OSCILLATION_FORCE(a0);
  OSCILLATION_FORCE(a3);
  for (int k = 1; k <= kNmot; ++k) EXPECT_EQ(d0.f(k), d3.f(k)) << k;
}

// A large model from a stage, whose team forms the panel pressures, gives the bits of one thread.
TEST(OscillationForce, PanelsOnTheTeamGiveTheBitsOfOneThread) {
  const Case cases[] = {
      {"full model", 0, 0, 0, 700, 0},
      {"full model, body-exact", 3, 1, 0, 700, 0},
      {"half model", 0, 1, 1, 700, 350},
      {"half model, body-exact, odd count", 3, 0, 1, 699, 350},
  };
  for (const auto& c : cases) {
    // One panel more than the body is allocated, so npan and nbody differ and a sum running to
    // npan would take in a foreign panel.
    Data alone(c.nbody + 1), staged(c.nbody + 1);
    OscillationForceArgs a{kNmot, c.ilin, c.nbody + 1, c.nhalf, c.nbody, c.bern, c.isym, alone.ptot, alone.area,
                           alone.pvec, alone.centroid, alone.point, alone.pterm, alone.f};
    OscillationForceArgs b{kNmot, c.ilin, c.nbody + 1, c.nhalf, c.nbody, c.bern, c.isym, staged.ptot, staged.area,
                           staged.pvec, staged.centroid, staged.point, staged.pterm, staged.f};
    OSCILLATION_FORCE(a);
    team::run_stage(4, [&] { OSCILLATION_FORCE(b); });
    EXPECT_EQ(std::memcmp(alone.f.data(), staged.f.data(), kNmot * sizeof(float)), 0) << c.name;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
