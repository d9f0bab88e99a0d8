// The grouping of the datasets: skipped ones removed, speed groups with their calm-sea run,
// dropped speeds, the common period range and the evenly spaced output frequencies.
#include <cmath>

#include "fourier/grouping.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// Datasets hold their headings in radians, while the listing of sort_data names them in degrees.
constexpr float kDeg = 3.1415925f / 180.0f;

// A checked dataset: speed, heading (degrees), wave frequencies (rad/s); no frequency: calm.
Dataset checked(float U, float beta, std::vector<float> omega, std::string name = "run.inp") {
  Dataset d;
  d.input_file = name_field(name);
  d.SPEEDX = U;
  // An empty frequency list makes a calm-sea run. It still gets one entry, with heading 90 degrees
  // and frequency 1, and the beta argument is ignored. These placeholders must not count as a wave
  // heading, which the heading count in the tests below would show.
  d.calm_run = omega.empty();
  d.NOMEGA = omega.empty() ? 1 : static_cast<int>(omega.size());
  d.BETA.resize(d.NOMEGA);
  d.omega.resize(d.NOMEGA);
  for (int j = 1; j <= d.NOMEGA; ++j) {
    d.BETA(j) = (omega.empty() ? 90.0f : beta) * kDeg;
    d.omega(j) = omega.empty() ? 1.0f : omega[static_cast<std::size_t>(j - 1)];
  }
  return d;
}

// The datasets are taken by value and moved into the 1-based module array, so the case table of a
// test stays intact. Any datasets of an earlier case are replaced.
void use(std::vector<Dataset> sets) {
  datasets_module.NDATASETS = static_cast<int>(sets.size());
  datasets_module.datasets.resize(datasets_module.NDATASETS);
  for (int i = 1; i <= datasets_module.NDATASETS; ++i)
    datasets_module.datasets(i) = std::move(sets[static_cast<std::size_t>(i - 1)]);
}

class Grouping : public InScratchDir {
 protected:
  // The result is -1 when sort_data returns normally, otherwise its stop status.
  int sort() { return run_with_listing([] { sort_data(); }); }
  std::vector<std::string> listing() {
    fio::close_all_units();
    return lines_of("listing.txt");
  }
};

TEST_F(Grouping, SpeedGroupsAndTheirMembers) {
  struct Case {
    std::string name;
    std::vector<Dataset> sets;
    // Members and calm runs are 1-based dataset numbers as they stand after the skipped datasets
    // are removed. A calm number of 0 means that the group has none.
    std::vector<std::vector<int>> members;  // per group
    std::vector<int> calm;
  };
  // The first two cases bracket the speed tolerance: a difference of 0.00005 joins two datasets in
  // one group, and 0.0002 separates them. In the third case the calm runs 1 and 3 stay out of the
  // members, and number 3 is kept. In the last one the input name "0" marks a dataset as skipped,
  // so the former second dataset becomes number 1.
  const std::vector<Case> cases = {
      {"speeds within the tolerance", {checked(0.0f, 180, {0.5f}), checked(0.00005f, 180, {0.6f})}, {{1, 2}}, {0}},
      {"speeds apart", {checked(0.0f, 180, {0.5f}), checked(0.0002f, 180, {0.6f})}, {{1}, {2}}, {0, 0}},
      {"two calm runs, the later kept",
       {checked(2.0f, 180, {}), checked(2.0f, 180, {0.5f}), checked(2.0f, 180, {})}, {{2}}, {3}},
      {"skipped datasets removed",
       {checked(0.0f, 180, {0.5f}, "0"), checked(1.0f, 180, {0.5f}), checked(0.0f, 180, {0.6f}, "0")}, {{1}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.sets);
    ASSERT_EQ(sort(), -1);
    const GroupsModule& g = groups_module;
    ASSERT_EQ(g.NSPEEDS, static_cast<int>(c.members.size()));
    // The waves of every case come from 180 degrees, so a count of 2 would mean that the 90
    // degrees stored in a calm run had been taken for a heading.
    EXPECT_EQ(g.NHEADINGS, 1);
    for (int s = 1; s <= g.NSPEEDS; ++s) {
      const SpeedGroup& sg = g.speed_groups(s);
      const auto& want = c.members[static_cast<std::size_t>(s - 1)];
      ASSERT_EQ(sg.nsets, static_cast<int>(want.size()));
      for (int k = 1; k <= sg.nsets; ++k) EXPECT_EQ(sg.sets(k), want[static_cast<std::size_t>(k - 1)]);
      EXPECT_EQ(sg.calm_set, c.calm[static_cast<std::size_t>(s - 1)]);
    }
    // The count alone would not show which dataset survived, so its speed is checked as well.
    if (c.name == "skipped datasets removed") {
      EXPECT_EQ(datasets_module.NDATASETS, 1);
      EXPECT_EQ(datasets_module.datasets(1).SPEEDX, 1.0f);
    }
    fio::close_all_units();
  }
}

TEST_F(Grouping, ASpeedMissingAHeadingIsDropped) {
  // The headings are gathered over all speeds. Speed 0 has both 180 and 90 degrees but speed 3 has
  // only 180, so speed 3 is dropped and both headings remain.
  use({checked(0.0f, 180, {0.5f, 0.9f}), checked(0.0f, 90, {0.5f, 0.9f}), checked(3.0f, 180, {0.5f, 0.9f})});
  ASSERT_EQ(sort(), -1);
  EXPECT_EQ(groups_module.NSPEEDS, 1);
  EXPECT_EQ(groups_module.NHEADINGS, 2);
  EXPECT_EQ(groups_module.speed_groups(1).speed, 0.0f);
  const auto lis = listing();
  bool named = false;
  // The message spans two lines, so the loop stops one short of the end to keep i + 1 valid.
  for (std::size_t i = 0; i + 1 < lis.size(); ++i)
    if (lis[i].find("ERROR: Heading ") != std::string::npos && lis[i].find(" missing for speed ") != std::string::npos) {
      named = lis[i].find("90.0000") != std::string::npos && lis[i].find("3.00000") != std::string::npos &&
              lis[i + 1] == " Skipping this speed";
    }
  EXPECT_TRUE(named);
}

TEST_F(Grouping, CommonRangeAndOutputFrequencies) {
  // Datasets of one heading are joined first: 180 degrees covers 0.3 to 1.2 and 90 degrees covers
  // 0.4 to 1.0. The common range is the overlap of the headings, 0.4 to 1.0. Overlapping the
  // single datasets instead would give 0.5 to 0.8.
  use({checked(0.0f, 180, {0.3f, 0.5f, 0.8f}), checked(0.0f, 180, {0.5f, 1.2f}), checked(0.0f, 90, {0.4f, 1.0f}),
       checked(0.0f, 180, {})});
  fourier_parameters.NFREQS = 5;
  fourier_parameters.NFREQS_LOAD = 1;
  ASSERT_EQ(sort(), -1);
  const GroupsModule& g = groups_module;
  EXPECT_EQ(g.common_wmin, 0.4f);
  EXPECT_EQ(g.common_wmax, 1.0f);
  ASSERT_EQ(g.outfreqs.size(), 5u);
  float w = 0.4f;
  const float step = (1.0f - 0.4f) / 4.0f;
  // The expected frequency grows by repeated addition of 0.15, because the comparison is exact and
  // i * step could round to a different last bit.
  for (int i = 1; i <= 5; ++i, w += step) EXPECT_EQ(g.outfreqs(i), w);
  ASSERT_EQ(g.outfreqs_load.size(), 1u);
  // A single output frequency is placed at the lower end of the range. The step formula divides by
  // the count less one, which is zero here.
  EXPECT_EQ(g.outfreqs_load(1), 0.4f);
  const auto lis = listing();
  const std::size_t at = std::find(lis.begin(), lis.end(), " ============ Period interval =========") - lis.begin();
  // If the heading line is absent, the search yields the size of the listing and this check stops
  // the test before the lines after it are read.
  ASSERT_LT(at + 2, lis.size());
  EXPECT_NE(lis[at + 1].find("Shortest period in dataset: "), std::string::npos);
  // The shortest period belongs to the highest frequency: 6.283 for 1.0, against 15.708 for 0.4 on
  // the next line. The first character of the formatted number is cut off, so the match does not
  // depend on the leading blank.
  EXPECT_NE(lis[at + 1].find(fio::fstr("*", 6.283185f / 1.0f).substr(1)), std::string::npos) << lis[at + 1];
  EXPECT_NE(lis[at + 2].find(fio::fstr("*", 6.283185f / 0.4f).substr(1)), std::string::npos) << lis[at + 2];
}

TEST_F(Grouping, NoValidDatasetStops) {
  use({checked(0.0f, 180, {0.5f}, "0"), checked(0.0f, 180, {0.5f}, "0")});
  // A stop with an error message comes back as status 0, as distinct from the -1 of a normal
  // return.
  EXPECT_EQ(sort(), 0);
  EXPECT_TRUE(has_line(listing(), " ERROR: None of datasets is valid, please check input."));
}

}  // namespace
}  // namespace kelvo::fourier::test
