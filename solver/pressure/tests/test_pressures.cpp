// Pressure assembly steps: a box at rest carries its buoyancy, a half model integrates like
// the full model, the force lines of debug.log, the green-water sub-cycling with a scripted
// flow, and the stop of the options asked for without their models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/team.hpp"
#include "solver/pressure/pressures.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"
#include "solver/pressure/tests/pressures_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Tests the steps around the panel pressures, each with inputs whose result is known in closed
// form or from a second run. Force integration is checked on boxes at rest, on a half model
// against the full one, and on random data with and without a team; the text lines made from such
// forces are read back from a file. Green-water stepping runs on a one-cell deck whose flow only
// counts time, so rejected and accepted sub-steps can be followed exactly. Wet flags and
// incident-wave records use a wave object filled by hand. Where two runs are compared, each has
// its own output arrays.
constexpr int kNmot = 6;

struct Model {
  // Must stay the first member: the arrays after it are sized from it, and members are initialised
  // in the order of their declaration.
  int npan;
  FArray<int, 1> point;
  FArray<float, 1> area, ptot, phyd, pfk;
  FArray<float, 2> pvec, vtot, rla{kNmot, kNmot}, sacc{{1, 5}, kNmot};
  FArray<float, 3> pterm;
  explicit Model(const std::vector<Panel>& p)
      : npan(static_cast<int>(p.size())), point(npan), area(npan), ptot(npan), phyd(npan), pfk(npan),
        pvec(kNmot, npan), vtot(3, npan), pterm(5, npan, 15) {
    for (int i = 1; i <= npan; ++i) {
      const Panel& q = p[i - 1];
      // Reversed points keep results stored by point (ptot, vtot) apart from those stored by panel
      // (phyd, pfk, pterm). The vector of panels counts from 0, the arrays from 1.
      point(i) = npan + 1 - i;
      area(i) = static_cast<float>(q.area);
      double g[6];
      rigid_normal(q, g);
      for (int m = 1; m <= kNmot; ++m) pvec(m, i) = static_cast<float>(g[m - 1]);
    }
  }
  // Dry-part pointers are left as they are, as this model has body panels only: the same npan is
  // passed for the panel and the body count.
  ForceIntegrationArgs args(int isym, int nhalf, int bern = 0) {
    return ForceIntegrationArgs{kNmot, npan, npan, nhalf, isym, 0, bern, 5, false, point, area, pvec, ptot,
                                vtot, phyd, pfk, pterm, rla, sacc};
  }
};

TEST(PressureForces, BoxAtRestCarriesItsBuoyancyAndItsMoment) {
  struct Case {
    double L, B, T, xc, yc;
  };
  const Case cases[] = {{2.0, 0.5, 0.3, 0.0, 0.0}, {1.0, 0.4, 0.2, 0.35, -0.1}, {0.6, 0.6, 0.45, -0.2, 0.15}};
  for (const auto& c : cases) {
    const auto panels = box(c.L, c.B, c.T, c.xc, c.yc, 4);
    Model m(panels);
    for (int i = 1; i <= m.npan; ++i) {
      // The pressure equals the depth, with density and gravity scaled out, so the vertical force
      // comes out as the displaced volume.
      m.phyd(i) = static_cast<float>(-panels[i - 1].c[2]);
      m.ptot(m.point(i)) = m.phyd(i);
    }
    // A nonzero matrix with zero accelerations tells a true product from a matrix that leaks into
    // the force.
    m.rla.fill(3.0f);  // no acceleration: no force from it
    auto a = m.args(0, 0);
    PressureForces f;
    f.resize(kNmot);
    integrate_pressure_forces(a, f);
    const double V = c.L * c.B * c.T;
    // Buoyancy acts through the centre of the box. For the second box V = 1.0 * 0.4 * 0.2 = 0.08,
    // so the moments are -0.1 * 0.08 = -0.008 about x and -0.35 * 0.08 = -0.028 about y.
    const double want[6] = {0, 0, V, c.yc * V, -c.xc * V, 0};
    for (int k = 1; k <= kNmot; ++k) {
      EXPECT_NEAR(f.f_hs(k), want[k - 1], 2e-6) << "box " << c.L << " mode " << k;
      EXPECT_NEAR(f.f_press(k), want[k - 1], 2e-6) << "box " << c.L << " mode " << k;
      // No flow was set, so these parts are sums of zeros and can be compared exactly.
      for (const auto* v : {&f.f_fk, &f.f_loc1, &f.f_mem, &f.f_base, &f.f_t13, &f.frla})
        EXPECT_EQ((*v)(k), 0.0f) << "box " << c.L << " mode " << k;
    }
  }
}

TEST(PressureForces, HalfModelIntegratesLikeTheFullModel) {
  // the full box: the panels with y > 0, then their mirror images in the same order
  std::vector<Panel> first;
  for (const auto& p : box(1.2, 0.6, 0.25, 0.1, 0.0, 4))
    if (p.c[1] > 0 || (p.c[1] == 0 && p.n[1] < 0)) first.push_back(p);
  std::vector<Panel> full = first;
  // Each panel is taken by value because it is changed, and the loop runs over first while full
  // grows; appending to the vector being looped over would invalidate the iteration. The result
  // keeps panel i and panel i + half as mirror images, the order the half model counts on.
  for (auto p : first) {
    p.c[1] = -p.c[1];
    p.n[1] = -p.n[1];
    full.push_back(p);
  }
  for (const int bern : {0, 1}) {
    Model h(full), w(full);
    const int half = static_cast<int>(first.size());
    for (int i = 1; i <= h.npan; ++i) {
      const auto& q = full[i - 1];
      for (Model* m : {&h, &w}) {
        // The part that is linear in y makes the two sides differ, so doubling one side's force
        // would not match; both sides must be integrated with their own pressures.
        m->ptot(m->point(i)) = static_cast<float>(1.0 - q.c[2] + 0.3 * q.c[1] + 0.1 * q.c[0]);
        m->phyd(i) = static_cast<float>(-q.c[2]);
        m->pfk(i) = static_cast<float>(0.2 * std::sin(q.c[0] + q.c[1]));
        for (int j = 1; j <= 15; ++j)
          for (int v = 1; v <= 5; ++v) m->pterm(v, i, j) = static_cast<float>(std::cos(0.3 * j + v + q.c[1] - q.c[0]));
        for (int d = 1; d <= 3; ++d) m->vtot(d, m->point(i)) = static_cast<float>(0.5 * d + q.c[1]);
      }
    }
    for (int k = 1; k <= kNmot; ++k) {
      // Accelerations and matrix are nonzero here, so that frla is compared with real values; it
      // must not depend on the symmetry setting.
      h.sacc(5, k) = w.sacc(5, k) = 0.1f * k;
      for (int j = 1; j <= kNmot; ++j) h.rla(k, j) = w.rla(k, j) = 0.01f * (k + 2 * j);
    }
    // Both models hold the same panels and values; only the symmetry flag and the half count
    // differ.
    auto ah = h.args(1, half, bern);
    auto aw = w.args(0, 0, bern);
    PressureForces fh, fw;
    fh.resize(kNmot);
    fw.resize(kNmot);
    integrate_pressure_forces(ah, fh);
    integrate_pressure_forces(aw, fw);
    for (int k = 1; k <= kNmot; ++k) {
      EXPECT_NEAR(fh.f_press(k), fw.f_press(k), 1e-5) << bern << " " << k;
      EXPECT_NEAR(fh.f_hs(k), fw.f_hs(k), 1e-5) << k;
      EXPECT_NEAR(fh.f_fk(k), fw.f_fk(k), 1e-5) << k;
      EXPECT_NEAR(fh.f_loc2(k), fw.f_loc2(k), 1e-5) << k;
      EXPECT_NEAR(fh.f_base(k), fw.f_base(k), 1e-5) << k;
      EXPECT_NEAR(fh.f_t14(k), fw.f_t14(k), 1e-5) << k;
      EXPECT_NEAR(fh.f_cross(k), fw.f_cross(k), 1e-5) << k;
      // the full model has no antisymmetric problem: its term 4 stands for both
      EXPECT_NEAR(fh.f_mem_s(k), fw.f_mem_s(k), 1e-5) << k;
      EXPECT_EQ(fw.f_mem_a(k), 0.0f);
      // In the half model the memory force is the sum of a symmetric and an antisymmetric part;
      // the comparison covers that sum as well as the parts.
      EXPECT_NEAR(fh.f_mem(k), fh.f_mem_s(k) + fh.f_mem_a(k), 1e-6);
      EXPECT_FLOAT_EQ(fh.frla(k), fw.frla(k));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Force lines.

class ForceLines : public InScratchDir {};

TEST_F(ForceLines, TagsTimeAndScaledValues) {
  for (const int mode : {0, 2}) {
    PressureForces f;
    f.resize(kNmot);
    auto all = {&f.f_osc, &f.f_mem, &f.f_fk, &f.f_hs, &f.f_loc1, &f.f_loc2, &f.f_loc3, &f.frla, &f.f_press,
                &f.f_geo, &f.f_grw};
    int s = 0;
    for (auto* v : all) {
      ++s;
      // The formula gives negative, zero and positive entries: -0.001 for the first vector's mode
      // 1, 0 for its mode 2 and 0.001 for its mode 3, so signs and zeros are printed too.
      for (int k = 1; k <= kNmot; ++k) (*v)(k) = 0.001f * s * k - 0.002f;
    }
    const float g = 9.81f, rho = 1025.0f, t = 12.5f;
    const std::string file = "debug_" + std::to_string(mode) + ".log";
    ASSERT_EQ(open_text(123, file), 0);
    write_force_lines(f, kNmot, mode, t, g, rho);
    EXPECT_EQ(fio::CLOSE(123), 0);
    const auto lines = lines_of(file);
    std::vector<std::string> tags = {"FM      ", "FK      ", "FHS     ", "Flocal  ", "frla    ",
                                     "fpres-a ", "fpress  ", "fgeo    ", "fgrw    "};
    // Modes from 1 up put the oscillation force in front, giving ten lines in place of nine.
    if (mode >= 1) tags.insert(tags.begin(), "FM_OSC  ");
    ASSERT_EQ(lines.size(), tags.size()) << mode;
    auto value = [&](const std::string& tag, int k) -> double {
      const double c = double(rho) * g;
      if (tag == "FM_OSC  ") return c * f.f_osc(k);
      if (tag == "FM      ") return c * f.f_mem(k);
      if (tag == "FK      ") return c * f.f_fk(k);
      if (tag == "FHS     ") return c * f.f_hs(k);
      if (tag == "Flocal  ") return c * (f.f_loc1(k) + f.f_loc2(k) + f.f_loc3(k));
      if (tag == "frla    ") return c * f.frla(k);
      // Taken from the unscaled vectors: press is the ninth and frla the eighth, so their
      // difference is 0.001 * k, or about 10.055 for mode 1 after scaling by 1025 * 9.81.
      if (tag == "fpres-a ") return c * (f.f_press(k) - f.frla(k));
      if (tag == "fpress  ") return c * f.f_press(k);
      if (tag == "fgeo    ") return c * f.f_geo(k);
      return c * f.f_grw(k);
    };
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const std::string& line = lines[l];
      // An 8-character tag is followed by seven fields, time and six modes, of a blank and 14
      // characters: 8 + 15 * 7 = 113.
      ASSERT_EQ(line.size(), 8u + 15u * (kNmot + 1)) << line;
      EXPECT_EQ(line.substr(0, 8), tags[l]);
      for (std::size_t b = 8; b < line.size(); b += 15) {
        EXPECT_EQ(line[b], ' ') << line;
        EXPECT_EQ(line.substr(b + 1, 14).find('E'), 10u) << line;  // E14.7: 0.1234567E+01
      }
      // Time is written divided by the root of gravity: 12.5 / 3.13209 is about 3.991.
      EXPECT_NEAR(std::stod(line.substr(9, 14)), t / std::sqrt(double(g)), 1e-6);
      for (int k = 1; k <= kNmot; ++k) {
        const double want = value(tags[l], k);
        // Seven printed digits keep the relative rounding within 5e-7; the small absolute part
        // covers entries that are zero.
        EXPECT_NEAR(std::stod(line.substr(8 + 15 * k + 1, 14)), want, 1e-6 * std::fabs(want) + 1e-9) << line;
      }
    }
  }
}

TEST(ForceLineTime, ReciprocalSquareRootWithANewtonStep) {
  // The values lie on both sides of 1 and include exact roots, such as 2 for 0.25. The bound is
  // relative and less than two float spacings wide, so a rough first estimate without a correction
  // would not pass.
  for (const float g : {1.0f, 9.81f, 9.80665f, 0.25f, 1e4f}) {
    const double want = 1.0 / std::sqrt(double(g));
    EXPECT_NEAR(rsqrt_newton(g), want, 2e-7 * want) << g;
  }
}

// ---------------------------------------------------------------------------------------------
// Green water: sub-steps of a scripted flow. The deck is one cell: current[0] carries the deck
// time, which every accepted sub-step advances; the flow's deck field is that time.

struct ScriptedFlow {
  // A trial longer than its entry here is rejected. Trials past the end of the list have no limit
  // in practice.
  std::vector<float> dt_max;  // largest stable length of each trial, in order
  std::vector<float> tried;   // the lengths tried
  int geff_calls = 0, pressure_calls = 0;
  float height = 1.0f;
};

// The functions returned hold references to s and deck, so both must outlive the model. They are
// given in the order in which the model takes them: water height, one trial step, and the two
// calls that are only counted.
GreenWaterModel model_of(ScriptedFlow& s, GreenWaterDeck& deck) {
  return {[&s] { return s.height; },
          [&s, &deck](float dt) {
            s.tried.push_back(dt);
            // Only the trial state moves; the stepping routine decides whether it becomes the
            // current state. A rejected trial that was not reset would leave extra time in the
            // deck.
            deck.trial[0](1, 1) += dt;
            deck.field(1, 1) = deck.trial[0](1, 1);
            // The length has just been stored, so the index of this trial is one less than the
            // size.
            const std::size_t n = s.tried.size() - 1;
            return n < s.dt_max.size() ? s.dt_max[n] : 1e9f;
          },
          [&s] { ++s.geff_calls; }, [&s] { ++s.pressure_calls; }};
}

// One cell is enough, as the scripted flow has no exchange between cells; the deck time starts
// from zero.
GreenWaterDeck one_cell_deck() {
  GreenWaterDeck d;
  for (auto& c : d.current) c.resize(1, 1);
  for (auto& c : d.trial) c.resize(1, 1);
  for (auto* f : {&d.field, &d.field_prev, &d.integral}) f->resize(1, 1);
  return d;
}

struct SubstepCase {
  const char* name;
  std::vector<float> dt_max;
  std::vector<float> tried;  // in units of the step
  int accepted;
  int flips;
};

TEST(GreenWaterStep, SubCyclesUntilStableAndAveragesTheDeckField) {
  const float T = 0.08f;
  // In the third case 0.08 exceeds 0.048 and is halved; 0.04 is accepted; the next 0.04 exceeds
  // 0.024 and is halved again, and two sub-steps of 0.02 finish the step. That makes three
  // accepted sub-steps, 0.04 + 0.02 + 0.02 = 0.08, and two rejections.
  const SubstepCase cases[] = {
      {"stable", {1.0f}, {1.0f}, 1, 0},
      {"first trial rejected", {0.6f * T}, {1.0f, 0.5f, 0.5f}, 2, 1},
      {"rejected after one accepted half step", {0.6f * T, 0.6f * T, 0.3f * T}, {1.0f, 0.5f, 0.5f, 0.25f, 0.25f}, 3, 2},
      {"two rejections at once", {0.3f * T, 0.3f * T}, {1.0f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f}, 4, 2},
  };
  for (const auto& c : cases) {
    ScriptedFlow s;
    for (float v : c.dt_max) s.dt_max.push_back(v == 1.0f ? 1e9f : v);
    GreenWaterDeck deck = one_cell_deck();
    const int n = greenwater_step(deck, model_of(s, deck), T, 0.5f, false);
    EXPECT_EQ(n, c.accepted) << c.name;
    // The count is asserted first, since the loop below indexes both lists.
    ASSERT_EQ(s.tried.size(), c.tried.size()) << c.name;
    for (std::size_t i = 0; i < c.tried.size(); ++i) EXPECT_FLOAT_EQ(s.tried[i], c.tried[i] * T) << c.name << " " << i;
    EXPECT_NEAR(deck.current[0](1, 1), T, 1e-7) << c.name << ": the accepted sub-steps cover the step";
    // Every rejection turns the sign round, so one gives -1 and two bring it back to 1.
    EXPECT_EQ(deck.offset_sign, c.flips % 2 ? -1 : 1) << c.name;
    // The first count follows accepted sub-steps only, whereas the pressure is formed once after
    // the whole step.
    EXPECT_EQ(s.geff_calls, c.accepted) << c.name;
    EXPECT_EQ(s.pressure_calls, 1);
    // the trapezoidal rule is exact for the deck time: its mean over the step is T / 2
    EXPECT_NEAR(deck.integral(1, 1), T / 2, 1e-7) << c.name;
    // The last accepted field is kept as the starting value for the next trapezoid; a stale one
    // would spoil the following step's mean.
    EXPECT_FLOAT_EQ(deck.field_prev(1, 1), deck.current[0](1, 1)) << c.name;
  }
}

TEST(GreenWaterStep, NoWaterAboveTheDepthClearsTheDeck) {
  // Water has to stand strictly above the depth of 0.5; at exactly 0.5 the deck already counts as
  // dry.
  for (const float h : {0.5f, 0.2f}) {  // equal to the depth, and below it
    ScriptedFlow s;
    s.height = h;
    GreenWaterDeck deck = one_cell_deck();
    // Leftovers from an earlier step are planted in the current state, the trial state, the mean
    // and the previous field, since all of them must be cleared.
    deck.current[1](1, 1) = deck.trial[2](1, 1) = deck.integral(1, 1) = deck.field_prev(1, 1) = 3.0f;
    EXPECT_EQ(greenwater_step(deck, model_of(s, deck), 0.1f, 0.5f, false), 0);
    EXPECT_TRUE(s.tried.empty());
    EXPECT_EQ(s.pressure_calls, 0);
    EXPECT_EQ(deck.current[1](1, 1), 0.0f);
    EXPECT_EQ(deck.trial[2](1, 1), 0.0f);
    EXPECT_EQ(deck.integral(1, 1), 0.0f);
    EXPECT_EQ(deck.field_prev(1, 1), 0.0f);
  }
}

class GreenWaterTrace : public InScratchDir {};

TEST_F(GreenWaterTrace, TraceLinesOnOutputStepsOnly) {
  for (const bool out : {true, false}) {
    ScriptedFlow s;
    GreenWaterDeck deck = one_cell_deck();
    // The unit is opened in both cases, so an empty file proves that nothing was written.
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    (void)greenwater_step(deck, model_of(s, deck), 0.1f, 0.5f, out);
    EXPECT_EQ(fio::CLOSE(123), 0);
    const auto lines = lines_of("debug.log");
    if (!out) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Enter greenwater boundary condition..."), std::string::npos);
    EXPECT_NE(lines[1].find("Enter greenwater flow simulation..."), std::string::npos);
    EXPECT_NE(lines[2].find("Enter greenwater pressure calculation..."), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// Wet test and incident-wave records.

struct WetCase {
  const char* name;
  int isym, wet_pan;
  float z, y_body, eta, ps, pa;  // centroid z, body-fixed y, incident elevation, histories
  int dry;
  float depth;
};

// A panel set of random pressures (no physics: inputs that two runs must turn into the same bits).
struct RandomForceModel {
  // Comes before the arrays for the same reason as in Model: their sizes are computed from it.
  int npan, nbody;
  FArray<int, 1> point;
  FArray<float, 1> area, ptot, phyd, pfk, p1, p2, pgrw;
  FArray<float, 2> pvec, vtot, rla{kNmot, kNmot}, sacc{{1, 5}, kNmot};
  FArray<float, 3> pterm;
  RandomForceModel(int body, int dry, unsigned seed)
      : npan(body + dry), nbody(body), point(npan), area(npan), ptot(npan), phyd(npan), pfk(npan), p1(std::max(dry, 1)),
        p2(std::max(dry, 1)), pgrw(npan), pvec(kNmot, npan), vtot(3, npan), pterm(5, npan, 15) {
    // The seed is a by-value parameter that the lambda advances by reference, so equal seeds
    // produce equal sets and the caller's number is unchanged.
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    for (auto* a : {&area, &ptot, &phyd, &pfk, &p1, &p2, &pgrw})
      for (auto& v : *a) v = next();
    for (auto* a : {&pvec, &vtot, &rla, &sacc})
      for (auto& v : *a) v = next();
    for (auto& v : pterm) v = next();
    // 29 shares no factor with 640 or 730, so each panel gets a point of its own; panel 1 gets
    // point 30.
    for (int i = 1; i <= npan; ++i) point(i) = (i * 29) % npan + 1;
  }
  ForceIntegrationArgs args(int isym, int ilin, int bern, bool geopress) {
    ForceIntegrationArgs a{kNmot, npan, nbody, isym != 0 ? nbody / 2 : 0, isym, ilin, bern, 5, geopress, point,
                           area, pvec, ptot, vtot, phyd, pfk, pterm, rla, sacc};
    // Only body-exact runs get the dry-part arrays. The pointers lead into this object, so the
    // arguments must be made from the copy that is to be integrated.
    if (ilin == 3) {
      a.dry_p1 = &p1;
      a.dry_p2 = &p2;
      a.pgrw = &pgrw;
    }
    return a;
  }
};

TEST(PressureForces, SumsOnTheTeamGiveTheBitsOfOneThread) {
  struct Case {
    int isym, ilin, bern;
    bool geopress;
  };
  // The last row has symmetry value 2, which args() treats like 1 when it sets the half count to
  // 320.
  const Case cases[] = {{0, 0, 0, false}, {1, 0, 1, false}, {0, 3, 1, true}, {1, 3, 0, true}, {2, 3, 1, false}};
  for (const auto& c : cases) {
    const std::string what = "isym " + std::to_string(c.isym) + " ilin " + std::to_string(c.ilin) + " bern " +
                             std::to_string(c.bern);
    // The second set is copied from the first before any run, so both integrations start from the
    // same bits.
    RandomForceModel alone(640, c.ilin == 3 ? 90 : 0, 77u), staged = alone;
    PressureForces fa, fs;
    fa.resize(kNmot);
    fs.resize(kNmot);
    auto a = alone.args(c.isym, c.ilin, c.bern, c.geopress);
    auto b = staged.args(c.isym, c.ilin, c.bern, c.geopress);
    integrate_pressure_forces(a, fa);
    team::run_stage(4, [&] { integrate_pressure_forces(b, fs); });
    // Gathers every force vector by address, so the loop can name a differing one by its index.
    // The parameter is a reference because the pointers have to stay valid after the lambda
    // returns.
    const auto vectors = [](PressureForces& f) {
      return std::vector<FArray<float, 1>*>{&f.f_press, &f.f_hs,   &f.f_fk,    &f.f_loc1, &f.f_loc2, &f.f_loc3,
                                            &f.f_mem,   &f.f_mem_s, &f.f_mem_a, &f.f_base, &f.f_cross, &f.f_t13,
                                            &f.f_t14,   &f.f_geo,  &f.f_geo1,  &f.f_geo_d, &f.f_grw,  &f.frla};
    };
    const auto va = vectors(fa), vs = vectors(fs);
    for (std::size_t v = 0; v < va.size(); ++v)
      EXPECT_EQ(std::memcmp(va[v]->data(), vs[v]->data(), kNmot * sizeof(float)), 0) << what << " vector " << v;
    // term 12 of the panels (the cross terms, with IBERNOULLI 1)
    EXPECT_EQ(std::memcmp(alone.pterm.data(), staged.pterm.data(), alone.pterm.size() * sizeof(float)), 0) << what;
  }
}

TEST(PanelWetTest, ElevationWithTheDisturbanceOfTheNearestWetPanel) {
  // A wet panel's depth is the elevation minus its centroid height; a dry panel reports the
  // elevation itself. On the side y > 0 the elevation is 0.1 + 0.25 + 0.5 = 0.85, so depth is 0.85
  // - 0.2 = 0.65. On the other side it is 0.1 + 0.25 - 0.5 = -0.15, below the panel, and -0.15 is
  // reported.
  const WetCase cases[] = {
      {"below the wave", 0, 0, -0.3f, 0.2f, 0.1f, 5, 5, 0, 0.4f},
      {"exactly at the elevation is dry", 0, 0, 0.1f, 0.2f, 0.1f, 5, 5, 1, 0.1f},
      {"above the wave", 0, 0, 0.5f, 0.2f, 0.1f, 5, 5, 1, 0.1f},
      {"disturbance of the full model", 0, 1, 0.2f, 0.2f, 0.1f, 0.25f, 5, 0, 0.15f},
      {"half model, side y > 0", 1, 1, 0.2f, 0.2f, 0.1f, 0.25f, 0.5f, 0, 0.65f},
      {"half model, side y < 0", 1, 1, 0.2f, -0.2f, 0.1f, 0.25f, 0.5f, 1, -0.15f},
      {"half model, y = 0 counts as the mirror side", 1, 1, -0.2f, 0.0f, 0.1f, 0.25f, 0.5f, 0, 0.05f},
  };
  for (const auto& c : cases) {
    FArray<float, 2> cen(3, 2), cen_b(3, 2), ps(3, 2), pa(3, 2);
    FArray<int, 1> near(2), dry(2);
    FArray<float, 1> depth(2);
    cen(3, 2) = c.z;
    cen_b(2, 2) = c.y_body;
    near(1) = 2;
    near(2) = 1;  // panel 2's nearest wet collocation point
    // Large values everywhere but in row 3 of point 1 mean that a wrong row or a skipped
    // nearest-point lookup raises the elevation far beyond any expected depth.
    ps.fill(99.0f);
    pa.fill(99.0f);
    ps(3, 1) = c.ps;
    pa(3, 1) = c.pa;
    // Panel 1 is placed so deep that it is wet in every case, whatever disturbance it is given.
    cen(3, 1) = -10.0f;
    // the wave object's elevation at the panels' collocation points 1 and 2
    waves::IWave w;
    w.model = 1;
    w.eta.resize(2);
    w.eta(1) = 0.0f;
    w.eta(2) = c.eta;
    const waves::lin_components comps{};
    FArray<int, 1> point(2);
    point(1) = 1, point(2) = 2;
    const IncidentWaveAtPanels wave{w, comps, 0.0f, true, cen, cen, point};
    WetTestArgs a{2, c.isym, c.wet_pan, 3, cen, cen_b, near, ps, pa, wave, dry, depth};
    panel_wet_test(a);
    EXPECT_EQ(dry(2), c.dry) << c.name;
    EXPECT_NEAR(depth(2), c.depth, 1e-6) << c.name;
    EXPECT_EQ(dry(1), 0) << c.name;
  }
}

// A large model from a stage, whose team takes the panels, gives the flags and depths of one
// thread, on a full and a half model.
TEST(PanelWetTest, PanelsOnTheTeamGiveTheBitsOfOneThread) {
  constexpr int n = 900;
  unsigned seed = 4242u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  FArray<float, 2> cen(3, n), cen_b(3, n), ps(3, n), pa(3, n);
  FArray<int, 1> near(n), point(n);
  waves::IWave w;
  w.model = 1;
  w.eta.resize(n);
  for (auto* a : {&cen, &cen_b, &ps, &pa})
    for (auto& v : *a) v = 0.5f * next();
  // Elevations lie within 0.3 of zero and centroid heights within 0.5, so neither flag is settled
  // by the ranges alone and each panel's own values decide.
  for (auto& v : w.eta) v = 0.3f * next();
  for (int i = 1; i <= n; ++i) {
    near(i) = (i * 13) % n + 1;
    point(i) = i;
  }
  const waves::lin_components comps{};
  const IncidentWaveAtPanels wave{w, comps, 0.0f, true, cen, cen, point};
  for (const int isym : {0, 1}) {
    FArray<int, 1> dry1(n), dry2(n);
    FArray<float, 1> depth1(n), depth2(n);
    // Both argument sets share all inputs and differ only in where flags and depths are written.
    WetTestArgs a{n, isym, 1, 3, cen, cen_b, near, ps, pa, wave, dry1, depth1};
    WetTestArgs b{n, isym, 1, 3, cen, cen_b, near, ps, pa, wave, dry2, depth2};
    panel_wet_test(a);
    team::run_stage(4, [&] { panel_wet_test(b); });
    EXPECT_EQ(std::memcmp(dry1.data(), dry2.data(), n * sizeof(int)), 0) << isym;
    EXPECT_EQ(std::memcmp(depth1.data(), depth2.data(), n * sizeof(float)), 0) << isym;
  }
}

// Panels 1 and 2 of the hull, 3 to 5 of the dry part: 3 reached by the dry-panel geometry step,
// 4 facing down (a deck panel), 5 neither; panel 6 lies past the range.
TEST(IncidentRecords, VelocityTurnedByTheYawOnlyWhenAskedAndLoadedPanelsLeftOut) {
  struct Case {
    bool rotate, geometry, deck;
  };
  for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                       Case{true, true, true}, Case{false, false, true}}) {
    SCOPED_TRACE(::testing::Message() << c.rotate << c.geometry << c.deck);
    constexpr int n = 6;
    FArray<float, 3> pterm(5, n, 15);
    // A marker value in every entry makes any write visible, including writes to values or panels
    // that the call should leave alone.
    pterm.fill(7.0f);
    waves::IWave w;
    w.model = 3;
    w.vel.resize(3, n);
    w.dphidt.resize(n);
    FArray<int, 1> point(n), reached(3);
    FArray<float, 2> normal(3, n);
    normal.fill(0.0f);
    normal(3, 4) = -1.0f;
    reached.fill(0);
    // Entries count from the first dry-part panel, so entry 1 is panel 3, after two hull panels.
    reached(1) = 1;
    for (int i = 1; i <= n; ++i) {
      point(i) = n + 1 - i;  // the collocation points in reverse order
      const int k = point(i);
      // Each panel has its own x velocity, stored at its point: panel 1 finds its value 1 at point
      // 6. Reading by panel number would return 6.
      w.vel(1, k) = 1.0f * i;
      w.vel(2, k) = -0.5f;
      w.vel(3, k) = 0.25f;
      w.dphidt(k) = 0.1f * i;
    }
    const waves::lin_components comps{};
    const IncidentWaveAtPanels wave{w, comps, 0.0f, true, normal, normal, point};
    const double psi = 0.3;
    // The range 1 to 5 ends before the last panel, and a null pointer stands for a run without the
    // dry-panel geometry step.
    IncidentRecordArgs a{1, 5, c.rotate, static_cast<float>(psi), wave, pterm, 2,
                         c.geometry ? &reached : nullptr, c.deck, &normal};
    incident_wave_records(a);
    for (int i = 1; i <= n; ++i) {
      // Being reached or facing down is not enough to be skipped: panel 3 is left out only when
      // the reached list is passed, and panel 4 only when the deck flag is set.
      const bool left = i == 6 || (i == 3 && c.geometry) || (i == 4 && c.deck);
      if (left) {
        for (int v = 1; v <= 4; ++v) EXPECT_EQ(pterm(v, i, 6), 7.0f) << "panel " << i << " left out";
        continue;
      }
      const double u = i, v = -0.5;
      // The components are taken along axes turned by psi. For panel 1, u = 1 and v = -0.5 become
      // 0.9553 - 0.1478 = 0.8076 and -0.4777 - 0.2955 = -0.7732; the vertical velocity and the
      // rate do not change.
      const double ur = c.rotate ? u * std::cos(psi) + v * std::sin(psi) : u;
      const double vr = c.rotate ? v * std::cos(psi) - u * std::sin(psi) : v;
      EXPECT_NEAR(pterm(1, i, 6), ur, 1e-6) << i;
      EXPECT_NEAR(pterm(2, i, 6), vr, 1e-6) << i;
      EXPECT_EQ(pterm(3, i, 6), 0.25f) << i;
      EXPECT_FLOAT_EQ(pterm(4, i, 6), 0.1f * i) << i;
      EXPECT_EQ(pterm(5, i, 6), 7.0f) << "the pressure is formed later";
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
