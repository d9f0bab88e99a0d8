// Regular-wave parameters from each of the four quantities, the index sort in both orders and
// the listing's line printer against the file layer's printer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "stru/wave_parameters.hpp"
#include "waves/dispersion.hpp"

namespace kelvo::stru {
namespace {

constexpr float kG = 9.81F;

// Every field starts at a value the routine would not produce in these tests: -1 is neither a wave
// quantity nor the zero of a refusal, and a status still at -7 proves that the routine never wrote
// it.
struct Wave {
  float length = -1, period = -1, omega = -1, k = -1;
  int status = -7;
};
Wave wave(float value, int kind, float depth, float small = 0.001F) {
  Wave w;
  WAVE_PARAMETERS(value, kind, depth, kG, small, w.length, w.period, w.omega, w.k, w.status);
  return w;
}

TEST(WaveParameters, DeepWaterFromEachQuantity) {
  const double two_pi = 2.0 * std::acos(-1.0);
  // omega = 1 rad/s: k = 1/g, L = 2 pi g, T = 2 pi.
  const double k = 1.0 / kG, length = two_pi * kG, period = two_pi, omega = 1.0;
  // All four entries describe one and the same wave (length about 61.6, period about 6.28), so a
  // single set of expected values serves each kind. The depth of -1 passed below is not above
  // small and selects deep water.
  const struct {
    int kind;
    double value;
  } given[] = {{0, length}, {1, period}, {2, omega}, {3, k}};
  for (const auto& g : given) {
    const Wave w = wave(static_cast<float>(g.value), g.kind, -1.0F);
    SCOPED_TRACE(g.kind);
    EXPECT_NEAR(w.k, k, 1e-5 * k);
    EXPECT_NEAR(w.length, length, 1e-5 * length);
    EXPECT_NEAR(w.period, period, 1e-5 * period);
    EXPECT_NEAR(w.omega, omega, 1e-5 * omega);
    // The iteration count is set only where the dispersion relation is solved.
    EXPECT_EQ(w.status, g.kind == 1 || g.kind == 2 ? 0 : -7);
  }
  // A depth equal to the threshold counts as deep water.
  const Wave w = wave(static_cast<float>(length), 0, 0.001F);
  // With the tanh factor applied, k d would be about 0.0001 and omega about 0.01, so a result of 1
  // can only come from the deep-water branch.
  EXPECT_NEAR(w.omega, 1.0, 1e-5);
}

TEST(WaveParameters, FiniteDepthFollowsTheDispersionRelation) {
  for (const float depth : {5.0F, 20.0F, 60.0F}) {
    // The largest k0 d here is 1.5^2 / 9.81 * 60, about 13.8. That stays under the solver's
    // deep-water limit of 20, so each pair really iterates and status must come back positive.
    for (const double omega : {0.3, 0.8, 1.5}) {
      double k = 0;
      int it = 0;
      // The tolerance 1e-12 is raised to the solver's floor of 1e-5. The single-precision call
      // below gets small as its tolerance, 0.0003 to 0.0015 here, and still has to agree with this
      // reference within 1e-4.
      waves::get_wavenumber_dp(omega, k, kG, depth, 1e-12, it);
      const Wave w = wave(static_cast<float>(omega), 2, depth, static_cast<float>(0.001 * omega));
      SCOPED_TRACE(std::to_string(depth) + " " + std::to_string(omega));
      EXPECT_NEAR(w.k, k, 1e-4 * k);
      EXPECT_NEAR(w.length, 2.0 * std::acos(-1.0) / k, 1e-4 * 2.0 * std::acos(-1.0) / k);
      EXPECT_GT(w.status, 0);
      // Back from the wave number: the same frequency.
      const Wave back = wave(w.k, 3, depth, static_cast<float>(0.001 * omega));
      // Kind 3 evaluates the relation directly without the solver, so this checks the iterated
      // wave number against the closed formula.
      EXPECT_NEAR(back.omega, omega, 1e-4 * omega);
      EXPECT_NEAR(back.length, w.length, 1e-5 * w.length);
    }
  }
}

TEST(WaveParameters, NothingGivenOrAnUnknownKindGivesZeros) {
  // The first three values are not above small (0.001 is exactly equal to it) and the last two
  // kinds lie outside 0 to 3. Both refusals leave before status is touched, hence the -7 below.
  for (const auto& [value, kind] : {std::pair{0.0F, 2}, std::pair{0.001F, 0}, std::pair{-3.0F, 1},
                                    std::pair{1.0F, 5}, std::pair{1.0F, -1}}) {
    const Wave w = wave(value, kind, 50.0F);
    EXPECT_EQ(w.length, 0.0F);
    EXPECT_EQ(w.period, 0.0F);
    EXPECT_EQ(w.omega, 0.0F);
    EXPECT_EQ(w.k, 0.0F);
    EXPECT_EQ(w.status, -7) << value << " " << kind;
  }
  // The solver's failure (no gravity) gives zeros too.
  Wave w;
  // The value 1 and kind 2 pass the entry check, so it is the solver that gives up on g = 0 and
  // reports 1000. Unlike the refusals above, status is therefore written.
  WAVE_PARAMETERS(1.0F, 2, 10.0F, 0.0F, 0.001F, w.length, w.period, w.omega, w.k, w.status);
  EXPECT_GE(w.status, 1000);
  EXPECT_EQ(w.length, 0.0F);
  EXPECT_EQ(w.omega, 0.0F);
}

TEST(SortIndex, AscendingDescendingAndShortLists) {
  struct Case {
    int option;
    std::vector<float> values, sorted;
    std::vector<int> index;
  };
  // The case with option -1 shows how ties move: 1 4 4 2 becomes 4 1 4 2 (index 2 1 3 4), the
  // equal fours then trade places (3 1 2 4), and two more exchanges end at 4 4 2 1 with index 3 2
  // 4 1.
  const std::vector<Case> cases = {
      {1, {3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
      {0, {3, 1, 2}, {3, 2, 1}, {1, 3, 2}},
      {2, {5, 5}, {5, 5}, {2, 1}},                  // descending exchanges equal values
      {1, {5, 5}, {5, 5}, {1, 2}},                  // ascending keeps them
      {-1, {1, 4, 4, 2}, {4, 4, 2, 1}, {3, 2, 4, 1}},
      {1, {7}, {7}, {1}},
  };
  for (const Case& c : cases) {
    std::vector<float> v = c.values;
    // The filler -9 is no valid position, so a match shows that the sort numbers the entries
    // itself and needs no prepared index.
    std::vector<int> index(v.size(), -9);
    SORT_INDEX(c.option, static_cast<int>(v.size()), v, index);
    EXPECT_EQ(v, c.sorted);
    EXPECT_EQ(index, c.index);
  }
  std::vector<float> v = {2, 1};
  std::vector<int> index = {-9, -9};
  // With n = 0 no loop runs, so not even the starting positions are written, although both spans
  // have two entries.
  SORT_INDEX(1, 0, v, index);
  EXPECT_EQ(v, (std::vector<float>{2, 1}));
  EXPECT_EQ(index, (std::vector<int>{-9, -9}));
}

// Trailing blanks survive and only the line end is dropped, which lets the test compare blank
// padding exactly.
std::vector<std::string> read_lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(PrintLine, WritesOnTheListingAsTheFileLayerWritesOnItsPrintUnit) {
  const std::filesystem::path dir = kelvo::fio::test_support::work_root();
  const std::string listing = (dir / "print_line.lis").string(), other = (dir / "print_unit.lis").string();
  fio::OpenSpec spec;
  spec.status = "REPLACE";
  spec.file = listing;
  ASSERT_EQ(fio::OPEN(6, spec), 0);
  spec.file = other;
  ASSERT_EQ(fio::OPEN(47, spec), 0);
  // The print unit is shared by the whole process. Only EXPECT checks stand between the change and
  // the restore, so a failed comparison does not skip putting it back.
  const int saved = database::dhs.IW;
  database::dhs.IW = 47;
  // Lengths 131, 132 and 137 bracket both limits: 131 prints whole, 132 loses its last character
  // without a warning, and 137 gets the warning block.
  const std::vector<std::string> texts = {"  SHORT LINE   ", std::string(131, 'a'), std::string(132, 'b'),
                                          std::string(133, 'c') + "tail", std::string(200, 'd'), ""};
  for (const std::string& t : texts) {
    // Both printers blank their argument, so each one needs its own copy of the text.
    std::string mine = t, theirs = t;
    PRINT_LINE(mine);
    database::IMSG00(theirs, static_cast<int>(theirs.size()));
    EXPECT_EQ(mine, std::string(t.size(), ' '));
  }
  database::dhs.IW = saved;
  ASSERT_EQ(fio::CLOSE(6), 0);
  ASSERT_EQ(fio::CLOSE(47), 0);
  const std::vector<std::string> printed = read_lines(listing);
  EXPECT_EQ(printed, read_lines(other));
  ASSERT_GE(printed.size(), 4u);
  EXPECT_EQ(printed[0], "  SHORT LINE   ");
  EXPECT_EQ(printed[1], std::string(131, 'a'));
  EXPECT_EQ(printed[2], std::string(131, 'b'));
  EXPECT_EQ(printed[6], " ** WARNING ** From print routine. ");
  EXPECT_EQ(printed[7], " Next line has  137 characters - truncated to 132");
}

}  // namespace
}  // namespace kelvo::stru
