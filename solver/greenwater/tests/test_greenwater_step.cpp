// The sub-step loop of the deck flow across the passes of a time step, and its smallest sub-step.
#include <gtest/gtest.h>

#include <string>

#include "solver/pressure/pressures.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// A one-cell deck whose flow moves the depth up by the sub-step length.
struct Deck1 {
  GreenWaterDeck deck;
  float dt_max = 1e9f;
  int trials = 0;
  Deck1() {
    for (auto& c : deck.current) c.resize(1, 1);
    for (auto& c : deck.trial) c.resize(1, 1);
    for (auto* f : {&deck.field, &deck.field_prev, &deck.integral}) f->resize(1, 1);
  }
  GreenWaterModel model() {
    return {[] { return 1.0f; },
            [this](float dt) {
              ++trials;
              deck.trial[0](1, 1) += dt;
              return dt_max;
            },
            [] {}, [] {}};
  }
};

TEST(GreenWaterPasses, EveryPassOfAStepStartsFromTheStepStart) {
  struct Case {
    const char* name;
    std::vector<bool> first;  // first-pass flag of each pass
    float depth;              // after the passes, in steps
  };
  const Case cases[] = {{"one pass", {true}, 1}, {"two passes of one step", {true, false}, 1},
                        {"four passes of one step", {true, false, false, false}, 1},
                        {"two steps of two passes", {true, false, true, false}, 2}};
  const float T = 0.05f;
  for (const auto& c : cases) {
    Deck1 d;
    const GreenWaterModel m = d.model();
    for (const bool f : c.first) (void)greenwater_step(d.deck, m, T, 0.5f, false, f);
    EXPECT_FLOAT_EQ(d.deck.current[0](1, 1), c.depth * T) << c.name;
  }
}

class GreenWaterSubStep : public InScratchDir {};

TEST_F(GreenWaterSubStep, AStepThatNeverFitsStopsTheRun) {
  for (const float lim : {0.0f, std::nanf("")}) {
    Deck1 d;
    d.dt_max = lim;
    const GreenWaterModel m = d.model();
    EXPECT_EQ(run_with_listing("listing.txt", [&] { (void)greenwater_step(d.deck, m, 0.1f, 0.5f, false); }), 0) << lim;
    EXPECT_EQ(d.trials, 20) << "the step and nineteen halvings are tried; the twentieth, 2^-20 < 1e-6, stops";
    const std::string l = slurp("listing.txt");
    EXPECT_NE(l.find("ERROR: The green-water sub-step fell to 9.53674E-08, below 1e-6 TSTEP"), std::string::npos)
        << l;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
